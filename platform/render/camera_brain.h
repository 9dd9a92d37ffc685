// CameraBrain: drives the main camera from the live virtual camera, with damped following and
// an eased blend whenever the live camera changes.
#pragma once

#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/object.h"
#include "platform/render/render.h"

namespace platform {

class Camera;

/// Sits on the main camera's object. Each late tick it picks the live virtual camera (active
/// and enabled, highest priority; the first woken wins a tie) and poses the camera as that
/// virtual camera says:
///  - without `follow`: the virtual camera object's world position and rotation;
///  - with `follow`: a damped copy of the target's position plus `followOffset`, looking at the
///    damped target (the camera trails a running character smoothly, without turning).
/// When the live camera changes, the pose blends from where the camera was to the new live
/// pose over blendSeconds (half of it while motion is reduced, MotionPreference) with an ease
/// in-out; the field of view blends with it. The lens is
/// left alone while the camera has a projection override (a projection blend owns it then).
class CameraBrain : public Component {
 public:
  /// Seconds of the blend between two live cameras.
  float blendSeconds = VirtualCamera::kDefaultBlendSeconds;
  /// Time constant of the follow damping, seconds: the gap to a moving target shrinks by
  /// about 63 % per constant. 0 follows rigidly.
  float followDamping = 0.18f;

  void LateUpdate() override;

  /// The virtual camera in charge now (null when none is live).
  VirtualCamera* live() const { return live_.get(); }
  /// The highest-priority live virtual camera in the world, from the world's list of virtual
  /// cameras: a new one counts from its waking, a destroyed one no more.
  VirtualCamera* PickLive();
  bool blending() const { return blending_; }
  /// The next change of live camera takes its pose at once, without a blend (a view that would
  /// look wrong half-way, such as leaving an orthographic overview).
  void CutToNext() { cutNext_ = true; }

  struct Pose {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    float fieldOfView = 60.0f;
  };
  /// Where `virtualCamera` puts the camera with the follow target at `target`.
  static Pose PoseOf(const VirtualCamera& virtualCamera, const glm::vec3& target);

 private:
  Ref<VirtualCamera> live_;
  glm::vec3 target_{0.0f};  // damped follow target of the live camera
  Pose from_;               // the camera's pose when the blend began
  float blendElapsed_ = 0.0f;
  bool blending_ = false;
  bool cutNext_ = false;
};

}  // namespace platform
