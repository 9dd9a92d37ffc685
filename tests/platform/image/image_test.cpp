// Images in pixel order (bottom row first) and their PNG form: decoding, encoding, files, and
// refusal of damaged input.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/image/image.h"
#include "platform/storage/storage.h"

namespace {

namespace fs = std::filesystem;
using platform::DecodePng;
using platform::EncodePng;
using platform::Image;
using platform::ImageResult;
using platform::Rgba8;

// A 2x3 RGBA PNG written by an independent encoder. The file's rows, top first:
//   (255,0,0,255)   (0,255,0,255)
//   (0,0,255,255)   (255,255,0,128)
//   (0,255,255,255) (10,20,30,0)
const std::vector<std::uint8_t> kPng2x3 = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
    0x44, 0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x03, 0x08, 0x06, 0x00, 0x00,
    0x00, 0xb9, 0xea, 0xde, 0x81, 0x00, 0x00, 0x00, 0x19, 0x49, 0x44, 0x41, 0x54, 0x78,
    0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xf0, 0x1f, 0x0c, 0x81, 0x34, 0x10, 0x30, 0x34, 0x80,
    0x69, 0x2e, 0x11, 0x39, 0x06, 0x00, 0xa6, 0x1a, 0x0b, 0xb2, 0x84, 0x67, 0x9f, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// A 2x1 8-bit greyscale PNG: grey 0, grey 200.
const std::vector<std::uint8_t> kGreyPng2x1 = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
    0x44, 0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x00, 0x00, 0x00,
    0x00, 0xd1, 0x49, 0x20, 0x56, 0x00, 0x00, 0x00, 0x0b, 0x49, 0x44, 0x41, 0x54, 0x78,
    0x9c, 0x63, 0x60, 0x38, 0x01, 0x00, 0x00, 0xcb, 0x00, 0xc9, 0x69, 0xc8, 0xc3, 0x6c,
    0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// A picture with every pixel different, so any mix-up of rows, columns or channels shows.
Image Gradient(int width, int height) {
  Image image(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.SetPixel(
          x, y,
          Rgba8{static_cast<std::uint8_t>(x * 7 + 1), static_cast<std::uint8_t>(y * 5 + 2),
                static_cast<std::uint8_t>(x * y + 3), static_cast<std::uint8_t>(255 - x - y)});
  return image;
}

TEST(ImageTest, DecodingPutsTheFilesTopRowLastInPixelOrder) {
  const ImageResult decoded = DecodePng(kPng2x3);
  ASSERT_TRUE(decoded.Ok()) << decoded.error;
  const Image& image = *decoded.image;
  ASSERT_EQ(image.Width(), 2);
  ASSERT_EQ(image.Height(), 3);
  const std::vector<Rgba8> expected = {
      {0, 255, 255, 255}, {10, 20, 30, 0},     // row 0: the bottom row of the picture
      {0, 0, 255, 255},   {255, 255, 0, 128},  // row 1
      {255, 0, 0, 255},   {0, 255, 0, 255},    // row 2: the file's first row
  };
  EXPECT_EQ(image.Pixels(), expected);
  // The file's top-left pixel is index width * (height - 1), and GetPixel counts y from below.
  EXPECT_EQ(image.Pixels()[2 * (3 - 1)], (Rgba8{255, 0, 0, 255}));
  EXPECT_EQ(image.GetPixel(0, 2), (Rgba8{255, 0, 0, 255}));
  EXPECT_EQ(image.GetPixel(1, 0), (Rgba8{10, 20, 30, 0}));
  const glm::vec4 half = image.GetPixelFloat(1, 1);
  EXPECT_FLOAT_EQ(half.r, 1.0f);
  EXPECT_FLOAT_EQ(half.b, 0.0f);
  EXPECT_FLOAT_EQ(half.a, 128.0f / 255.0f);
  EXPECT_EQ(image.Bytes()[2 * 4 * 2 + 3], 255) << "Bytes() is R, G, B, A per pixel in order";
}

TEST(ImageTest, GreyscaleBecomesOpaqueRgba) {
  const ImageResult decoded = DecodePng(kGreyPng2x1);
  ASSERT_TRUE(decoded.Ok()) << decoded.error;
  EXPECT_EQ(decoded.image->Pixels(), (std::vector<Rgba8>{{0, 0, 0, 255}, {200, 200, 200, 255}}));
}

TEST(ImageTest, EncodeThenDecodeKeepsEveryPixelAndTheOrder) {
  for (const Image& original : {Gradient(2, 3), Gradient(1, 1), Gradient(37, 11)}) {
    const std::vector<std::uint8_t> png = EncodePng(original);
    ASSERT_FALSE(png.empty());
    const ImageResult decoded = DecodePng(png);
    ASSERT_TRUE(decoded.Ok()) << decoded.error;
    EXPECT_EQ(*decoded.image, original) << original.Width() << "x" << original.Height();
  }
  // Re-encoding the independent fixture must give back the same pixels, the fully transparent
  // one's colour included.
  const Image fixture = *DecodePng(kPng2x3).image;
  EXPECT_EQ(*DecodePng(EncodePng(fixture)).image, fixture);
  EXPECT_TRUE(EncodePng(Image()).empty());
}

TEST(ImageTest, PixelAccessOutsideTheImageIsHarmless) {
  Image image(3, 2, Rgba8{1, 2, 3, 4});
  image.SetPixel(3, 0, Rgba8{9, 9, 9, 9});
  image.SetPixel(0, -1, Rgba8{9, 9, 9, 9});
  EXPECT_EQ(image.Pixels(), std::vector<Rgba8>(6, Rgba8{1, 2, 3, 4}));
  EXPECT_EQ(image.GetPixel(-1, 0), Rgba8{});
  EXPECT_EQ(image.GetPixel(0, 2), Rgba8{});
  EXPECT_TRUE(Image(0, 5).Empty());
  EXPECT_EQ(Image(-2, 5).Width(), 0);
}

TEST(ImageTest, FloatColoursRoundAndClamp) {
  Image image(1, 1);
  image.SetPixelFloat(0, 0, glm::vec4(0.5f, 1.7f, -0.3f, 0.2f));
  EXPECT_EQ(image.GetPixel(0, 0), (Rgba8{128, 255, 0, 51}));
  EXPECT_EQ(platform::FromFloat(platform::ToFloat(Rgba8{7, 130, 254, 1})), (Rgba8{7, 130, 254, 1}));
}

TEST(ImageTest, EmptyGarbageAndNonsenseHeadersGiveAnError) {
  std::vector<std::uint8_t> hugeClaim = kPng2x3;
  hugeClaim[16] = 0x00;  // width 0x00100000 in IHDR: far beyond any picture
  hugeClaim[17] = 0x10;
  std::vector<std::uint8_t> zeroWidth = kPng2x3;
  zeroWidth[19] = 0x00;
  const std::string text = "this is not a picture at all";
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"text", std::vector<std::uint8_t>(text.begin(), text.end())},
      {"signature only", std::vector<std::uint8_t>(kPng2x3.begin(), kPng2x3.begin() + 8)},
      {"huge size claim", hugeClaim},
      {"zero width", zeroWidth},
      {"zeros", std::vector<std::uint8_t>(100, 0)},
  };
  for (const auto& c : cases) {
    const ImageResult result = DecodePng(c.bytes);
    EXPECT_FALSE(result.Ok()) << c.what;
    EXPECT_FALSE(result.error.empty()) << c.what;
  }
  EXPECT_FALSE(DecodePng(nullptr, 10).Ok());
}

