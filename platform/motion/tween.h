// platform/motion: tweens of transforms, floats and colours, and the easing curves they follow.
// Uses core.

// Tweens: animated changes of transforms, floats and colours over seconds, advanced once per
// frame by the World's TweenManager, with their creators (DoMove, DoScale, DoFloat, ...).
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/core/world.h"
#include "platform/motion/ease.h"

namespace platform {

class World;

/// How a tween with several loops plays its later loops.
enum class LoopType {
  Restart,  ///< every loop plays start → end, jumping back to the start in between
  Yoyo,     ///< loops alternate start → end and end → start (2 loops go there and back)
};

/// What a tween belongs to: the object whose destruction ends the tween silently, and through
/// which the World (and its TweenManager) is found. Built implicitly from a Transform (its
/// GameObject), a GameObject or a Component, so `DoFloat(*this, ...)` works in a component.
class TweenTarget {
 public:
  TweenTarget(GameObject& object);
  TweenTarget(Component& component);
  TweenTarget(Transform& transform);

  World& world() const { return *world_; }
  const Ref<Object>& ref() const { return ref_; }
  /// Identity used by Kill(target); null once the object is destroyed.
  const Object* object() const { return ref_.get(); }

 private:
  World* world_;
  Ref<Object> ref_;
};

namespace detail {
struct TweenState;
}

/// A small copyable handle to one running tween; copies share the tween. A default-made
/// handle refers to nothing: it reads as inactive and its setters do nothing.
///
/// Life of a tween: created → (delay) → started: start values are read from the target, OnStart
/// runs → one step per frame: value applied, OnUpdate runs → after the last loop the end value
/// is applied exactly, OnComplete runs and the tween is no longer active. A tween whose target
/// was destroyed stops at its next step without applying anything or calling back.
///
/// Timing: a tween takes its first step at the next TweenManager::Advance, i.e. in the same
/// frame when created before the frame's tween stage (from Update, physics or a routine resumed
/// after Update), otherwise in the next frame. Each step advances it by the frame's deltaTime
/// (unscaledDeltaTime with SetUnscaled), the first step included. Time left over past the delay
/// or a loop's end carries into what follows. A duration of 0 lands on the end value at the
/// first step after the delay.
///
/// The setters return the handle so they chain: `DoMove(t, p, 1).SetEase(Ease::Linear)`. They
/// may be called at any time; delay, relative and From only matter before the tween starts.
class Tween {
 public:
  Tween() = default;

  /// Seconds of one loop (not counting the delay).
  Tween SetDuration(float seconds);
  /// Default Ease::OutQuad.
  Tween SetEase(Ease ease);
  /// Seconds to wait before starting; start values are read when the delay has passed.
  Tween SetDelay(float seconds);
  /// Number of loops (1 by default; -1 loops until killed). With LoopType::Yoyo an even count
  /// ends back on the start value.
  Tween SetLoops(int loops, LoopType type = LoopType::Restart);
  /// The tween's `to` becomes an offset from the start value (for rotations, a rotation applied
  /// after the start rotation). Ignored by punch, blendable and path tweens.
  Tween SetRelative(bool relative = true);
  /// Plays backwards: from the `to` value (relative if set) to the value found at the start.
  /// Ignored by punch, blendable and path tweens.
  Tween From();
  /// Runs on real time, unaffected by the time scale (keeps moving while the game is paused).
  Tween SetUnscaled(bool unscaled = true);
  /// Marks a tween that only decorates (a pop, a fade, a pulse): while the player asks for less
  /// motion (MotionPreference) it plays faster, delay included. Never for a tween whose timing
  /// the game's rules wait on.
  Tween SetDecorative(bool decorative = true);

  /// Called once, when the delay has passed and the start values have been read.
  Tween OnStart(std::function<void()> callback);
  /// Called after every step that changed the value, the last one included.
  Tween OnUpdate(std::function<void()> callback);
  /// Called once, after the last loop ends (or by Kill(true)); never for infinite loops that are
  /// killed without completing, nor when the target dies. A new callback replaces the old one,
  /// as with the other callbacks.
  Tween OnComplete(std::function<void()> callback);

  /// Stops the tween. With `complete` it first jumps to the end of the last loop (of the current
  /// loop for infinite loops) and calls OnComplete. Killing an inactive tween does nothing.
  void Kill(bool complete = false);

  /// True from creation until it completes, is killed or its target dies.
  bool IsActive() const;
  /// True once it has played all its loops (or was killed with complete = true).
  bool IsComplete() const;
  /// True once the delay has passed and it has started.
  bool IsPlaying() const;
  /// Loops finished so far.
  int CompletedLoops() const;
  float Duration() const;
  /// False for a default-made handle.
  bool IsValid() const { return state_ != nullptr; }

