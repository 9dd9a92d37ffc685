// FigureAnimation: a procedural run cycle in seconds, blended with idle breathing.
#include "app/look/figure_animation.h"

#include <algorithm>
#include <cmath>

#include "platform/core/world.h"

namespace app {
namespace {

constexpr float kFigureTau = 6.28318530718f;

void SwingAboutX(const platform::Ref<platform::GameObject>& part, float degrees) {
  if (part) part->transform().SetLocalEulerAngles({degrees, 0.0f, 0.0f});
}

}  // namespace

FigureAnimation::Pose FigureAnimation::PoseAt(float stride, float run, float breath) const {
  Pose pose;
  const float swing = std::sin(stride);
  // Euler x turns +z down toward -y, so a leg swung forward (its foot toward +z) is a negative
  // angle about x.
  pose.leftLeg = -swing * legSwing * run;
  pose.rightLeg = swing * legSwing * run;
  pose.leftArm = swing * armSwing * run;
  pose.rightArm = -swing * armSwing * run;
  pose.bob = std::abs(std::sin(stride)) * bobHeight * run;
  pose.lean = lean * run;
  pose.breath = 1.0f + std::sin(breath) * breathScale * (1.0f - run);
  return pose;
}

void FigureAnimation::Start() {
  if (Rig) rigRestY_ = Rig->transform().localPosition().y;
}

void FigureAnimation::Update() {
  const float dt = world().time().deltaTime;
  const bool running = Animator && Animator->GetBool("Run");
  const float toward = running ? 1.0f : 0.0f;
  run_ += (toward - run_) * std::min(1.0f, dt * blendRate);
  // The stride only advances while running, so legs come to rest where they were.
  stride_ = std::fmod(stride_ + dt * kFigureTau * strideHz * run_, kFigureTau);
  breath_ = std::fmod(breath_ + dt * kFigureTau * breathHz, kFigureTau);
  // Fading out of a run, the swing eases back to standing.
  const Pose pose = PoseAt(stride_, run_, breath_);
  SwingAboutX(LeftLeg, pose.leftLeg);
  SwingAboutX(RightLeg, pose.rightLeg);
  SwingAboutX(LeftArm, pose.leftArm);
  SwingAboutX(RightArm, pose.rightArm);
  if (Rig) {
    platform::Transform& rig = Rig->transform();
    const glm::vec3 at = rig.localPosition();
    rig.SetLocalPosition({at.x, rigRestY_ + pose.bob, at.z});
    rig.SetLocalEulerAngles({pose.lean, 0.0f, 0.0f});
    rig.SetLocalScale({1.0f, pose.breath, 1.0f});
  }
}

}  // namespace app
