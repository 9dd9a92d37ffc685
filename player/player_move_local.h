// PlayerMoveLocal: a keyboard mover for trying scenes out on a desktop. Moves its own object
// from the "Horizontal" and "Vertical" axes relative to the main camera (or the world), turning
// it toward the move. Nothing in the game refers to it; the phone controls do not drive it.
#pragma once

#include <functional>

#include "platform/core/object.h"
#include "platform/core/routine.h"

class PlayerMoveLocal : public platform::Behaviour {
 public:
  float speed = 5.0f;  ///< world units per second for a full axis
  /// Forward is world +z instead of the direction from the main camera to this object.
  bool worldDirection = false;
  bool rotatePlayer = true;
  /// Seconds in which 99 % of a turn closes; under 0.0001 turns at once.
  float rotationDamping = 0.5f;
  std::function<void()> spaceAction;  ///< on the frame Space goes down, if set
  std::function<void()> enterAction;  ///< on the frame Return goes down, if set

  void Update() override;

 private:
  /// The horizontal forward direction, unit length, or zero when there is none.
  glm::vec3 Forward() const;
};
