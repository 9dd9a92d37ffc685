// Tweens: the shared tween state, the kinds of value they animate, the per-frame stepping of
// delays and loops, and the creators.
#include "platform/motion/tween.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>
#include <utility>

#include "platform/core/block_pool.h"
#include "platform/core/scratch_lists.h"
#include "platform/core/world.h"
#include "platform/motion/motion_preference.h"

namespace platform {
namespace detail {

// Slack when comparing accumulated frame times with a duration, so that 15 frames of 1/60 s
// finish a 0.25 s tween whatever the rounding of the sum.
constexpr double kTimeSlack = 1e-6;

/// Options, progress and callbacks of one tween; the kinds below add what they animate.
struct TweenState {
  virtual ~TweenState() = default;

  /// Reads the start values from the target; called once, when the delay has passed.
  virtual void Begin() = 0;
  /// Sets the value for eased progress `p` (0 at the start value, 1 at the end value exactly).
  virtual void Apply(float p) = 0;

  Ref<Object> target;
  bool hasTarget = false;

  float duration = 0.0f;
  float delay = 0.0f;
  Ease ease = Ease::OutQuad;
  int loops = 1;
  LoopType loopType = LoopType::Restart;
  bool relative = false;
  bool from = false;
  bool unscaled = false;
  bool decorative = false;

  std::function<void()> onStart;
  std::function<void()> onUpdate;
  std::function<void()> onComplete;

  double waited = 0.0;  // seconds of delay spent so far
  double played = 0.0;  // seconds since the start, across loops
  int completedLoops = 0;
  bool started = false;
  bool active = true;
  bool complete = false;

  bool TargetGone() const { return hasTarget && !target; }
  bool Infinite() const { return loops < 0; }
  int LoopCount() const { return loops < 1 ? 1 : loops; }
  // Where the given loop ends: yoyo loops of odd index run back to the start.
  float LoopEnd(int loopIndex) const {
    return loopType == LoopType::Yoyo && loopIndex % 2 == 1 ? 0.0f : 1.0f;
  }
};

namespace {

// Exact at both ends: a * 0 + b * 1 is b, unlike a + (b - a) * 1.
template <class T>
T Lerp(const T& a, const T& b, float p) {
  return a * (1.0f - p) + b * p;
}
glm::quat Interpolate(const glm::quat& a, const glm::quat& b, float p) {
  return glm::slerp(a, b, p);  // takes the shorter arc
}
template <class T>
T Interpolate(const T& a, const T& b, float p) {
  return Lerp(a, b, p);
}
glm::quat Offset(const glm::quat& start, const glm::quat& by) {
  return start * by;
}
template <class T>
T Offset(const T& start, const T& by) {
  return start + by;
}

/// A value from its start to `to`: the kinds below read and write it.
template <class T>
struct ValueTween : TweenState {
  T to{};
  T start{};
  T end{};

  /// Reads the start value into `start` (a start given beforehand stays: DoFloatFromTo).
  virtual void Read() = 0;
  virtual void Write(const T& value) = 0;

  void Begin() override {
    Read();
    end = relative ? Offset(start, to) : to;
    if (from) std::swap(start, end);
  }
  void Apply(float p) override {
    if (p == 0.0f)
      Write(start);
    else if (p == 1.0f)
      Write(end);
    else
      Write(Interpolate(start, end, p));
  }
};

/// Floats and colours, read and written through the caller's closures.
template <class T>
struct ClosureTween : ValueTween<T> {
  std::function<T()> get;  // null when the start value is given (DoFloatFromTo)
  std::function<void(T)> set;

  void Read() override {
    if (get) this->start = get();
  }
  void Write(const T& value) override { set(value); }
};

/// A property of a Transform (position, rotation, scale), through plain functions: nothing to
/// allocate besides the tween itself.
template <class T>
struct TransformTween : ValueTween<T> {
  Ref<GameObject> object;
  T (*get)(Transform&) = nullptr;
  void (*set)(Transform&, T) = nullptr;

