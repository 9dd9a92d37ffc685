// StackSway: the carried stack of sheets as a tower on the character's back: it leans back with
// the run, rocks a little with the steps, and squashes when a sheet lands on it.
#pragma once

#include <cstddef>

#include <glm/glm.hpp>

#include "platform/core/object.h"

class Backpack;

namespace app {

/// Sits on the backpack's object (a child of the turning figure); its local rotation and scale
/// are this component's.
class StackSway : public platform::Component {
 public:
  platform::Ref<::Backpack> backpack;  ///< whose sheets are counted for the squash
  float leanPerSpeed = 1.6f;           ///< degrees of lean back per unit of speed
  float maxLean = 11.0f;               ///< degrees
  float stiffness = 90.0f;             ///< of the spring toward the lean, per second squared
  float damping = 11.0f;               ///< per second
  float rockDegrees = 2.2f;            ///< side to side at full run
  float stepsPerSecond = 3.2f;
  float squash = 0.12f;                ///< of the height, when a sheet lands
  /// The stack's size over its resting one (a powerup swells the backpack for a while).
  float swell = 1.0f;

  /// The local scale it rests at, unswollen (known once started).
  glm::vec3 restScale() const { return restScale_; }
  bool started() const { return started_; }

  void Start() override;
  void LateUpdate() override;

 private:
  glm::vec3 lastPosition_{0.0f};
  glm::vec3 restScale_{1.0f};
  float lean_ = 0.0f;
  float leanSpeed_ = 0.0f;
  float stepPhase_ = 0.0f;
  std::size_t sheets_ = 0;
  bool started_ = false;
};

}  // namespace app
