// Haptics in the browser: the patterns the game plays, felt through navigator.vibrate where
// the browser has it (phones, mostly). A vibration motor has no strength: a pattern's steps
// become its on and off times.
#pragma once

#include "platform/audio/haptics.h"

namespace platform::web {

class VibrationHaptics : public HapticOutput {
 public:
  void PlayPreset(HapticPreset preset) override;
  void PlayEmphasis(float intensity, float sharpness) override;
  /// Stops a vibration still running.
  void Release() override;

 private:
  void Vibrate(const RumblePattern& pattern);
};

/// Makes vibration the haptic output; false (and the output stays silent) when the browser
/// cannot vibrate.
bool InstallVibrationHaptics();

}  // namespace platform::web
