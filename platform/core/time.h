// Frame time: scaled and unscaled deltas, game time, time scale, frame count, frame-rate target.
#pragma once

namespace platform {

/// The clock of one World, advanced once at the start of every frame. Seconds throughout.
struct Time {
  float deltaTime = 0.0f;           ///< scaled seconds of this frame (0 while timeScale is 0)
  float unscaledDeltaTime = 0.0f;   ///< real seconds of this frame, clamped to maximumDeltaTime
  float timeScale = 1.0f;           ///< 1 is normal speed, 0 pauses the game clock
  double time = 0.0;                ///< scaled seconds since the world started
  double unscaledTime = 0.0;        ///< real seconds since the world started
  int frameCount = 0;               ///< frames begun so far; 1 during the first frame
  int targetFrameRate = 60;         ///< what a windowed run aims for; headless runs use fixedStep
  float maximumDeltaTime = 0.1f;    ///< a long stall counts as this much
  static constexpr float kFixedStep = 1.0f / 60.0f;  ///< step of headless runs

  /// Starts a new frame that lasted `realSeconds`.
  void Advance(float realSeconds) {
    if (realSeconds < 0.0f) realSeconds = 0.0f;
    if (realSeconds > maximumDeltaTime) realSeconds = maximumDeltaTime;
    unscaledDeltaTime = realSeconds;
    deltaTime = realSeconds * (timeScale > 0.0f ? timeScale : 0.0f);
    time += deltaTime;
    unscaledTime += unscaledDeltaTime;
    ++frameCount;
  }
};

}  // namespace platform
