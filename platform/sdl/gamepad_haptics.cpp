// GamepadHaptics: finding and keeping a rumbling controller, and turning rumble patterns into
// SDL rumble commands.
#include "platform/sdl/gamepad_haptics.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>

#include "platform/core/log.h"

namespace platform::sdl {

namespace {

// Runs inside SDL_PumpEvents (the host's event loop): a controller came or went, so look at
// the list on the next frame instead of waiting for the poll.
int WatchControllerDevices(void* recheck, SDL_Event* event) {
  switch (event->type) {
    case SDL_JOYDEVICEADDED:
    case SDL_JOYDEVICEREMOVED:
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
      static_cast<std::atomic<bool>*>(recheck)->store(true);
      break;
    default:
      break;
  }
  return 1;
}

Uint16 RumbleMotorLevel(float strength) {
  return static_cast<Uint16>(std::lround(std::clamp(strength, 0.0f, 1.0f) * 65535.0f));
}

}  // namespace

GamepadHaptics::GamepadHaptics() {
  // The haptic subsystem is not needed for controller rumble and is missing on some systems:
  // without it the controllers still rumble.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_HAPTIC) == 0) {
    subsystems_ = SDL_INIT_GAMECONTROLLER | SDL_INIT_HAPTIC;
  } else if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {
    subsystems_ = SDL_INIT_GAMECONTROLLER;
  } else {
    LogInfo(std::string("game controllers are unavailable: ") + SDL_GetError());
    return;
  }
  started_ = true;
  SDL_AddEventWatch(&WatchControllerDevices, &recheck_);
  FindController();
  lastPollMs_ = SDL_GetTicks64();
}

GamepadHaptics::~GamepadHaptics() {
  if (started_) SDL_DelEventWatch(&WatchControllerDevices, &recheck_);
  // After the host's SDL_Quit the controller is already gone with the subsystem.
  if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) return;
  CloseController();
  if (subsystems_ != 0) SDL_QuitSubSystem(subsystems_);
}

void GamepadHaptics::FindController() {
  if (!started_ || released_ || controller_) return;
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    if (!SDL_IsGameController(i)) continue;
    SDL_GameController* controller = SDL_GameControllerOpen(i);
    if (!controller) continue;
    if (SDL_GameControllerHasRumble(controller)) {
      controller_ = controller;
      const char* name = SDL_GameControllerName(controller);
      LogInfo(std::string("haptics rumble on \"") + (name ? name : "game controller") + "\"");
      return;
    }
    SDL_GameControllerClose(controller);
  }
}

void GamepadHaptics::CloseController() {
  sequencer_.Clear();
  if (!controller_) return;
  if (SDL_GameControllerGetAttached(controller_)) SDL_GameControllerRumble(controller_, 0, 0, 0);
  SDL_GameControllerClose(controller_);
  controller_ = nullptr;
}

void GamepadHaptics::Send(const RumbleStep& step) {
  if (!controller_) return;
  SDL_GameControllerRumble(controller_, RumbleMotorLevel(step.low), RumbleMotorLevel(step.high),
                           static_cast<Uint32>(std::max(step.milliseconds, 0)));
}

void GamepadHaptics::Start(RumblePattern pattern) {
  if (!controller_) return;
  const std::uint64_t now = SDL_GetTicks64();
  sequencer_.Start(std::move(pattern), now);
  if (auto step = sequencer_.Advance(now)) Send(*step);
}

void GamepadHaptics::PlayPreset(HapticPreset preset) {
  Start(RumblePattern::ForPreset(preset));
}

void GamepadHaptics::PlayEmphasis(float intensity, float sharpness) {
  Start(RumblePattern::ForEmphasis(intensity, sharpness));
}

void GamepadHaptics::Release() {
  CloseController();
  released_ = true;
}

void GamepadHaptics::Initialize() {
  released_ = false;
  FindController();
}

void GamepadHaptics::Update() {
  if (!started_) return;
  const std::uint64_t now = SDL_GetTicks64();
  if (recheck_.exchange(false) || now - lastPollMs_ >= kPollInterval) {
    lastPollMs_ = now;
    if (controller_ && !SDL_GameControllerGetAttached(controller_)) {
      LogInfo("the rumbling game controller went away");
      CloseController();
    }
    FindController();
  }
  if (controller_) {
    if (auto step = sequencer_.Advance(now)) Send(*step);
  }
}

bool InstallGamepadHaptics() {
  auto output = std::make_unique<GamepadHaptics>();
  const bool connected = output->connected();
  Haptics::SetOutput(std::move(output));
  return connected;
}

}  // namespace platform::sdl