 private:
  friend class TweenManager;
  explicit Tween(std::shared_ptr<detail::TweenState> state) : state_(std::move(state)) {}

  std::shared_ptr<detail::TweenState> state_;
};

/// Every live tween of one World (World::Get<TweenManager>()). Advance is the frame's tween
/// stage, after the routines resumed after Update and before LateUpdate.
class TweenManager : public WorldService {
 public:
  explicit TweenManager(World& world);
  ~TweenManager();
  TweenManager(const TweenManager&) = delete;
  TweenManager& operator=(const TweenManager&) = delete;

  /// Advances every live tween by this frame's time. Tweens created while it runs (from their
  /// callbacks) take their first step at the next Advance.
  void Advance();

  /// Kills every tween of `target` (see Tween::Kill); returns how many were active.
  int Kill(TweenTarget target, bool complete = false);
  /// Kills every tween without callbacks.
  void KillAll();
  /// Tweens created and not yet finished or killed.
  int ActiveCount() const;
  /// True when `target` has an active tween.
  bool IsTweening(TweenTarget target) const;

  /// Adds a tween made by one of the creators below; they call it for you.
  Tween Add(std::shared_ptr<detail::TweenState> state);

 private:
  World& world_;
  std::vector<std::shared_ptr<detail::TweenState>> tweens_;
};

// Creators. Each starts a tween on the target's World at once (first step as described above)
// with the default options: ease OutQuad, no delay, one loop, scaled time. Durations in seconds.

/// World position to `to`.
Tween DoMove(Transform& target, glm::vec3 to, float duration);
/// Local position to `to`.
Tween DoLocalMove(Transform& target, glm::vec3 to, float duration);
/// World rotation to `to`, the shortest way round.
Tween DoRotate(Transform& target, glm::quat to, float duration);
/// World rotation to Euler angles in degrees (applied z, x, y), the shortest way round.
Tween DoRotate(Transform& target, glm::vec3 eulerDegrees, float duration);
/// Local rotation to `to`, the shortest way round.
Tween DoLocalRotate(Transform& target, glm::quat to, float duration);
/// Local rotation to Euler angles in degrees (applied z, x, y), the shortest way round.
Tween DoLocalRotate(Transform& target, glm::vec3 eulerDegrees, float duration);
/// Local scale to `to`.
Tween DoScale(Transform& target, glm::vec3 to, float duration);
/// Local scale to (to, to, to).
Tween DoScale(Transform& target, float to, float duration);
/// Shakes the local scale around its start value by up to `punch` and returns exactly to it.
/// `vibrato` is swings per second (at least one swing: 10 over 0.2 s gives out and back once);
/// `elasticity` in [0, 1] scales the swings below the start value (0: never below the start).
/// The amplitude fades linearly to zero over the (eased) duration.
Tween DoPunchScale(Transform& target, glm::vec3 punch, float duration, int vibrato = 10,
                   float elasticity = 1.0f);
/// Adds `by` to the local scale over the duration, one frame's change at a time, so several of
/// these (and other changes of the scale) add up on one target.
Tween DoBlendableScaleBy(Transform& target, glm::vec3 by, float duration);
/// Local position along a Catmull-Rom curve from the position at the start through `points`
/// (local space, full 3D), at even speed along the curve, ending exactly on the last point.
/// `resolution` is the samples per segment used to measure the curve (10 is usual). Points that
/// repeat the one before them (such as a first point equal to the current position) are skipped.
Tween DoLocalPath(Transform& target, std::initializer_list<glm::vec3> points, float duration,
                  int resolution = 10);
Tween DoLocalPath(Transform& target, const std::vector<glm::vec3>& points, float duration,
                  int resolution = 10);
/// A float from getter() at the start to `to`, handed to setter on every step.
Tween DoFloat(TweenTarget target, std::function<float()> getter, std::function<void(float)> setter,
              float to, float duration);
/// A float from `from` to `to`, handed to setter on every step (the first step included).
Tween DoFloatFromTo(TweenTarget target, float from, float to, std::function<void(float)> setter,
                    float duration);
/// An RGBA colour (channels 0..1) from getter() at the start to `to`, channel by channel.
Tween DoColor(TweenTarget target, std::function<glm::vec4()> getter,
              std::function<void(glm::vec4)> setter, glm::vec4 to, float duration);

/// Awaitable in a routine: resumes once the tween is no longer active (completed, killed or its
/// target destroyed). Checked with the routine's other conditions after Update, so a tween that
/// completes in a frame's tween stage resumes its waiter in the next frame.
inline auto WaitForTween(Tween tween) {
  return WaitUntil([tween] { return !tween.IsActive(); });
}

}  // namespace platform
