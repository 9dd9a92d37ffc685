// Small pictures the tests build levels and palettes from.
#pragma once

#include <string>
#include <vector>

#include "platform/image/image.h"

/// One row of pixels, left to right (pixel index = column).
inline platform::Image PixelRow(const std::vector<platform::Rgba8>& pixels) {
  platform::Image image(static_cast<int>(pixels.size()), 1);
  for (size_t i = 0; i < pixels.size(); ++i) image.SetPixel(static_cast<int>(i), 0, pixels[i]);
  return image;
}

/// One row of cells: 'A' red, 'B' blue, 'C' green, anything else a gap.
inline platform::Image LetterRow(const std::string& cells) {
  platform::Image image(static_cast<int>(cells.size()), 1);
  for (size_t i = 0; i < cells.size(); ++i) {
    platform::Rgba8 pixel{0, 0, 0, 0};
    if (cells[i] == 'A') pixel = {220, 40, 40, 255};
    if (cells[i] == 'B') pixel = {40, 60, 220, 255};
    if (cells[i] == 'C') pixel = {40, 200, 60, 255};
    image.SetPixel(static_cast<int>(i), 0, pixel);
  }
  return image;
}
