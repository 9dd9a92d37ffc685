// The loading screen: the first scene of a run. Loads the map scene in the background behind an
// animated "loading" text, then fades away and stays hidden.
#pragma once

#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/ui/ui.h"

namespace platform {
class World;
}

namespace app {

inline constexpr const char* kLoadingScene = "LoadingScene";

class Loading : public platform::Behaviour {
 public:
  /// Seconds between two steps of the "loading" text (and before the first).
  static constexpr float kTextStep = 0.25f;
  /// Seconds the screen stays after the map scene activated, then the length of its fade.
  static constexpr float kHoldSeconds = 1.0f;
  static constexpr float kFadeSeconds = 1.0f;

  platform::Ref<platform::UIText> VersionText;
  platform::Ref<platform::UIText> loadingText;
  platform::Ref<platform::CanvasGroup> Canvas;  ///< the screen's opacity, faded out at the end

  /// Shows the version, survives the map scene's load, and starts the load and the text.
  void Awake() override;

 private:
  Routine LoadGameScene();
  Routine AnimateText();
};

/// Creates the loading screen: a full-screen canvas with the game's name over a small tile
/// mosaic, the "loading" text near the bottom and the version in a corner, with its Loading.
void BuildLoadingScene(platform::World& world);
/// Registers "LoadingScene".
void RegisterLoadingScene(platform::World& world);

}  // namespace app
