// FloorReplay: plays a finished level's floor filling in again, cell by cell in a given order,
// by the floor layer's laid-paper flag alone: the cells, the stored progress and the level's
// state are never touched, and the floor is put back as it was when the replay ends.
#pragma once

#include <vector>

#include "platform/core/object.h"
#include "platform/render/render.h"

class FloorReplay : public platform::Behaviour {
 public:
  /// The floor to replay on (the level picture's CellFloor).
  platform::Ref<platform::CellFloor> floor;

  /// Hides the paper of every cell in `order` (pixel ids, rows from the bottom) and lays it
  /// again in that order over `seconds` (real time). A replay already running is ended first.
  void Play(std::vector<int> order, float seconds);
  /// Ends the replay at once: the floor shows exactly what it showed before Play.
  void Stop();
  bool playing() const { return playing_; }
  /// Every cell of the order is laid again (the replay still runs until Stop).
  bool done() const { return playing_ && shown_ >= order_.size(); }
  /// Seconds since Play, real time.
  float elapsed() const { return elapsed_; }

  void Update() override;
  void OnDisable() override { Stop(); }

 private:
  std::vector<int> order_;                         ///< ids on the floor, each once
  std::vector<platform::CellFloor::Cell> before_;  ///< the cells of order_ as they were
  size_t shown_ = 0;
  float seconds_ = 0.0f;
  float elapsed_ = 0.0f;
  bool playing_ = false;
};