// Every prefix of a PNG either fails or, once the image data is all there, gives the whole
// image: never a crash and never a partly filled picture.
TEST(ImageTest, TruncatedInputNeverGivesAPartialImage) {
  const Image original = Gradient(23, 17);
  const std::vector<std::uint8_t> png = EncodePng(original);
  int decodedPrefixes = 0;
  for (std::size_t length = 0; length < png.size(); ++length) {
    const std::vector<std::uint8_t> prefix(png.begin(), png.begin() + length);
    const ImageResult result = DecodePng(prefix);
    if (result.Ok()) {
      ++decodedPrefixes;
      EXPECT_EQ(*result.image, original) << "prefix of " << length << " bytes";
    } else {
      EXPECT_FALSE(result.error.empty());
    }
  }
  EXPECT_LE(decodedPrefixes, 12) << "only the trailing IEND chunk may be missing";
  EXPECT_FALSE(DecodePng(std::vector<std::uint8_t>(png.begin(), png.begin() + 33)).Ok())
      << "a header alone is no picture";
}

// Seeded random damage (overwritten bytes, cut-outs, appended junk): the decoder must return,
// with an error or some image of consistent size.
TEST(ImageTest, GarbledInputNeverCrashes) {
  const std::vector<std::uint8_t> png = EncodePng(Gradient(31, 29));
  std::mt19937 random(20240611);
  auto below = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  for (int round = 0; round < 600; ++round) {
    std::vector<std::uint8_t> bytes = png;
    const int damage = 1 + static_cast<int>(below(8));
    for (int d = 0; d < damage; ++d) {
      switch (below(3)) {
        case 0:
          bytes[below(bytes.size())] = static_cast<std::uint8_t>(random());
          break;
        case 1: {
          const std::size_t at = below(bytes.size());
          bytes.erase(bytes.begin() + at, bytes.begin() + std::min(bytes.size(), at + below(40)));
          break;
        }
        default:
          bytes.insert(bytes.begin() + below(bytes.size()), static_cast<std::uint8_t>(random()));
      }
      if (bytes.empty()) bytes.push_back(0);
    }
    // Keep the signature and IHDR intact in half the rounds, so the damage reaches the data.
    if (round % 2 == 0 && bytes.size() > 33)
      std::copy(png.begin(), png.begin() + 33, bytes.begin());
    const ImageResult result = DecodePng(bytes);
    if (result.Ok()) {
      const Image& image = *result.image;
      EXPECT_GT(image.Width(), 0);
      EXPECT_EQ(image.Pixels().size(),
                static_cast<std::size_t>(image.Width()) * static_cast<std::size_t>(image.Height()));
    } else {
      EXPECT_FALSE(result.error.empty());
    }
  }
}

