// MapTutorial: after the player's first finished picture, a highlight over the next picture's
// block on the map until that picture is started; shown once per installation.
#pragma once

#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/ui/ui.h"

class PixelArtBlock;

class MapTutorial : public platform::Behaviour {
 public:
  static constexpr const char* kCompletedKey = "MapTutorialCompleted";

  platform::Ref<platform::UIImage> point;  ///< the highlight, over the target block
  int tutorialCompleted = 0;               ///< 1 once done; read from the store at creation

  void Awake() override;
  /// Follows `block` with the highlight until its level is loaded (then the tutorial is done
  /// for good). A routine of the map's.
  platform::Routine StartMapTutorial(platform::Ref<PixelArtBlock> block);
};