  void Read() override { this->start = get(object->transform()); }
  void Write(const T& value) override { set(object->transform(), value); }
};

// A swing of the punch: `lobes` half-waves whose amplitude fades linearly to zero; the lobes
// below the start value are scaled by the elasticity.
float PunchWave(float p, int lobes, float elasticity) {
  if (p <= 0.0f || p >= 1.0f) return 0.0f;
  float wave = std::sin(3.14159265358979f * static_cast<float>(lobes) * p);
  if (wave < 0.0f) wave *= elasticity;
  return wave * (1.0f - p);
}

struct PunchScaleTween : TweenState {
  Ref<GameObject> object;
  glm::vec3 punch{0.0f};
  int lobes = 1;
  float elasticity = 1.0f;
  glm::vec3 start{1.0f};

  void Begin() override { start = object->transform().localScale(); }
  void Apply(float p) override {
    float wave = PunchWave(p, lobes, elasticity);
    object->transform().SetLocalScale(wave == 0.0f ? start : start + punch * wave);
  }
};

// Adds the change of its own progress to whatever the scale is now, so other tweens (and code)
// changing the same scale keep their share.
struct BlendableScaleTween : TweenState {
  Ref<GameObject> object;
  glm::vec3 by{0.0f};
  glm::vec3 applied{0.0f};

  void Begin() override { applied = glm::vec3(0.0f); }
  void Apply(float p) override {
    glm::vec3 value = p == 1.0f ? by : by * p;
    Transform& t = object->transform();
    t.SetLocalScale(t.localScale() + (value - applied));
    applied = value;
  }
};

// A Catmull-Rom point of the segment p1 → p2 with neighbours p0 and p3, at u in [0, 1].
glm::vec3 CatmullRom(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2,
                     const glm::vec3& p3, float u) {
  float u2 = u * u;
  float u3 = u2 * u;
  return 0.5f * ((2.0f * p1) + (p2 - p0) * u + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * u2 +
                 (3.0f * p1 - p0 - 3.0f * p2 + p3) * u3);
}

struct LocalPathTween : TweenState {
  // Paths of a few points (all the game's) are kept in the tween itself.
  static constexpr size_t kInlinePoints = 8;

  Ref<GameObject> object;
  int resolution = 10;
  // The waypoints as given, without the start; from Begin on, only those that move on from the
  // one before: the knots are then the start and these.
  std::array<glm::vec3, kInlinePoints> inlinePoints{};
  std::vector<glm::vec3> morePoints;  // used instead when there are more
  size_t pointCount = 0;
  glm::vec3 start{0.0f};
  float totalLength = 0.0f;
  // Where the last walk along the samples stopped: the sample, the length up to it and its point.
  struct Walk {
    int index = 0;
    float before = 0.0f;
    glm::vec3 previous{0.0f};
  };
  mutable Walk walk;

  void SetPoints(const glm::vec3* points, size_t count) {
    if (count > kInlinePoints)
      morePoints.assign(points, points + count);
    else
      std::copy(points, points + count, inlinePoints.begin());
    pointCount = count;
  }
  glm::vec3* Points() { return morePoints.empty() ? inlinePoints.data() : morePoints.data(); }
  const glm::vec3* Points() const {
    return morePoints.empty() ? inlinePoints.data() : morePoints.data();
  }
  int KnotCount() const { return static_cast<int>(pointCount) + 1; }
  glm::vec3 KnotAt(int i) const { return i == 0 ? start : Points()[i - 1]; }
  glm::vec3 Knot(int i) const {
    // The ends get mirrored neighbours so the curve leaves and arrives along its chords.
    int last = KnotCount() - 1;
    if (i < 0) return 2.0f * KnotAt(0) - KnotAt(1);
    if (i > last) return 2.0f * KnotAt(last) - KnotAt(last - 1);
    return KnotAt(i);
  }
  glm::vec3 Point(int segment, float u) const {
    return CatmullRom(Knot(segment - 1), Knot(segment), Knot(segment + 1), Knot(segment + 2), u);
  }
  int Segments() const { return KnotCount() - 1; }
  int Samples() const { return Segments() * resolution + 1; }
  // The curve's sample after sample `index` (sample 0 is the start): the k-th of a segment's
  // `resolution` samples is its point at u = k / resolution, the last one its end.
  glm::vec3 SampleAfter(int index) const {
    const int k = index % resolution + 1;
    return Point(index / resolution, static_cast<float>(k) / static_cast<float>(resolution));
  }

