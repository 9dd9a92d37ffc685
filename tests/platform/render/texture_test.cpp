// Textures made in code: their pixels in picture order (row 0 at the bottom), the version that
// moves with every visible change and only then, and PNG bytes decoded into them.
#include "platform/render/texture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using platform::Image;
using platform::Rgba8;
using platform::Texture;

// Exercises textures held purely in memory: how x, y and flat indices reach the same pixels, when
// the version counter changes, and what a PNG load replaces. Each test builds its own texture, so
// the tests need no order among themselves. Two opaque, clearly different colours make a changed
// pixel easy to tell from an untouched one.
constexpr Rgba8 kTexRed{255, 0, 0, 255};
constexpr Rgba8 kTexGrey{90, 90, 90, 255};

TEST(TextureTest, StartsTransparentAndPointFilteredAndIndexesPixelsFromTheBottomRow) {
  Texture texture(3, 2);
  EXPECT_EQ(texture.Width(), 3);
  EXPECT_EQ(texture.Height(), 2);
  EXPECT_EQ(texture.filter(), Texture::FilterMode::Point);
  EXPECT_NE(texture.version(), 0u);
  EXPECT_EQ(texture.GetPixel(2, 1), Rgba8{});

  // Pixel k = x + y * width: index 4 is column 1 of the upper row.
  EXPECT_TRUE(texture.SetPixelAt(4, kTexRed));
  EXPECT_EQ(texture.GetPixel(1, 1), kTexRed);
  EXPECT_EQ(texture.image().Pixels()[4], kTexRed);
  // Six pixels give valid indices 0 to 5, so 6 is the first one past the end. 1LL << 40 has its
  // low 32 bits clear: an index narrowed to 32 bits before the range check would turn into 0 and
  // be accepted.
  for (long long outside : {-1LL, 6LL, 1LL << 40})
    EXPECT_FALSE(texture.SetPixelAt(outside, kTexRed));

  texture.SetPixelFloat(0, 0, {1.0f, 0.0f, 0.0f, 1.0f});
  EXPECT_EQ(texture.GetPixel(0, 0), kTexRed);
  EXPECT_EQ(texture.GetPixelFloat(0, 0), glm::vec4(1, 0, 0, 1));
  EXPECT_TRUE(Texture().Empty());
  EXPECT_TRUE(Texture(-2, 5).Empty());
}

TEST(TextureTest, VersionMovesWithEachVisibleChangeAndOnlyThen) {
  Texture texture(Image(4, 4, kTexGrey));
  struct Step {
    const char* what;
    std::function<void(Texture&)> change;
    bool moves;
  } steps[] = {
      {"a new colour", [](Texture& t) { t.SetPixel(1, 2, kTexRed); }, true},
      {"the same colour again", [](Texture& t) { t.SetPixel(1, 2, kTexRed); }, false},
      {"a pixel outside", [](Texture& t) { t.SetPixel(4, 0, kTexRed); }, false},
      {"an index outside", [](Texture& t) { t.SetPixelAt(16, kTexRed); }, false},
      {"bilinear filtering", [](Texture& t) { t.SetFilter(Texture::FilterMode::Bilinear); }, true},
      {"the same filter", [](Texture& t) { t.SetFilter(Texture::FilterMode::Bilinear); }, false},
      {"a whole new picture", [](Texture& t) { t.SetImage(Image(2, 8, kTexGrey)); }, true},
  };
  // The steps share one texture and run in order: the repeated colour and the repeated filter are
  // only repeats because the row before set them. In a 4 by 4 picture, x = 4 and index 16 are the
  // first values outside.
  for (const Step& step : steps) {
    const unsigned long long before = texture.version();
    step.change(texture);
    EXPECT_EQ(texture.version() != before, step.moves) << step.what;
  }
  // Both pictures hold 16 pixels, so only the separate sides show that the size was replaced.
  EXPECT_EQ(texture.Width(), 2);
  EXPECT_EQ(texture.Height(), 8);
}

TEST(TextureTest, PngBytesBecomeItsPixelsAtTheFilesSizeAndBadBytesChangeNothing) {
  Image picture(3, 2, kTexGrey);
  picture.SetPixel(0, 0, kTexRed);  // bottom-left
  // Zero alpha with a non-zero colour: the colour must survive encoding and decoding even where
  // nothing would be seen.
  picture.SetPixel(2, 1, Rgba8{1, 2, 3, 0});
  Texture texture(8, 8);
  std::string error;
  ASSERT_TRUE(texture.LoadPng(platform::EncodePng(picture), error)) << error;
  EXPECT_EQ(texture.image(), picture);
  EXPECT_EQ(texture.filter(), Texture::FilterMode::Point);

  const unsigned long long version = texture.version();
  // Only the first four bytes of the eight-byte PNG signature.
  const std::vector<std::uint8_t> cut = {0x89, 'P', 'N', 'G'};
  EXPECT_FALSE(texture.LoadPng(cut, error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(texture.image(), picture);
  EXPECT_EQ(texture.version(), version);
}

}  // namespace
