// platform/image: RGBA8 images, PNG in and out, animated GIF (gif.h), and the pictures' text
// sources and compiled set.
// Uses storage (and what it uses).

// RGBA8 images in the engine's pixel order (rows from the bottom up) and PNG decoding and
// encoding for them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

namespace platform {

struct Rgba8 {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
  friend bool operator==(const Rgba8&, const Rgba8&) = default;
};

// Channels as floats 0..1 (byte / 255), and back (clamped, rounded to the nearest byte).
glm::vec4 ToFloat(Rgba8 pixel);
Rgba8 FromFloat(const glm::vec4& colour);

// Pixel i = row * width + column, row 0 being the BOTTOM row of the picture as seen and each
// row running left to right. This is the order a picture's cell ids use, and also the order
// OpenGL expects for texture uploads, so Bytes() can be handed over as it is.
class Image {
 public:
  Image() = default;
  // A width x height image of transparent black; negative sizes count as 0.
  Image(int width, int height);
  Image(int width, int height, Rgba8 fill);

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return pixels_.empty(); }

  // y counts from the bottom. Coordinates outside the image: GetPixel gives transparent
  // black, SetPixel does nothing.
  Rgba8 GetPixel(int x, int y) const;
  void SetPixel(int x, int y, Rgba8 pixel);
  glm::vec4 GetPixelFloat(int x, int y) const;
  void SetPixelFloat(int x, int y, const glm::vec4& colour);
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

  const std::vector<Rgba8>& Pixels() const { return pixels_; }
  std::vector<Rgba8>& Pixels() { return pixels_; }
  std::vector<glm::vec4> PixelsFloat() const;
  // Width * height * 4 bytes, R G B A per pixel, in pixel order.
  const std::uint8_t* Bytes() const;

  friend bool operator==(const Image&, const Image&) = default;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<Rgba8> pixels_;
};

// Either the image or why there is none.
struct ImageResult {
  std::optional<Image> image;
  std::string error;
  bool Ok() const { return image.has_value(); }
};

// Largest side DecodePng accepts; bigger claims in a header are refused before any allocation.
inline constexpr int kMaxImageSide = 8192;

// PNG bytes (top row first, as the file holds them) to an image in pixel order. Any PNG colour
// type becomes RGBA8. Never throws: empty, truncated or corrupt input gives an error text.
ImageResult DecodePng(const std::vector<std::uint8_t>& bytes);
ImageResult DecodePng(const std::uint8_t* data, std::size_t size);
// A PNG or a baseline or progressive JPEG (told apart by their signatures) to an image in pixel
// order, as DecodePng does; the header is read first and an image of more than maxPixels
// pixels (or a side over kMaxImageSide) is refused before its pixels are decoded.
ImageResult DecodePicture(const std::uint8_t* data, std::size_t size, long long maxPixels);
// An RGBA8 PNG of the image, top row first. Empty for an empty image.
std::vector<std::uint8_t> EncodePng(const Image& image);

// A baseline JPEG of the image at quality 1..100 (alpha dropped), top row first: what phones and
// cameras give, for tools and tests. Empty for an empty image.
std::vector<std::uint8_t> EncodeJpeg(const Image& image, int quality = 90);

// Whole files; the error names the path.
ImageResult LoadPngFile(const std::string& path);
bool SavePngFile(const std::string& path, const Image& image);

}  // namespace platform
