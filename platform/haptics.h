// Haptics: the device's vibration presets and emphasis, its global on/off switch, release and
// re-initialisation, with a record of every call for tests and tools.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>

namespace platform {

enum class HapticPreset { Success, Failure, LightImpact };

/// One call to the haptic facility.
struct HapticEvent {
  enum class Kind { Preset, Emphasis, SetEnabled, Release, Initialize };
  Kind kind = Kind::Preset;
  HapticPreset preset = HapticPreset::LightImpact;  ///< for Preset
  float intensity = 0.0f;                           ///< for Emphasis, 0..1
  float sharpness = 0.0f;                           ///< for Emphasis, 0..1
  bool enabled = false;                             ///< for SetEnabled: the new value
  /// For Preset and Emphasis: the device played it (switched on and initialised).
  bool felt = false;
};

/// Where vibrations go: gamepad rumble on desktop, the vibration call in a browser.
class HapticOutput {
 public:
  virtual ~HapticOutput() = default;
  virtual void PlayPreset(HapticPreset preset) = 0;
  /// A single short tap: intensity is its strength, sharpness how crisp it feels (0..1 each).
  virtual void PlayEmphasis(float intensity, float sharpness) = 0;
  virtual void Release() {}
  virtual void Initialize() {}
};

/// The process-wide haptic facility. It starts initialised and switched on. While switched off
/// or released, presets and emphasis are recorded as not felt and do not reach the output.
/// Main thread only.
class Haptics {
 public:
  static constexpr std::size_t kRecordLimit = 100000;

  static void PlayPreset(HapticPreset preset);
  /// Intensity and sharpness are clamped to 0..1.
  static void Emphasis(float intensity, float sharpness);
  /// The player's switch: off silences every later call until it is switched on again.
  static void SetHapticsEnabled(bool enabled);
  static bool HapticsEnabled();
  /// Frees the device's haptic engine; Initialize makes it ready again.
  static void Release();
  static void Initialize();
  static bool IsInitialized();

  /// Replaces the output; null makes the facility silent (still recorded).
  static void SetOutput(std::unique_ptr<HapticOutput> output);
  /// Calls so far, oldest first (the most recent kRecordLimit).
  static const std::deque<HapticEvent>& Events();
  /// Presets and emphasis that were felt.
  static int FeltCount();
  /// Switched on, initialised, silent output, empty record.
  static void ResetForTesting();
};

}  // namespace platform
