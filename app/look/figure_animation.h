// FigureAnimation: the character's run cycle (legs and arms swing, the body bobs and leans) and
// its idle breathing, driven by the Animator's "Run" bool.
#pragma once

#include "platform/core/object.h"
#include "platform/render/animator.h"

namespace app {

class FigureAnimation : public platform::Component {
 public:
  platform::Ref<platform::Animator> Animator;   ///< "Run" switches between idle and running
  platform::Ref<platform::GameObject> Rig;      ///< the upper body: bobs, leans and breathes
  platform::Ref<platform::GameObject> LeftArm;  ///< shoulders: swing about x
  platform::Ref<platform::GameObject> RightArm;
  platform::Ref<platform::GameObject> LeftLeg;  ///< hips: swing about x
  platform::Ref<platform::GameObject> RightLeg;

  float strideHz = 2.4f;       ///< full strides (left and right step) per second
  float legSwing = 38.0f;      ///< degrees forward and back at full run
  float armSwing = 45.0f;      ///< degrees, opposite to the leg of the same side
  float bobHeight = 0.07f;     ///< world units the body rises twice a stride
  float lean = 10.0f;          ///< degrees the body tips forward at full run
  float breathHz = 0.45f;      ///< idle breaths per second
  float breathScale = 0.025f;  ///< how much a breath swells the body
  float blendRate = 10.0f;     ///< how fast running fades in and out, per second

  /// The pose of the parts for a stride phase (radians), a run weight (0 idle .. 1 running) and
  /// a breathing phase (radians).
  struct Pose {
    float leftLeg = 0.0f;  ///< degrees about x; positive swings forward (+z)
    float rightLeg = 0.0f;
    float leftArm = 0.0f;
    float rightArm = 0.0f;
    float bob = 0.0f;     ///< rig height above its rest, world units
    float lean = 0.0f;    ///< degrees about x
    float breath = 1.0f;  ///< rig scale
  };
  Pose PoseAt(float stride, float run, float breath) const;

  void Start() override;
  void Update() override;
  float runWeight() const { return run_; }

 private:
  float stride_ = 0.0f;
  float breath_ = 0.0f;
  float run_ = 0.0f;
  float rigRestY_ = 0.0f;
};

}  // namespace app
