// FootStep: the character's footstep sounds, one per step of the run cycle, alternating feet,
// each at its source's own pitch with a small random variation.
#pragma once

#include <memory>

#include "platform/audio/audio.h"
#include "platform/core/method_table.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"

namespace platform {
class Animator;
}

/// The run cycle's steps come from the animator's "Run" state: while it is set, a step falls
/// every StepInterval seconds, left foot first. The two step operations are also public (and
/// callable by name) for an animation that sends its own events.
class FootStep : public platform::Behaviour {
 public:
  platform::Ref<platform::AudioSource> LeftSource;
  platform::Ref<platform::AudioSource> RightSOurce;
  std::shared_ptr<const platform::AudioClip> Left;
  std::shared_ptr<const platform::AudioClip> Right;

  /// The animator whose bool "Run" marks running; the one on this object or above when unset.
  platform::Ref<platform::Animator> RunAnimator;
  /// Seconds between two steps while running: half the run cycle. Usual values 0.25 to 0.35.
  float StepInterval = 0.3f;

  void Start() override;
  void Update() override;

  /// One footstep: the source's pitch becomes its pitch at start plus a random value in
  /// [-0.1, 0.1], then it plays its clip once.
  void LeftStep();
  void RightStep();

  TESSERA_METHODS(FootStep, TESSERA_METHOD(LeftStep), TESSERA_METHOD(RightStep))

 private:
  float leftpitch = 1.0f;
  float rightpitch = 1.0f;
  float sinceStep_ = 0.0f;
  bool leftNext_ = true;
};
