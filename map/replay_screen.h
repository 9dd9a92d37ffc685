// ReplayScreen: the end-of-level screen's replay. Its Replay button plays the finished picture
// filling in again on the level's floor, in the order the cells were painted, in a few seconds,
// the camera over the whole picture; a tap or Done ends it (it also ends by itself a moment
// after the last cell) and the end screen comes back. Save keeps the replay as a GIF and a PNG
// strip (replay::Export). Nothing of the stored progress changes.
#pragma once

#include <vector>

#include "map/picture_replay.h"
#include "platform/core/geometry.h"
#include "platform/core/object.h"
#include "platform/ui/ui.h"

class FloorReplay;

class ReplayScreen : public platform::Behaviour {
 public:
  /// What of the end screen steps away while the replay plays (its card, its dim).
  std::vector<platform::Ref<platform::GameObject>> Hidden;
  platform::Ref<platform::GameObject> Bar;  ///< the replay's own controls: shown while replaying
  platform::Ref<platform::UIText> Status;   ///< what Save did
  platform::Ref<platform::UIButton> SaveButton;
  float seconds = replay::kDefaultSeconds;  ///< the replay's length, whatever the picture's size

  /// The Replay button: hides the card, frames the whole picture and plays it filling in.
  /// Nothing happens without a finished level on screen.
  void Replay();
  /// Ends the replay: the floor and the camera as they were, the card back.
  void EndReplay();
  /// Writes (or, in the browser, downloads) the replay's GIF and strip; Status says where.
  void Save();
  bool replaying() const { return replaying_; }

  void Update() override;
  void OnDisable() override { EndReplay(); }

 private:
  FloorReplay* Floor() const;
  std::vector<int> order_;
  platform::Bounds framedBounds_;  ///< the camera's box before the replay
  float framedMargin_ = 0.0f;
  bool replaying_ = false;
};
