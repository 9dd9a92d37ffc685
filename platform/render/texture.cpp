// A code-made texture: its pixels, size and filter, each change moving the version a backend
// compares with what it last sent.
#include "platform/render/texture.h"

#include <utility>

namespace platform {

Texture::Texture(int width, int height, FilterMode filter)
    : image_(width, height), filter_(filter) {}

Texture::Texture(Image image, FilterMode filter) : image_(std::move(image)), filter_(filter) {}

void Texture::SetPixel(int x, int y, Rgba8 pixel) {
  // The bounds test runs first, so the comparison only ever reads a real pixel.
  if (!image_.Contains(x, y) || image_.GetPixel(x, y) == pixel) return;
  image_.SetPixel(x, y, pixel);
  ++version_;
}

bool Texture::SetPixelAt(long long index, Rgba8 pixel) {
  const long long count = static_cast<long long>(image_.Pixels().size());
  // An empty texture has a count of 0, so every index is refused here, before the division by its
  // zero width.
  if (index < 0 || index >= count) return false;
  const int width = image_.Width();
  // With width 4, index 6 becomes x 2, y 1. SetPixel decides whether the version moves, so the
  // result is true even for an unchanged pixel.
  SetPixel(static_cast<int>(index % width), static_cast<int>(index / width), pixel);
  return true;
}

void Texture::SetImage(Image image) {
  image_ = std::move(image);
  // The images are not compared, so even an identical one moves the version.
  ++version_;
}

bool Texture::LoadPng(const std::vector<std::uint8_t>& bytes, std::string& error) {
  ImageResult decoded = DecodePng(bytes);
  if (!decoded.Ok()) {
    error = decoded.error;
    return false;
  }
  SetImage(std::move(*decoded.image));
  return true;
}

void Texture::SetFilter(FilterMode filter) {
  if (filter_ == filter) return;
  filter_ = filter;
  ++version_;
}

}  // namespace platform
