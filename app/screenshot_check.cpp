// Colour variety of a screenshot.
#include "app/screenshot_check.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace app {

// Counts pixels in 32768 slots, one per colour kept at five bits a channel, then takes the number
// of occupied slots and the fullest slot's share. An image without pixels keeps the zero defaults,
// which Passes reports as empty.
ScreenshotCheck ScreenshotCheck::Of(const platform::Image& image) {
  ScreenshotCheck check;
  const auto& pixels = image.Pixels();
  if (pixels.empty()) return check;
  std::vector<std::uint32_t> counts(1u << 15, 0);
  for (const platform::Rgba8& p : pixels) {
    // Red 200 and 207 both shift down to 25 and share a slot, while 208 gives 26. Five bits times
    // three channels stay below the 1 << 15 slots.
    const std::uint32_t key = (static_cast<std::uint32_t>(p.r >> 3) << 10) |
                              (static_cast<std::uint32_t>(p.g >> 3) << 5) | (p.b >> 3);
    ++counts[key];
  }
  std::uint32_t most = 0;
  for (std::uint32_t c : counts) {
    if (c > 0) ++check.distinctColours;
    most = std::max(most, c);
  }
  check.dominantShare = static_cast<double>(most) / static_cast<double>(pixels.size());
  return check;
}

bool ScreenshotCheck::Passes(std::string& why) const {
  if (distinctColours == 0) {
    why = "the image is empty";
    return false;
  }
  if (distinctColours < kMinColours) {
    why = "only " + std::to_string(distinctColours) + " colours: blank or flat";
    return false;
  }
  if (dominantShare > kMaxDominantShare) {
    why = std::to_string(static_cast<int>(dominantShare * 100.0 + 0.5)) +
          "% of the image is one colour";
    return false;
  }
  return true;
}

}  // namespace app
