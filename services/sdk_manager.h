// SDKManager: prepares the platform when the game starts (frame rate, render resolution) and
// starts the social SDK.
#pragma once

#include <functional>
#include <optional>

#include <glm/vec2.hpp>

#include "platform/core/object.h"
#include "platform/core/routine.h"

/// Created with the first scene and long-lived; the first one claims `instance`, a later one
/// destroys its object.
class SDKManager : public platform::Behaviour {
 public:
  /// A render resolution with its window mode.
  struct ScreenResolution {
    int width = 0;
    int height = 0;
    bool fullScreen = false;
    int refreshRate = 0;  ///< Hz
  };

  static constexpr int kTargetFrameRate = 60;
  static constexpr int kRenderWidth = 720;  ///< pixels; the height keeps the display's shape

  static platform::Ref<SDKManager> instance;

  /// The display in device pixels (width, height). The scene sets it from the platform's
  /// display; a portrait phone until then.
  glm::vec2 displayPixels{1080.0f, 1920.0f};
  /// The resolution asked for on the first tick; empty before it.
  std::optional<ScreenResolution> requestedResolution;
  /// Applies a resolution to the window; set by the window backend, empty when headless.
  std::function<void(const ScreenResolution&)> applyResolution;

  /// Claims the instance, survives scene loads, asks for 60 frames per second and starts the
  /// social SDK (or reports an activation to it when it is already initialised).
  void Awake() override;
  /// Asks for 720 pixels across and the display's shape, full screen, at 60 Hz.
  void Start() override;
  void OnDestroy() override;

  /// The resolution for a display: 720 wide, floor(height / width * 720) high.
  static ScreenResolution ResolutionFor(glm::vec2 display);

 private:
  bool duplicate_ = false;
};
