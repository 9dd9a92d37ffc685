// StackSway: a damped spring toward a lean set by the run's speed, a rock with the steps, and a
// punch of the scale when the stack grows.
#include "app/look/stack_sway.h"

#include <algorithm>
#include <cmath>

#include "platform/core/world.h"
#include "platform/motion/motion_preference.h"
#include "platform/motion/tween.h"
#include "player/backpack.h"

namespace app {

void StackSway::Start() {
  lastPosition_ = transform().position();
  restScale_ = transform().localScale();
  sheets_ = backpack ? backpack->PaperTiles.size() : 0;
  started_ = true;
}

void StackSway::LateUpdate() {
  if (!started_) return;
  const float dt = world().time().deltaTime;
  if (dt <= 0.0f) return;
  const glm::vec3 at = transform().position();
  glm::vec3 moved = at - lastPosition_;
  moved.y = 0.0f;
  lastPosition_ = at;
  const float speed = glm::length(moved) / dt;

  // The lean follows the run on a spring: it swings past a little and settles. A player who
  // asked for less motion sees the stack stand upright and still.
  const bool still = platform::MotionPreference::Reduced();
  const float target = still ? 0.0f : std::min(speed * leanPerSpeed, maxLean);
  leanSpeed_ += (stiffness * (target - lean_) - damping * leanSpeed_) * dt;
  lean_ += leanSpeed_ * dt;
  const float running = still ? 0.0f : std::min(speed / 6.0f, 1.0f);
  stepPhase_ = std::fmod(stepPhase_ + dt * stepsPerSecond * running, 1.0f);
  const float rock = std::sin(stepPhase_ * 6.2831853f) * rockDegrees * running;
  // The figure faces +z and the stack stands behind it: leaning back tips its top toward -z.
  transform().SetLocalEulerAngles({-lean_, 0.0f, rock});

  const std::size_t now = backpack ? backpack->PaperTiles.size() : 0;
  if (now > sheets_ && !still) {
    world().Get<platform::TweenManager>().Kill(transform());
    const glm::vec3 rest = restScale_ * swell;
    transform().SetLocalScale(rest);
    platform::DoPunchScale(transform(), rest * glm::vec3(0.5f * squash, -squash, 0.5f * squash),
                           0.22f, 4, 0.6f);
  }
  sheets_ = now;
}

}  // namespace app
