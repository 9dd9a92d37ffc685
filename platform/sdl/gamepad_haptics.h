// GamepadHaptics: the haptic facility's presets and emphasis felt as the rumble of the first
// connected game controller that can rumble; with none connected, nothing happens.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/audio/haptics.h"

struct _SDL_GameController;

namespace platform::sdl {

/// Opens the first rumbling controller it finds and looks again when SDL reports a controller
/// added or removed (seen through an event watch while the host pumps events) and at least once
/// a second, so a pad plugged in or pulled out during play is followed without help from the
/// host. Starts SDL's game
/// controller and haptic subsystems itself (SDL counts the starts, so the host's SDL_Init and
/// SDL_Quit keep working). Main thread only.
class GamepadHaptics : public HapticOutput {
 public:
  /// The longest time between two looks at the controller list, milliseconds.
  static constexpr std::uint64_t kPollInterval = 1000;

  GamepadHaptics();
  ~GamepadHaptics() override;
  GamepadHaptics(const GamepadHaptics&) = delete;
  GamepadHaptics& operator=(const GamepadHaptics&) = delete;

  void PlayPreset(HapticPreset preset) override;
  void PlayEmphasis(float intensity, float sharpness) override;
  /// Stops the motors and lets the controller go; Initialize takes it up again.
  void Release() override;
  void Initialize() override;
  /// Plays on a pattern of several steps and follows controllers that come and go.
  void Update() override;

  /// Whether SDL's controller subsystem started (a controller may still be missing).
  bool started() const { return started_; }
  /// Whether a controller that can rumble is open.
  bool connected() const { return controller_ != nullptr; }

 private:
  void Start(RumblePattern pattern);
  void Send(const RumbleStep& step);
  void FindController();
  void CloseController();

  bool started_ = false;
  std::uint32_t subsystems_ = 0;
  bool released_ = false;
  _SDL_GameController* controller_ = nullptr;
  std::uint64_t lastPollMs_ = 0;
  std::atomic<bool> recheck_{false};  // set by SDL's event watch
  RumbleSequencer sequencer_;
};

/// Gives the haptic facility a gamepad output (at start, once; the host then calls
/// platform::Haptics::Update() every frame). Returns whether a rumbling controller is connected
/// now; one plugged in later is still found.
bool InstallGamepadHaptics();

}  // namespace platform::sdl