// A chunk of the given type and data (the CRC is not checked by the decoder, so zeros serve).
std::vector<std::uint8_t> PngChunkForTest(const char* type, std::vector<std::uint8_t> data) {
  const auto length = static_cast<std::uint32_t>(data.size());
  std::vector<std::uint8_t> chunk = {
      static_cast<std::uint8_t>(length >> 24), static_cast<std::uint8_t>(length >> 16),
      static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
  chunk.insert(chunk.end(), type, type + 4);
  chunk.insert(chunk.end(), data.begin(), data.end());
  chunk.insert(chunk.end(), 4, 0);
  return chunk;
}

// kPng2x3 cut apart: signature with IHDR (33 bytes), its IDAT (37 bytes), IEND (12 bytes).
std::vector<std::uint8_t> PngWithChunksBeforeTheData(const std::vector<std::uint8_t>& inserted,
                                                     bool keepData = true) {
  std::vector<std::uint8_t> png(kPng2x3.begin(), kPng2x3.begin() + 33);
  png.insert(png.end(), inserted.begin(), inserted.end());
  if (keepData) png.insert(png.end(), kPng2x3.begin() + 33, kPng2x3.begin() + 70);
  png.insert(png.end(), kPng2x3.begin() + 70, kPng2x3.end());
  return png;
}

// An empty IDAT chunk is legal PNG, but handed to the decoder as it is it makes it copy from a
// null pointer (the sanitizer build stops there): such chunks are left out before decoding.
TEST(ImageTest, EmptyImageDataChunksAreLeftOutAndTheRestDecodes) {
  const Image expected = *DecodePng(kPng2x3).image;
  const std::vector<std::uint8_t> empty = PngChunkForTest("IDAT", {});
  std::vector<std::uint8_t> twoEmpty = empty;
  twoEmpty.insert(twoEmpty.end(), empty.begin(), empty.end());
  for (const auto& inserted : {empty, twoEmpty}) {
    const ImageResult result = DecodePng(PngWithChunksBeforeTheData(inserted));
    ASSERT_TRUE(result.Ok()) << result.error;
    EXPECT_EQ(*result.image, expected);
  }
  // Also after the data, and with a chunk the decoder skips.
  std::vector<std::uint8_t> after(kPng2x3.begin(), kPng2x3.begin() + 70);
  after.insert(after.end(), empty.begin(), empty.end());
  const auto text = PngChunkForTest("tEXt", {'a', 0, 'b'});
  after.insert(after.end(), text.begin(), text.end());
  after.insert(after.end(), kPng2x3.begin() + 70, kPng2x3.end());
  ASSERT_TRUE(DecodePng(after).Ok());
  EXPECT_EQ(*DecodePng(after).image, expected);

  // A file cut after its image data still decodes; a chunk cut in two at its end is dropped
  // (its length claims two gigabytes the file does not hold).
  std::vector<std::uint8_t> cut(kPng2x3.begin(), kPng2x3.begin() + 70);
  ASSERT_TRUE(DecodePng(cut).Ok());
  EXPECT_EQ(*DecodePng(cut).image, expected);
  const std::vector<std::uint8_t> claim = {0x7f, 0xff, 0xff, 0xf0, 'z', 'T', 'X', 't', 1, 2};
  cut.insert(cut.end(), claim.begin(), claim.end());
  ASSERT_TRUE(DecodePng(cut).Ok());
  EXPECT_EQ(*DecodePng(cut).image, expected);
}

TEST(ImageTest, ABrokenChunkStructureIsRefusedBeforeDecoding) {
  std::vector<std::uint8_t> longClaim = kPng2x3;
  longClaim[33] = 0x7f;  // the IDAT claims two gigabytes
  std::vector<std::uint8_t> noHeader(kPng2x3.begin(), kPng2x3.begin() + 8);
  noHeader.insert(noHeader.end(), kPng2x3.begin() + 33, kPng2x3.end());
  std::vector<std::uint8_t> shortHeader = kPng2x3;
  shortHeader[11] = 0x0c;
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"only empty image data", PngWithChunksBeforeTheData(PngChunkForTest("IDAT", {}), false)},
      {"no image data", PngWithChunksBeforeTheData({}, false)},
      {"chunk longer than the file", longClaim},
      {"IHDR missing", noHeader},
      {"IHDR of the wrong length", shortHeader},
      {"second IHDR", PngWithChunksBeforeTheData(
                          std::vector<std::uint8_t>(kPng2x3.begin() + 8, kPng2x3.begin() + 33))},
  };
  for (const auto& c : cases) {
    const ImageResult result = DecodePng(c.bytes);
    EXPECT_FALSE(result.Ok()) << c.what;
    EXPECT_FALSE(result.error.empty()) << c.what;
  }
}

class ImageFileTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tessera-image-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  std::string dir_;
};

TEST_F(ImageFileTest, SavedFilesLoadBackAndFailuresNameThePath) {
  const Image original = Gradient(5, 4);
  ASSERT_TRUE(platform::SavePngFile(dir_ + "/picture.png", original));
  const ImageResult loaded = platform::LoadPngFile(dir_ + "/picture.png");
  ASSERT_TRUE(loaded.Ok()) << loaded.error;
  EXPECT_EQ(*loaded.image, original);

  const ImageResult missing = platform::LoadPngFile(dir_ + "/absent.png");
  EXPECT_FALSE(missing.Ok());
  EXPECT_NE(missing.error.find("absent.png"), std::string::npos) << missing.error;

  ASSERT_TRUE(platform::files::WriteAllText(dir_ + "/notes.png", "just words"));
  const ImageResult notPng = platform::LoadPngFile(dir_ + "/notes.png");
  EXPECT_FALSE(notPng.Ok());
  EXPECT_NE(notPng.error.find("notes.png"), std::string::npos) << notPng.error;

  EXPECT_FALSE(platform::SavePngFile(dir_ + "/empty.png", Image()));
  platform::LogCapture log;
  EXPECT_FALSE(platform::SavePngFile(dir_ + "/no/such/folder/picture.png", original));
  EXPECT_TRUE(log.Contains(platform::LogLevel::Error, "picture.png"));
}

}  // namespace
