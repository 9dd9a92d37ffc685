// The frame function's order (World::RunFrame) and the fixed-step driver of headless runs.
#pragma once

#include <functional>

#include "platform/core/world.h"

namespace platform {

/// Steps a World at a fixed 1/60 s, as tests, bots and tools run the game.
class FixedStepDriver {
 public:
  explicit FixedStepDriver(World& world, float step = Time::kFixedStep)
      : world_(world), step_(step) {}

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) world_.RunFrame(step_);
  }
  /// Runs frames of `step` until `done` holds or `maxSeconds` of steps have run; true if done.
  bool RunUntil(const std::function<bool()>& done, float maxSeconds) {
    const int limit = static_cast<int>(maxSeconds / step_ + 0.5f);
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      world_.RunFrame(step_);
    }
    return done();
  }
  /// Runs `seconds` worth of frames.
  void RunFor(float seconds) { Step(static_cast<int>(seconds / step_ + 0.5f)); }

 private:
  World& world_;
  float step_;
};

}  // namespace platform
