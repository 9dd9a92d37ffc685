// A picture made and changed by code at run time (a map block's preview), shown by a raw image.
// It lives without a GPU; a drawing backend uploads it when its version moves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "platform/image/image.h"

namespace platform {

/// An RGBA8 texture whose pixels are plain memory: tests and headless runs read them back, a
/// backend sends them to its GPU. Held through std::shared_ptr; a backend keeps only a weak
/// reference and frees its copy once the last owner lets go. Pixel order is the Image's: row 0
/// is the bottom row. Every change that alters what is shown moves version(). Main thread only:
/// a background task gets encoded bytes (EncodePng of image()), never the texture.
class Texture {
 public:
  /// How a texel is sampled between pixel centres. Point keeps pixel art's hard edges.
  enum class FilterMode { Point, Bilinear };

  Texture() = default;
  /// width x height of transparent black (negative sizes count as 0).
  Texture(int width, int height, FilterMode filter = FilterMode::Point);
  explicit Texture(Image image, FilterMode filter = FilterMode::Point);

  int Width() const { return image_.Width(); }
  int Height() const { return image_.Height(); }
  /// No pixels: nothing is drawn.
  bool Empty() const { return image_.Empty(); }
  const Image& image() const { return image_; }

  /// y counts from the bottom. Outside the texture GetPixel gives transparent black and
  /// SetPixel does nothing; a write of the value already there keeps the version.
  Rgba8 GetPixel(int x, int y) const { return image_.GetPixel(x, y); }
  void SetPixel(int x, int y, Rgba8 pixel);
  glm::vec4 GetPixelFloat(int x, int y) const { return image_.GetPixelFloat(x, y); }
  void SetPixelFloat(int x, int y, const glm::vec4& colour) { SetPixel(x, y, FromFloat(colour)); }
  /// Pixel k = x + y * width, the order of a picture's cell ids; false (nothing written) for an
  /// index outside the texture.
  bool SetPixelAt(long long index, Rgba8 pixel);

  /// Replaces every pixel; the size becomes the image's.
  void SetImage(Image image);
  /// Decodes PNG bytes into the texture, which takes the file's size. On failure the texture
  /// keeps its pixels and `error` says why.
  bool LoadPng(const std::vector<std::uint8_t>& bytes, std::string& error);

  FilterMode filter() const { return filter_; }
  void SetFilter(FilterMode filter);

  /// Moves on every change of pixels, size or filter; never 0, so 0 can mean "never sent".
  unsigned long long version() const { return version_; }

 private:
  Image image_;
  FilterMode filter_ = FilterMode::Point;
  unsigned long long version_ = 1;
};

}  // namespace platform
