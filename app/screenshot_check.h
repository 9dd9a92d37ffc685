// ScreenshotCheck: tells a drawn frame from a failed one (blank, one flat colour, or nearly
// so) by the variety of its colours, for the render check of the test scripts.
#pragma once

#include <string>

#include "platform/image/image.h"

namespace app {

struct ScreenshotCheck {
  /// Colours are compared at 5 bits a channel, so noise in one bit does not count as variety.
  int distinctColours = 0;
  /// The share of pixels (0..1) with the most common colour.
  double dominantShare = 0.0;

  /// A frame of the game shows more colours than this...
  static constexpr int kMinColours = 16;
  /// ...and no colour covers more of it than this.
  static constexpr double kMaxDominantShare = 0.97;

  static ScreenshotCheck Of(const platform::Image& image);
  /// Whether the frame shows a picture; otherwise `why` says what is wrong.
  bool Passes(std::string& why) const;
};

}  // namespace app
