// Haptic patterns as navigator.vibrate's on/off times.
#include "platform/web/vibration_haptics.h"

#include <memory>

extern "C" {
// platform/web/page.js
int tessera_page_can_vibrate();
void tessera_page_vibrate(const int* pattern, int count);
}

namespace platform::web {

std::vector<int> VibrationHaptics::VibrationFor(const RumblePattern& pattern) {
  std::vector<int> times;
  bool on = false;  // what the last entry of `times` is
  for (const RumbleStep& step : pattern.steps) {
    if (step.milliseconds <= 0) continue;
    const bool running = step.low > 0.0f || step.high > 0.0f;
    if (times.empty() && !running) times.push_back(0);  // the list starts with on time
    if (!times.empty() && running == on) {
      times.back() += step.milliseconds;
    } else {
      times.push_back(step.milliseconds);
    }
    on = running;
  }
  // A trailing pause vibrates nothing.
  if (!times.empty() && !on) times.pop_back();
  return times;
}

void VibrationHaptics::Vibrate(const RumblePattern& pattern) {
  const std::vector<int> times = VibrationFor(pattern);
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
  Haptics::SetOutput(std::make_unique<VibrationHaptics>());
  return true;
}

}  // namespace platform::web
