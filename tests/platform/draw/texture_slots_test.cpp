// What a GPU backend sends of code-made textures, decided without a GPU: a first upload, nothing
// while unchanged, the pixels into the same copy after a change, the whole picture after a
// resize or for another texture at a freed one's address, and freeing once a texture is gone.
#include "platform/draw/texture_slots.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using platform::Image;
using platform::Rgba8;
using platform::Texture;
using platform::TextureSlot;
using platform::TextureSlots;
using platform::TextureUpload;

// A backend that names its copies 1, 2, ... and records what it was asked to send.
struct FakeTextureBackend {
  TextureSlots slots;
  unsigned nextHandle = 1;
  std::vector<unsigned> freed;

  TextureUpload Draw(const std::shared_ptr<const Texture>& texture) {
    TextureUpload upload = TextureUpload::kNone;
    TextureSlot& slot = slots.Prepare(texture, upload);
    if (upload == TextureUpload::kCreate) slot.handle = nextHandle++;
    if (upload != TextureUpload::kNone) TextureSlots::Sent(slot, texture);
    return upload;
  }
};

TEST(TextureSlotsTest, SendsATextureOnceAndAgainOnlyWhatItsChangesNeed) {
  FakeTextureBackend gpu;
  auto texture = std::make_shared<Texture>(4, 4);
  struct Step {
    const char* what;
    std::function<void(Texture&)> change;
    TextureUpload expected;
  } steps[] = {
      {"first drawn", [](Texture&) {}, TextureUpload::kCreate},
      {"drawn again unchanged", [](Texture&) {}, TextureUpload::kNone},
      {"a painted pixel",
       [](Texture& t) {
         t.SetPixel(3, 0, Rgba8{9, 9, 9, 255});
       },
       TextureUpload::kSubImage},
      {"the same pixel again",
       [](Texture& t) {
         t.SetPixel(3, 0, Rgba8{9, 9, 9, 255});
       },
       TextureUpload::kNone},
      {"another filter", [](Texture& t) { t.SetFilter(Texture::FilterMode::Bilinear); },
       TextureUpload::kSubImage},
      {"a new picture of the same size", [](Texture& t) { t.SetImage(Image(4, 4)); },
       TextureUpload::kSubImage},
      {"a picture of another size", [](Texture& t) { t.SetImage(Image(5, 3)); },
       TextureUpload::kReplace},
      {"then unchanged", [](Texture&) {}, TextureUpload::kNone},
  };
  for (const Step& step : steps) {
    step.change(*texture);
    EXPECT_EQ(gpu.Draw(texture), step.expected) << step.what;
  }
  EXPECT_EQ(gpu.slots.size(), 1u);
  EXPECT_EQ(gpu.slots.Find(texture.get())->handle, 1u);  // one copy all along
  EXPECT_EQ(gpu.slots.Find(texture.get())->size, glm::ivec2(5, 3));
}

TEST(TextureSlotsTest, FreesTheCopiesOfTexturesWhoseOwnersLetGo) {
  FakeTextureBackend gpu;
  auto kept = std::make_shared<Texture>(2, 2);
  auto released = std::make_shared<Texture>(2, 2);
  auto hidden = std::make_shared<Texture>(2, 2);  // alive but not drawn this frame
  for (const auto& t : {kept, released, hidden}) gpu.Draw(t);
  const unsigned releasedHandle = gpu.slots.Find(released.get())->handle;

  gpu.slots.DropExpired(gpu.freed);
  EXPECT_TRUE(gpu.freed.empty());
  released.reset();
  gpu.slots.DropExpired(gpu.freed);
  EXPECT_EQ(gpu.freed, std::vector<unsigned>{releasedHandle});
  EXPECT_EQ(gpu.slots.size(), 2u);
  EXPECT_EQ(gpu.Draw(hidden), TextureUpload::kNone);  // a hidden texture keeps its copy

  gpu.freed.clear();
  gpu.slots.DropAll(gpu.freed);
  EXPECT_EQ(gpu.freed.size(), 2u);
  EXPECT_EQ(gpu.slots.size(), 0u);
}

TEST(TextureSlotsTest, ACopyNeverShowsAnotherTexturesPixels) {
  auto before = std::make_shared<Texture>(2, 2);
  auto after = std::make_shared<Texture>(2, 2);
  TextureSlot slot;
  // Nothing to send for no texture or an empty one.
  EXPECT_EQ(TextureSlots::Needed(slot, nullptr), TextureUpload::kNone);
  EXPECT_EQ(TextureSlots::Needed(slot, std::make_shared<Texture>()), TextureUpload::kNone);
  // A copy made for one texture, met again under the address of another of the same size and
  // version (a freed texture's memory taken by a new one before its copy was dropped).
  slot.handle = 7;
  TextureSlots::Sent(slot, before);
  EXPECT_EQ(TextureSlots::Needed(slot, before), TextureUpload::kNone);
  ASSERT_EQ(after->version(), before->version());
  EXPECT_EQ(TextureSlots::Needed(slot, after), TextureUpload::kReplace);
  before.reset();
  EXPECT_EQ(TextureSlots::Needed(slot, after), TextureUpload::kReplace);
}

}  // namespace
