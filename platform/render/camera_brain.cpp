// CameraBrain: live-camera choice, follow damping and the pose blend, written into the main
// camera once a frame after every tick.
#include "platform/render/camera_brain.h"

#include <algorithm>
#include <cmath>

#include "platform/core/world.h"
#include "platform/motion/ease.h"
#include "platform/motion/motion_preference.h"
#include "platform/render/camera.h"

namespace platform {

namespace {

// The virtual cameras of a world that have woken, in waking order.
struct VirtualCameras : WorldService {
  std::vector<VirtualCamera*> cameras;
};

}  // namespace

void VirtualCamera::Awake() {
  world().Get<VirtualCameras>().cameras.push_back(this);
}

void VirtualCamera::OnDestroy() {
  auto& cameras = world().Get<VirtualCameras>().cameras;
  cameras.erase(std::remove(cameras.begin(), cameras.end(), this), cameras.end());
}

VirtualCamera* CameraBrain::PickLive() {
  VirtualCamera* best = nullptr;
  for (VirtualCamera* candidate : world().Get<VirtualCameras>().cameras) {
    if (!candidate->isActiveAndEnabled()) continue;
    if (!best || candidate->priority > best->priority) best = candidate;
  }
  return best;
}

CameraBrain::Pose CameraBrain::PoseOf(const VirtualCamera& virtualCamera, const glm::vec3& target) {
  Pose pose;
  pose.fieldOfView = virtualCamera.fieldOfView;
  if (virtualCamera.follow) {
    pose.position = target + virtualCamera.followOffset;
    const glm::vec3 look = target - pose.position;
    pose.rotation = glm::length(look) > 1e-5f ? LookRotation(look) : glm::quat(1, 0, 0, 0);
  } else {
    pose.position = virtualCamera.transform().position();
    pose.rotation = virtualCamera.transform().rotation();
  }
  return pose;
}

void CameraBrain::LateUpdate() {
  Camera* camera = gameObject().GetComponent<Camera>();
  VirtualCamera* next = PickLive();
  if (!camera || !next) return;
  const float dt = world().time().deltaTime;
  Transform& self = transform();

  const bool changed = next != live_.get();
  if (changed) {
    if (live_ && !cutNext_) {
      // Blend from wherever the camera is now, even from the middle of another blend.
      from_ = {self.position(), self.rotation(), camera->fieldOfView};
      blending_ = true;
      blendElapsed_ = 0.0f;
    }
    if (cutNext_) blending_ = false;
    cutNext_ = false;
    live_ = next;
    if (next->follow) target_ = next->follow->transform().position();
  }

  if (next->follow) {
    const glm::vec3 goal = next->follow->transform().position();
    const float keep = followDamping > 0.0f ? std::exp(-dt / followDamping) : 0.0f;
    target_ = goal + (target_ - goal) * keep;
  }
  Pose pose = PoseOf(*next, target_);

  if (blending_) {
    // A move between views only shows where the view goes: it is quicker for a player who
    // asked for less motion.
    blendElapsed_ += dt * MotionPreference::DecorativeSpeed();
    const float t = blendSeconds > 0.0f ? blendElapsed_ / blendSeconds : 1.0f;
    if (t >= 1.0f) {
      blending_ = false;
    } else {
      const float eased = EaseValue(Ease::InOutCubic, t);
      pose.position = glm::mix(from_.position, pose.position, eased);
      pose.rotation = glm::slerp(from_.rotation, pose.rotation, eased);
      pose.fieldOfView = from_.fieldOfView + (pose.fieldOfView - from_.fieldOfView) * eased;
    }
  }
  self.SetPositionAndRotation(pose.position, pose.rotation);
  if (!camera->hasProjectionOverride()) camera->fieldOfView = pose.fieldOfView;
}

}  // namespace platform
