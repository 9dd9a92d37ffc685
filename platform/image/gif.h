// Animated GIF out and in for RGBA8 images, through giflib. A build without giflib (the browser
// build) has no GIF: GifAvailable() is false there and both calls give an error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/image/image.h"

namespace platform {

/// One frame of an animation: the whole picture and how long it stays, in hundredths of a
/// second (GIF's unit; browsers show anything under 2 as 10, so keep it at 2 or more).
struct GifFrame {
  Image image;
  int delayCs = 10;
};

/// Frames read back, or why there are none.
struct GifResult {
  std::vector<GifFrame> frames;
  bool loops = false;  ///< the file asks to be played over and over
  std::string error;
  bool Ok() const { return error.empty(); }
};

/// Whether this build can write and read GIFs.
bool GifAvailable();

/// A looping GIF of `frames`, all of the first frame's size, with one palette for all of them.
/// Pixels with alpha 0 are transparent; other pixels are taken as opaque. Up to 255 colours
/// are kept exactly; more are reduced (low bits dropped) until they fit. Empty with `error`
/// set for no frames, frames of different sizes, or a build without GIF.
std::vector<std::uint8_t> EncodeGif(const std::vector<GifFrame>& frames, std::string& error);

/// Every frame of a GIF as it is shown (each drawn over the previous one as the file says),
/// rows from the bottom as Image holds them. Never throws: bad input gives an error.
GifResult DecodeGif(const std::vector<std::uint8_t>& bytes);

}  // namespace platform
