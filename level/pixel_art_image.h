// PixelArtImage: one picture of the game: its id, its name and its pixels.
#pragma once

#include <string>

#include "platform/image/image.h"

class PixelArtImage {
 public:
  std::string ArtId;
  std::string ArtName;
  platform::Image Image;  ///< RGBA8, rows from the bottom row upward
};