  void Begin() override {
    start = object->transform().localPosition();
    glm::vec3* points = Points();
    size_t kept = 0;
    for (size_t i = 0; i < pointCount; ++i) {
      const glm::vec3 previous = kept == 0 ? start : points[kept - 1];
      if (glm::distance(points[i], previous) > 1e-6f) points[kept++] = points[i];
    }
    pointCount = kept;
    walk = Walk{0, 0.0f, start};
    totalLength = 0.0f;
    glm::vec3 previous = start;
    for (int i = 0; i + 1 < Samples(); ++i) {
      const glm::vec3 point = SampleAfter(i);
      totalLength += glm::distance(previous, point);
      previous = point;
    }
  }
  // The curve point at a fraction of its length: the samples are walked to the span that holds
  // it, then the curve parameter is found within the span. The walk goes on from where the last
  // one stopped while the fraction grows (as it does frame after frame), so a frame adds only
  // the samples passed since; the sums are the same as from the start, and so is the point.
  glm::vec3 AtFraction(float p) const {
    const float distance = p * totalLength;
    const int last = Samples() - 1;
    if (distance < walk.before) walk = Walk{0, 0.0f, start};
    int index = walk.index;
    float before = walk.before;  // length up to sample `index`
    float after = 0.0f;          // and up to the one after it
    glm::vec3 previous = walk.previous;
    for (; index < last; ++index) {
      const glm::vec3 point = SampleAfter(index);
      after = before + glm::distance(previous, point);
      if (after > distance || index + 1 == last) break;
      before = after;
      previous = point;
    }
    walk = Walk{index, before, previous};
    const float span = after - before;
    const float within = span > 0.0f ? (distance - before) / span : 0.0f;
    const int segment = index / resolution;
    const float u =
        (static_cast<float>(index % resolution) + within) / static_cast<float>(resolution);
    return Point(segment, u);
  }
  void Apply(float p) override {
    Transform& t = object->transform();
    if (Segments() < 1 || p <= 0.0f)
      t.SetLocalPosition(start);
    else if (p >= 1.0f)
      t.SetLocalPosition(KnotAt(KnotCount() - 1));
    else
      t.SetLocalPosition(AtFraction(p));
  }
};

// Euler degrees applied z, then x, then y, as Transform does.
glm::quat QuatFromEuler(const glm::vec3& degrees) {
  glm::vec3 r = glm::radians(degrees);
  return glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
         glm::angleAxis(r.z, glm::vec3(0, 0, 1));
}

// Tweens come from the block pool: the game starts and ends several every second.
template <class State>
std::shared_ptr<State> MakeState() {
  return std::allocate_shared<State>(block_pool::Allocator<State>());
}

template <class T>
std::shared_ptr<ClosureTween<T>> MakeValue(const TweenTarget& target, float duration) {
  auto state = MakeState<ClosureTween<T>>();
  state->target = target.ref();
  state->hasTarget = true;
  state->duration = duration;
  return state;
}

template <class State>
std::shared_ptr<State> MakeOnTransform(Transform& transform, float duration) {
  auto state = MakeState<State>();
  state->object = Ref<GameObject>(transform.gameObject());
  state->target = state->object;
  state->hasTarget = true;
  state->duration = duration;
  return state;
}

Tween AddTo(Transform& transform, std::shared_ptr<TweenState> state) {
  return transform.gameObject().world().Get<TweenManager>().Add(std::move(state));
}

// A tween of one Transform property through a getter/setter pair on the live object.
template <class T>
Tween TransformValue(Transform& transform, T to, float duration,
                     std::type_identity_t<T> (*get)(Transform&),
                     void (*set)(Transform&, std::type_identity_t<T>)) {
  auto state = MakeOnTransform<TransformTween<T>>(transform, duration);
  state->get = get;
  state->set = set;
  state->to = to;
  return AddTo(transform, std::move(state));
}

// Moves the tween to `played` seconds after its start: applies the value, calls back, and
// finishes it after the last loop.
void StepTo(TweenState& s) {
  bool finished = !s.Infinite() && s.played + kTimeSlack >= double(s.duration) * s.LoopCount();
  if (finished) {
    s.Apply(s.LoopEnd(s.LoopCount() - 1));
    s.completedLoops = s.LoopCount();
  } else if (s.duration <= 0.0f) {
    s.Apply(1.0f);  // an endless loop of no length sits on its end value
  } else {
    int loop = static_cast<int>(std::floor(s.played / s.duration));
    double t = (s.played - double(loop) * s.duration) / s.duration;
    if (s.LoopEnd(loop) == 0.0f) t = 1.0 - t;
    s.completedLoops = loop;
    s.Apply(EaseValue(s.ease, static_cast<float>(t)));
  }
  if (s.onUpdate) s.onUpdate();
  if (!finished || !s.active) return;
  s.active = false;
  s.complete = true;
  if (s.onComplete) s.onComplete();
}

// One frame of `dt` seconds: delay first, then the start, then the value.
void Step(TweenState& s, double dt) {
  if (!s.active) return;
  if (s.TargetGone()) {
    s.active = false;
    return;
  }
  if (!s.started) {
    s.waited += dt;
    if (s.waited + kTimeSlack < s.delay) return;
    dt = std::max(0.0, s.waited - s.delay);
    s.started = true;
    s.Begin();
    if (s.onStart) s.onStart();
    if (!s.active || s.TargetGone()) return;
  }
  s.played += dt;
  StepTo(s);
}

void Finish(TweenState& s, bool complete) {
  if (!s.active) return;
  s.active = false;
  if (!complete || s.TargetGone()) return;
  if (!s.started) {
    s.started = true;
    s.Begin();
  }
  int lastLoop = s.Infinite() ? (s.duration > 0.0f ? int(std::floor(s.played / s.duration)) : 0)
                              : s.LoopCount() - 1;
  s.Apply(s.LoopEnd(lastLoop));
  s.completedLoops = lastLoop + 1;
  s.complete = true;
  if (s.onComplete) s.onComplete();
}

}  // namespace
}  // namespace detail

// ---- TweenTarget

TweenTarget::TweenTarget(GameObject& object) : world_(&object.world()), ref_(&object) {}
TweenTarget::TweenTarget(Component& component) : world_(&component.world()), ref_(&component) {}
TweenTarget::TweenTarget(Transform& transform) : TweenTarget(transform.gameObject()) {}

// ---- Tween handle

Tween Tween::SetDuration(float seconds) {
  if (state_) state_->duration = std::max(0.0f, seconds);
  return *this;
}
Tween Tween::SetEase(Ease ease) {
  if (state_) state_->ease = ease;
  return *this;
}
Tween Tween::SetDelay(float seconds) {
  if (state_) state_->delay = std::max(0.0f, seconds);
  return *this;
}
Tween Tween::SetLoops(int loops, LoopType type) {
  if (state_) {
    state_->loops = loops;
    state_->loopType = type;
  }
  return *this;
}
Tween Tween::SetRelative(bool relative) {
  if (state_) state_->relative = relative;
  return *this;
}
Tween Tween::From() {
  if (state_) state_->from = true;
  return *this;
}
Tween Tween::SetUnscaled(bool unscaled) {
  if (state_) state_->unscaled = unscaled;
  return *this;
}
Tween Tween::SetDecorative(bool decorative) {
  if (state_) state_->decorative = decorative;
  return *this;
}
Tween Tween::OnStart(std::function<void()> callback) {
  if (state_) state_->onStart = std::move(callback);
  return *this;
}
Tween Tween::OnUpdate(std::function<void()> callback) {
  if (state_) state_->onUpdate = std::move(callback);
  return *this;
}
Tween Tween::OnComplete(std::function<void()> callback) {
  if (state_) state_->onComplete = std::move(callback);
  return *this;
}
void Tween::Kill(bool complete) {
  if (state_) detail::Finish(*state_, complete);
}
bool Tween::IsActive() const {
  return state_ && state_->active && !state_->TargetGone();
}
bool Tween::IsComplete() const {
  return state_ && state_->complete;
}
bool Tween::IsPlaying() const {
  return IsActive() && state_->started;
}
int Tween::CompletedLoops() const {
  return state_ ? state_->completedLoops : 0;
}
float Tween::Duration() const {
  return state_ ? state_->duration : 0.0f;
}

// ---- TweenManager

TweenManager::TweenManager(World& world) : world_(world) {
  world.tweenStage = [this] { Advance(); };
}

TweenManager::~TweenManager() {
  // Handles may outlive the World (a routine's wait); they must read as inactive.
  KillAll();
}

void TweenManager::Advance() {
  const Time& time = world_.time();
  // Indexing, not iterators: callbacks may append tweens, which wait for the next Advance.
  size_t count = tweens_.size();
  for (size_t i = 0; i < count; ++i) {
    std::shared_ptr<detail::TweenState> state = tweens_[i];
    const float step = state->unscaled ? time.unscaledDeltaTime : time.deltaTime;
    detail::Step(*state, state->decorative ? step * MotionPreference::DecorativeSpeed() : step);
  }
  tweens_.erase(std::remove_if(tweens_.begin(), tweens_.end(),
                               [](const auto& s) { return !s->active || s->TargetGone(); }),
                tweens_.end());
}

int TweenManager::Kill(TweenTarget target, bool complete) {
  const Object* object = target.object();
  if (!object) return 0;
  int killed = 0;
  // A copy: OnComplete of a completed tween may start new tweens on the same target.
  ScratchLists<std::shared_ptr<detail::TweenState>>::Lease lease;
  std::vector<std::shared_ptr<detail::TweenState>>& snapshot = lease.list();
  snapshot.assign(tweens_.begin(), tweens_.end());
  for (auto& state : snapshot) {
    if (!state->active || state->target.get() != object) continue;
    detail::Finish(*state, complete);
    ++killed;
  }
  return killed;
}

void TweenManager::KillAll() {
  for (auto& state : tweens_) state->active = false;
  tweens_.clear();
}

int TweenManager::ActiveCount() const {
  return static_cast<int>(std::count_if(
      tweens_.begin(), tweens_.end(), [](const auto& s) { return s->active && !s->TargetGone(); }));
}

bool TweenManager::IsTweening(TweenTarget target) const {
  const Object* object = target.object();
  return object && std::any_of(tweens_.begin(), tweens_.end(), [object](const auto& s) {
           return s->active && s->target.get() == object;
         });
}

Tween TweenManager::Add(std::shared_ptr<detail::TweenState> state) {
  tweens_.push_back(state);
  return Tween(std::move(state));
}

// ---- Creators

Tween DoMove(Transform& target, glm::vec3 to, float duration) {
  return detail::TransformValue(
      target, to, duration, [](Transform& t) { return t.position(); },
      [](Transform& t, glm::vec3 v) { t.SetPosition(v); });
}

Tween DoLocalMove(Transform& target, glm::vec3 to, float duration) {
  return detail::TransformValue(
      target, to, duration, [](Transform& t) { return t.localPosition(); },
      [](Transform& t, glm::vec3 v) { t.SetLocalPosition(v); });
}

Tween DoRotate(Transform& target, glm::quat to, float duration) {
  return detail::TransformValue(
      target, to, duration, [](Transform& t) { return t.rotation(); },
      [](Transform& t, glm::quat q) { t.SetRotation(q); });
}

Tween DoRotate(Transform& target, glm::vec3 eulerDegrees, float duration) {
  return DoRotate(target, detail::QuatFromEuler(eulerDegrees), duration);
}

Tween DoLocalRotate(Transform& target, glm::quat to, float duration) {
  return detail::TransformValue(
      target, to, duration, [](Transform& t) { return t.localRotation(); },
      [](Transform& t, glm::quat q) { t.SetLocalRotation(q); });
}

Tween DoLocalRotate(Transform& target, glm::vec3 eulerDegrees, float duration) {
  return DoLocalRotate(target, detail::QuatFromEuler(eulerDegrees), duration);
}

Tween DoScale(Transform& target, glm::vec3 to, float duration) {
  return detail::TransformValue(
      target, to, duration, [](Transform& t) { return t.localScale(); },
      [](Transform& t, glm::vec3 v) { t.SetLocalScale(v); });
}

Tween DoScale(Transform& target, float to, float duration) {
  return DoScale(target, glm::vec3(to), duration);
}

Tween DoPunchScale(Transform& target, glm::vec3 punch, float duration, int vibrato,
                   float elasticity) {
  auto state = detail::MakeOnTransform<detail::PunchScaleTween>(target, duration);
  state->punch = punch;
  state->lobes = std::max(1, static_cast<int>(std::lround(vibrato * duration)));
  state->elasticity = std::clamp(elasticity, 0.0f, 1.0f);
  return detail::AddTo(target, std::move(state));
}

Tween DoBlendableScaleBy(Transform& target, glm::vec3 by, float duration) {
  auto state = detail::MakeOnTransform<detail::BlendableScaleTween>(target, duration);
  state->by = by;
  return detail::AddTo(target, std::move(state));
}

Tween DoLocalPath(Transform& target, std::initializer_list<glm::vec3> points, float duration,
                  int resolution) {
  auto state = detail::MakeOnTransform<detail::LocalPathTween>(target, duration);
  state->SetPoints(points.begin(), points.size());
  state->resolution = std::max(1, resolution);
  return detail::AddTo(target, std::move(state));
}

Tween DoLocalPath(Transform& target, const std::vector<glm::vec3>& points, float duration,
                  int resolution) {
  auto state = detail::MakeOnTransform<detail::LocalPathTween>(target, duration);
  state->SetPoints(points.data(), points.size());
  state->resolution = std::max(1, resolution);
  return detail::AddTo(target, std::move(state));
}

Tween DoFloat(TweenTarget target, std::function<float()> getter, std::function<void(float)> setter,
              float to, float duration) {
  auto state = detail::MakeValue<float>(target, duration);
  state->get = std::move(getter);
  state->set = std::move(setter);
  state->to = to;
  return target.world().Get<TweenManager>().Add(std::move(state));
}

Tween DoFloatFromTo(TweenTarget target, float from, float to, std::function<void(float)> setter,
                    float duration) {
  auto state = detail::MakeValue<float>(target, duration);
  state->start = from;
  state->set = std::move(setter);
  state->to = to;
  return target.world().Get<TweenManager>().Add(std::move(state));
}

Tween DoColor(TweenTarget target, std::function<glm::vec4()> getter,
              std::function<void(glm::vec4)> setter, glm::vec4 to, float duration) {
  auto state = detail::MakeValue<glm::vec4>(target, duration);
  state->get = std::move(getter);
  state->set = std::move(setter);
  state->to = to;
  return target.world().Get<TweenManager>().Add(std::move(state));
}

}  // namespace platform
