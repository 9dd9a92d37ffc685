// Haptics: the device's vibration presets and emphasis, its global on/off switch, release and
// re-initialisation, with a record of every call for tests and tools; and the rumble patterns
// that stand for them on a gamepad.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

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
  /// Once a frame: play on what was started (patterns of several steps), follow devices.
  virtual void Update() {}
};

/// One stretch of a gamepad rumble: each motor's strength (0..1) for a number of milliseconds.
/// A step with both motors at 0 is a pause.
struct RumbleStep {
  float low = 0.0f;   ///< the heavy, low-frequency motor: a deep buzz
  float high = 0.0f;  ///< the light, high-frequency motor: a crisp tick
  int milliseconds = 0;
};

/// What a haptic call feels like on a gamepad: steps played one after another.
///   LightImpact  one short light tap;
///   Success      two taps, the second a little stronger;
///   Failure      one longer, low buzz;
///   emphasis     one tap as strong as its intensity; the sharper, the shorter and the more of
///                it on the high-frequency motor. Intensity 0 is no pattern at all.
struct RumblePattern {
  std::vector<RumbleStep> steps;

  static RumblePattern ForPreset(HapticPreset preset);
  /// Intensity and sharpness are clamped to 0..1.
  static RumblePattern ForEmphasis(float intensity, float sharpness);
  int milliseconds() const;
  /// The pattern for a motor that is only on or off (a phone's vibrator, navigator.vibrate):
  /// alternating on and off milliseconds, starting with on time (0 when the pattern starts with
  /// a pause); a step with either motor running is on time, neighbouring steps of one kind are
  /// joined, and a trailing pause is left off. Empty for a pattern that never runs a motor.
  std::vector<int> OnOffMilliseconds() const;
};

/// Plays one pattern at a time against a millisecond clock, for motors that take one command
/// (strength and duration) at a time: each step is handed out once, when it begins, with the
/// time left of it, so the motors stop on time even when frames come late.
class RumbleSequencer {
 public:
  /// Replaces whatever was playing.
  void Start(RumblePattern pattern, std::uint64_t nowMs);
  /// The step to send now, if one began since the last call; a step that passed entirely
  /// between two calls is skipped.
  std::optional<RumbleStep> Advance(std::uint64_t nowMs);
  /// Whether the pattern still has time to run at `nowMs`.
  bool Playing(std::uint64_t nowMs) const;
  void Clear() { pattern_.steps.clear(); }

 private:
  RumblePattern pattern_;
  std::uint64_t startMs_ = 0;
  int sent_ = -1;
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
  /// Once a frame, from the host's loop: lets the output play on multi-step presets and follow
  /// devices that come and go.
  static void Update();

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
