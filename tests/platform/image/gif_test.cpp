// Animated GIFs: frames, delays, transparency and the loop survive a write and a read; more
// colours than a palette holds are reduced; bad input is refused with a reason.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "platform/image/gif.h"
#include "platform/image/image.h"

namespace {

using platform::GifFrame;
using platform::Image;
using platform::Rgba8;

// A 3x2 frame: a red, a green and a hole on the bottom row, `top` across the top row.
Image GifTestFrame(Rgba8 top) {
  Image image(3, 2);
  image.SetPixel(0, 0, {255, 0, 0, 255});
  image.SetPixel(1, 0, {0, 255, 0, 255});
  image.SetPixel(2, 0, {9, 9, 9, 0});
  for (int x = 0; x < 3; ++x) image.SetPixel(x, 1, top);
  return image;
}

class GifTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!platform::GifAvailable()) GTEST_SKIP() << "this build has no GIF";
  }
};

TEST_F(GifTest, FramesDelaysHolesAndTheLoopSurviveAWriteAndARead) {
  const std::vector<GifFrame> frames = {{GifTestFrame({0, 0, 255, 255}), 7},
                                        {GifTestFrame({255, 255, 255, 255}), 150}};
  std::string error;
  const std::vector<std::uint8_t> bytes = platform::EncodeGif(frames, error);
  ASSERT_FALSE(bytes.empty()) << error;
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF89a");

  const platform::GifResult read = platform::DecodeGif(bytes);
  ASSERT_TRUE(read.Ok()) << read.error;
  EXPECT_TRUE(read.loops);
  ASSERT_EQ(read.frames.size(), 2u);
  for (size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(read.frames[i].delayCs, frames[i].delayCs) << i;
    const Image& got = read.frames[i].image;
    ASSERT_EQ(got.Width(), 3);
    ASSERT_EQ(got.Height(), 2);
    // Opaque pixels come back exactly (the bottom row stays the bottom row); the hole is
    // transparent whatever colour it had.
    for (int x = 0; x < 2; ++x) EXPECT_EQ(got.GetPixel(x, 0), frames[i].image.GetPixel(x, 0));
    for (int x = 0; x < 3; ++x) EXPECT_EQ(got.GetPixel(x, 1), frames[i].image.GetPixel(x, 1));
    EXPECT_EQ(got.GetPixel(2, 0).a, 0);
  }
}

TEST_F(GifTest, MoreColoursThanAPaletteHoldsAreReducedNotRefused) {
  // 32 x 32 pixels, every one a different colour: 1024 colours.
  Image image(32, 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      image.SetPixel(x, y,
                     {std::uint8_t(x * 8), std::uint8_t(y * 8), std::uint8_t((x + y) * 4), 255});
  std::string error;
  const std::vector<std::uint8_t> bytes = platform::EncodeGif({{image, 10}}, error);
  ASSERT_FALSE(bytes.empty()) << error;
  const platform::GifResult read = platform::DecodeGif(bytes);
  ASSERT_TRUE(read.Ok()) << read.error;
  ASSERT_EQ(read.frames.size(), 1u);
  std::set<std::uint32_t> colours;
  int worst = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const Rgba8 want = image.GetPixel(x, y), got = read.frames[0].image.GetPixel(x, y);
      colours.insert(std::uint32_t(got.r) << 16 | std::uint32_t(got.g) << 8 | got.b);
      worst = std::max(
          {worst, std::abs(want.r - got.r), std::abs(want.g - got.g), std::abs(want.b - got.b)});
    }
  EXPECT_LE(colours.size(), 255u);
  EXPECT_GT(colours.size(), 16u);  // reduced, not flattened
  EXPECT_LT(worst, 64);
}

TEST_F(GifTest, WhatCannotBeWrittenOrReadIsRefusedWithAReason) {
  std::string error;
  EXPECT_TRUE(platform::EncodeGif({}, error).empty());
  EXPECT_FALSE(error.empty());
  error.clear();
  EXPECT_TRUE(
      platform::EncodeGif({{Image(2, 2, {1, 2, 3, 255}), 5}, {Image(3, 2), 5}}, error).empty());
  EXPECT_NE(error.find("size"), std::string::npos) << error;

  const std::vector<std::uint8_t> good =
      platform::EncodeGif({{GifTestFrame({1, 2, 3, 255}), 5}}, error);
  ASSERT_FALSE(good.empty());
  const std::vector<std::vector<std::uint8_t>> bad = {
      {},
      {'n', 'o', 't', ' ', 'a', ' ', 'g', 'i', 'f'},
      std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<long>(good.size() / 2)),
  };
  for (size_t i = 0; i < bad.size(); ++i) {
    const platform::GifResult read = platform::DecodeGif(bad[i]);
    EXPECT_FALSE(read.Ok()) << i;
    EXPECT_FALSE(read.error.empty()) << i;
  }
}

}  // namespace
