// FootStep: the step cadence of the run state and the two step sounds.
#include "stations/foot_step.h"

#include "platform/core/random.h"
#include "platform/core/world.h"
#include "platform/render/animator.h"

namespace {

void Step(platform::AudioSource* source, float basePitch,
          const std::shared_ptr<const platform::AudioClip>& clip) {
  if (!source) return;
  source->pitch = basePitch + platform::random::Range(-0.1f, 0.1f);
  source->PlayOneShot(clip);
}

}  // namespace

void FootStep::Start() {
  if (LeftSource) leftpitch = LeftSource->pitch;
  if (RightSOurce) rightpitch = RightSOurce->pitch;
  if (!RunAnimator) RunAnimator = gameObject().GetComponentInParent<platform::Animator>();
  sinceStep_ = StepInterval * 0.5f;
}

// Running starts with half an interval to go, so the first foot lands soon after the start.
void FootStep::Update() {
  if (!RunAnimator || !RunAnimator->GetBool("Run")) {
    sinceStep_ = StepInterval * 0.5f;
    leftNext_ = true;
    return;
  }
  sinceStep_ += world().time().deltaTime;
  if (StepInterval <= 0.0f || sinceStep_ < StepInterval) return;
  sinceStep_ -= StepInterval;
  if (sinceStep_ > StepInterval) sinceStep_ = 0.0f;  // one step per frame at most
  if (leftNext_) {
    LeftStep();
  } else {
    RightStep();
  }
  leftNext_ = !leftNext_;
}

void FootStep::LeftStep() {
  Step(LeftSource.get(), leftpitch, Left);
}

void FootStep::RightStep() {
  Step(RightSOurce.get(), rightpitch, Right);
}
