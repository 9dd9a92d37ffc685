// Haptic patterns as navigator.vibrate's on/off times.
#include "platform/web/vibration_haptics.h"

#include <memory>

extern "C" {
// platform/web/page.js
int tessera_page_can_vibrate();
// `pattern` points into a vector local to Vibrate, so the page must read the times before this
// call returns.
void tessera_page_vibrate(const int* pattern, int count);
}

namespace platform::web {

void VibrationHaptics::Vibrate(const RumblePattern& pattern) {
  const std::vector<int> times = pattern.OnOffMilliseconds();
  // An empty pattern is skipped because a count of zero is what Release sends to stop a running
  // vibration.
  if (!times.empty()) tessera_page_vibrate(times.data(), static_cast<int>(times.size()));
}

void VibrationHaptics::PlayPreset(HapticPreset preset) {
  Vibrate(RumblePattern::ForPreset(preset));
}

void VibrationHaptics::PlayEmphasis(float intensity, float sharpness) {
  Vibrate(RumblePattern::ForEmphasis(intensity, sharpness));
}

void VibrationHaptics::Release() {
  tessera_page_vibrate(nullptr, 0);
}

bool InstallVibrationHaptics() {
  if (!tessera_page_can_vibrate()) return false;
  // Haptics takes ownership here; the check above returns first, leaving the output untouched.
  Haptics::SetOutput(std::make_unique<VibrationHaptics>());
  return true;
}

}  // namespace platform::web
