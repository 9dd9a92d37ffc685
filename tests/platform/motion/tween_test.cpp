// Tweens driven by the frame loop: end values of every kind, timing, delay, callbacks, loops,
// kills, dying targets, punch, blendable scale, paths, time scale, decorative tweens under the
// less-motion preference and waiting in a routine.
#include "platform/motion/tween.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/routine.h"
#include "platform/core/world.h"
#include "platform/motion/motion_preference.h"

namespace platform {
namespace {

using testing::ElementsAre;


// The tolerance holds for each axis on its own, so the distance between the points may be slightly
// larger than it.
void ExpectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Same rotation (q and -q are the same rotation).
void ExpectSameRotation(const glm::quat& actual, const glm::quat& expected, float tolerance) {
  // For unit quaternions the dot product is the cosine of half the angle between them, and the
  // absolute value folds q and -q together. A tolerance of 1e-6 lets through about 0.16 degrees.
  EXPECT_NEAR(std::abs(glm::dot(actual, expected)), 1.0f, tolerance);
}

class TweenTest : public testing::Test {
 protected:
  void RunFrames(int frames) {
    for (int i = 0; i < frames; ++i) world.RunFrame(kStep);
  }
  // Whole frames of 1/60 s covering `seconds`.
  void RunSeconds(float seconds) { RunFrames(static_cast<int>(std::lround(seconds / kStep))); }

  // The world must stay declared first, since the two references below are initialised from it in
  // declaration order.
  World world;
  GameObject& object = world.CreateObject("target");
  Transform& transform = object.transform();
};

// ---- End values

struct EndCase {
  const char* name;
  // It must equal the duration passed inside `start`, because the test works out from it the frame
  // on which the tween has to end.
  float duration;
  std::function<Tween(Transform&)> start;
  std::function<void(Transform&)> expectEnd;
};

// Every kind runs with each of four eases. Most ends are compared with plain equality, so a tween
// has to write its end value itself rather than trust the last interpolated one.
TEST_F(TweenTest, EveryKindLandsExactlyOnItsEndValueWhateverTheEase) {
  // The float and colour cases reach these two through captured references, so they are shared by
  // all rounds and must be reset before each one.
  float value = 1.0f;
  glm::vec4 color(1.0f, 0.0f, 0.0f, 1.0f);
  const glm::quat tilted = glm::angleAxis(1.0f, glm::normalize(glm::vec3(1, 1, 0)));
  const EndCase cases[] = {
      {"LocalMove", 0.3f,
       [](Transform& t) {
         return DoLocalMove(t, {4, -5, 6}, 0.3f);
       },
       [](Transform& t) { EXPECT_EQ(t.localPosition(), glm::vec3(4, -5, 6)); }},
      {"Move", 0.3f,
       [](Transform& t) {
         return DoMove(t, {4, -5, 6}, 0.3f);
       },
       [](Transform& t) { EXPECT_EQ(t.position(), glm::vec3(4, -5, 6)); }},
      {"Rotate", 0.3f, [&](Transform& t) { return DoRotate(t, tilted, 0.3f); },
       [&](Transform& t) { EXPECT_EQ(t.rotation(), tilted); }},
      {"LocalRotateEuler", 0.2f,
       [](Transform& t) { return DoLocalRotate(t, glm::vec3(90, 0, 0), 0.2f); },
       [](Transform& t) {
         // The expected rotation comes from the transform's own Euler conversion, so the case does
         // not depend on the order in which the axes are applied.
         Transform& reference = t.gameObject().world().CreateObject("reference").transform();
         reference.SetLocalEulerAngles(glm::vec3(90, 0, 0));
         ExpectSameRotation(t.localRotation(), reference.localRotation(), 1e-6f);
       }},
      {"Scale", 0.3f,
       [](Transform& t) {
         return DoScale(t, {2, 3, 4}, 0.3f);
       },
       [](Transform& t) { EXPECT_EQ(t.localScale(), glm::vec3(2, 3, 4)); }},
      {"UniformScale", 0.3f, [](Transform& t) { return DoScale(t, 0.5f, 0.3f); },
       [](Transform& t) { EXPECT_EQ(t.localScale(), glm::vec3(0.5f)); }},
      {"PunchScale", 0.2f,
       [](Transform& t) { return DoPunchScale(t, glm::vec3(0.5f), 0.2f, 10, 1.0f); },
       [](Transform& t) { EXPECT_EQ(t.localScale(), glm::vec3(1, 2, 1)); }},
      {"BlendableScale", 0.5f,
       [](Transform& t) { return DoBlendableScaleBy(t, glm::vec3(1.0f / 3), 0.5f); },
       [](Transform& t) { ExpectNear(t.localScale(), glm::vec3(4, 7, 4) / 3.0f, 1e-5f); }},
      {"LocalPath", 0.25f,
       [](Transform& t) {
         return DoLocalPath(t, {{3, 3, 1.5f}, {0.5f, 0, -2}}, 0.25f, 10);
       },
       [](Transform& t) { EXPECT_EQ(t.localPosition(), glm::vec3(0.5f, 0, -2)); }},
      {"Float", 0.3f,
       [&](Transform& t) {
         return DoFloat(
             t, [&] { return value; }, [&](float v) { value = v; }, 7.3f, 0.3f);
       },
       [&](Transform&) { EXPECT_EQ(value, 7.3f); }},
      {"FloatFromTo", 0.3f,
       [&](Transform& t) {
         return DoFloatFromTo(
             t, -2.0f, 0.7f, [&](float v) { value = v; }, 0.3f);
       },
       [&](Transform&) { EXPECT_EQ(value, 0.7f); }},
      {"Color", 0.3f,
       [&](Transform& t) {
         return DoColor(
             t, [&] { return color; }, [&](glm::vec4 c) { color = c; },
             glm::vec4(0.1f, 0.7f, 0.3f, 0.0f), 0.3f);
       },
       [&](Transform&) { EXPECT_EQ(color, glm::vec4(0.1f, 0.7f, 0.3f, 0.0f)); }},
  };
  // Elastic and back curves run past the target on the way and bounce drops away from it, so an
  // end that is only nearly right would show here.
  for (Ease ease : {Ease::OutQuad, Ease::OutElastic, Ease::InOutBack, Ease::OutBounce}) {
    for (const EndCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " " + EaseName(ease));
      // A fresh world for each round keeps tweens and objects of one case away from the next.
      World local;
      Transform& t = local.CreateObject("tweened").transform();
      t.SetLocalPosition({1, 2, 3});
      // The scale cases count on this start. The punch must return to (1, 2, 1), and the blendable
      // one adds a third to each axis, giving (4, 7, 4) / 3.
      t.SetLocalScale({1, 2, 1});
      value = 1.0f;
      color = glm::vec4(1, 0, 0, 1);
      Tween tween = c.start(t).SetEase(ease);
      // A 0.3 s tween takes 18 frames: it must still be active after 17 and complete after the
      // next, so ending early and ending late both fail.
      int frames = static_cast<int>(std::ceil(c.duration / kStep));
      for (int i = 0; i < frames - 1; ++i) local.RunFrame(kStep);
      EXPECT_TRUE(tween.IsActive()) << "finished a frame early";
      local.RunFrame(kStep);
      EXPECT_FALSE(tween.IsActive());
      // A finished tween is no longer active, yet its handle still tells completion apart from a
      // kill.
      EXPECT_TRUE(tween.IsComplete());
      c.expectEnd(t);
    }
  }
}

// The parent is moved, turned and scaled so that local and world values differ. Writing the target
// straight into the local position would put the object at (16, 4, -2) instead of (1, 2, 3).
TEST_F(TweenTest, WorldMoveAndRotateUnderAParentReachTheirWorldTargets) {
  Transform& parent = world.CreateObject("parent").transform();
  parent.SetLocalPosition({10, 0, 0});
  parent.SetLocalRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
  parent.SetLocalScale(glm::vec3(2));
  transform.SetParent(&parent, false);
  const glm::quat target = glm::angleAxis(glm::radians(30.0f), glm::vec3(1, 0, 0));
  DoMove(transform, {1, 2, 3}, 0.5f);
  DoRotate(transform, target, 0.5f);
  RunSeconds(0.6f);
  // A tolerance is needed here because the world target passes through the parent's rotation and
  // scale and back.
  ExpectNear(transform.position(), {1, 2, 3}, 1e-4f);
  ExpectSameRotation(transform.rotation(), target, 1e-5f);
}

// ---- Timing, delay and callbacks

class Spawner : public Component {
 public:
  explicit Spawner(bool fromLateUpdate) : fromLateUpdate_(fromLateUpdate) {}
  void Update() override {
    if (!fromLateUpdate_) Spawn();
  }
  void LateUpdate() override {
    if (fromLateUpdate_) Spawn();
  }
  // One entry is added for each call of the setter, so the size counts the steps taken.
  std::vector<float> values;

 private:
  void Spawn() {
    // Update and LateUpdate run every frame, and without this guard each frame would start another
    // tween.
    if (spawned_) return;
    spawned_ = true;
    // The component itself is the tween's target. With a linear ease over one second, the value
    // after one frame equals the frame's length.
    DoFloatFromTo(
        *this, 0.0f, 1.0f, [this](float v) { values.push_back(v); }, 1.0f)
        .SetEase(Ease::Linear);
  }
  bool fromLateUpdate_;
  bool spawned_ = false;
};

// Tweens are stepped after Update and before LateUpdate. One made in Update gets a full first step
// in the same frame, while one made in LateUpdate has missed that frame's step and shows nothing
// until the next.
TEST_F(TweenTest, ATweenMadeInUpdateStepsThatFrameAndOneMadeInLateUpdateTheNext) {
  auto& early = object.AddComponent<Spawner>(false);
  auto& late = world.CreateObject("late").AddComponent<Spawner>(true);
  RunFrames(1);
  ASSERT_EQ(early.values.size(), 1u);
  EXPECT_NEAR(early.values[0], kStep, 1e-6f);  // the first step carries the whole frame
  EXPECT_TRUE(late.values.empty());
  RunFrames(1);
  ASSERT_EQ(late.values.size(), 1u);
  EXPECT_NEAR(late.values[0], kStep, 1e-6f);
}

struct CallbackCase {
  int loops;
  LoopType type;
  // A loop of 0.1 s is 6 frames, so three loops give 18 updates and two yoyo loops give 12.
  int expectedUpdates;
};

TEST_F(TweenTest, StartAndCompleteRunOnceAndUpdateOnEveryStep) {
  const CallbackCase cases[] = {
      {1, LoopType::Restart, 6}, {3, LoopType::Restart, 18}, {2, LoopType::Yoyo, 12}};
  for (const CallbackCase& c : cases) {
    SCOPED_TRACE(c.loops);
    std::vector<std::string> log;
    // The transform is not put back between cases, so the second one starts on its own target. The
    // callbacks must still run the full number of times when nothing moves.
    DoLocalMove(transform, {1, 0, 0}, 0.1f)
        .SetLoops(c.loops, c.type)
        .OnStart([&] { log.push_back("start"); })
        .OnUpdate([&] { log.push_back("update"); })
        .OnComplete([&] { log.push_back("complete"); });
    // The ten frames beyond the end would reveal a callback that runs again after completion.
    RunFrames(c.expectedUpdates + 10);
    std::vector<std::string> expected{"start"};
    expected.insert(expected.end(), c.expectedUpdates, "update");
    expected.push_back("complete");
    EXPECT_EQ(log, expected);
  }
}

// The delay lasts 30 frames. The first check comes at frame 24, where the tween is active but not
// yet playing.
TEST_F(TweenTest, DelayHoldsTheStartAndTheStartValueIsReadWhenItEnds) {
  int starts = 0;
  Tween tween =
      DoLocalMove(transform, {1, 0, 0}, 0.5f).SetDelay(0.5f).SetEase(Ease::Linear).OnStart([&] {
        ++starts;
      });
  RunSeconds(0.4f);
  EXPECT_EQ(starts, 0);
  EXPECT_TRUE(tween.IsActive());
  EXPECT_FALSE(tween.IsPlaying());
  EXPECT_EQ(transform.localPosition(), glm::vec3(0));
  transform.SetLocalPosition({0, 5, 0});  // moved while the tween waits
  RunSeconds(0.35f);                      // 0.25 s into the move
  EXPECT_EQ(starts, 1);
  EXPECT_TRUE(tween.IsPlaying());
  // At 0.75 s the move is half done, from the (0, 5, 0) set during the wait to (1, 0, 0). A start
  // value read when the tween was made would give (0.5, 0, 0).
  ExpectNear(transform.localPosition(), {0.5f, 2.5f, 0}, 1e-4f);
  RunSeconds(0.3f);
  EXPECT_TRUE(tween.IsComplete());
  EXPECT_EQ(transform.localPosition(), glm::vec3(1, 0, 0));
}

// With less motion asked for, a decorative tween plays at twice the speed, its delay included,
// from the moment the preference is set (also when it is already running), and still lands
// exactly; a tween the rules time by is untouched.
TEST_F(TweenTest, DecorativeTweensTakeHalfTheTimeWhileMotionIsReduced) {
  struct Case {
    const char* name;
    bool decorative;
    bool reducedFromStart;
    float delay;
    // The tween lasts 1 s at normal speed. With a delay of 0.4 s it takes (0.4 + 1) / 2 = 0.7 s,
    // and when the preference changes half way it takes 0.5 + 0.5 / 2 = 0.75 s.
    float done;  // seconds until it completes
  };
  const Case cases[] = {
      {"decorative, reduced", true, true, 0.0f, 0.5f},
      {"decorative with a delay, reduced", true, true, 0.4f, 0.7f},
      {"decorative, reduced half way through", true, false, 0.0f, 0.75f},
      {"timed by the rules, reduced", false, true, 0.0f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    transform.SetLocalPosition(glm::vec3(0.0f));
    // The preference is set on the type and not on this world, so it carries over from case to
    // case and must be switched off again at the end of each.
    MotionPreference::SetReduced(c.reducedFromStart);
    Tween tween =
        DoLocalMove(transform, {2, 0, 0}, 1.0f).SetDelay(c.delay).SetDecorative(c.decorative);
    if (!c.reducedFromStart) {
      RunSeconds(0.5f);
      MotionPreference::SetReduced(true);
    }
    // This stops two frames before the expected end, less the half second already run. For the
    // third case that is 0.75 - 0.5 - 2/60 s, or 13 frames, and the two frames below finish it.
    RunSeconds(c.done - (c.reducedFromStart ? 0.0f : 0.5f) - 2.0f * kStep);
    EXPECT_TRUE(tween.IsActive()) << "a little before its time";
    RunFrames(2);
    EXPECT_TRUE(tween.IsComplete());
    EXPECT_EQ(transform.localPosition(), glm::vec3(2, 0, 0));
    MotionPreference::SetReduced(false);
  }
}

// With no duration there is no fraction of time to compute, so the first step has to write the end
// value and complete. The later frames show that it completes only once.
TEST_F(TweenTest, ZeroDurationLandsOnTheEndAtTheFirstStep) {
  int completes = 0;
  Tween tween = DoMove(transform, {7, 0, 7}, 0.0f).OnComplete([&] { ++completes; });
  RunFrames(1);
  EXPECT_EQ(transform.position(), glm::vec3(7, 0, 7));
  EXPECT_TRUE(tween.IsComplete());
  RunFrames(3);
  EXPECT_EQ(completes, 1);
}

// The banner of a completed colour: grow, then shrink after a pause, then hide.
TEST_F(TweenTest, ACompletionCanStartTheNextTweenOnTheSameTarget) {
  transform.SetLocalScale(glm::vec3(0));
  int hidden = 0;
  // The second tween is added while the manager is still in the completion of the first. The
  // growth ends at 0.5 s, the pause at 1.5 s and the shrinking at 2 s, so the checks at 1 s and
  // 2.1 s fall in the pause and after the end.
  DoScale(transform, 1.0f, 0.5f).OnComplete([&] {
    DoScale(transform, 0.0f, 0.5f).SetDelay(1.0f).OnComplete([&] { ++hidden; });
  });
  RunSeconds(1.0f);
  EXPECT_EQ(transform.localScale(), glm::vec3(1));
  EXPECT_EQ(hidden, 0);
  RunSeconds(1.1f);
  EXPECT_EQ(transform.localScale(), glm::vec3(0));
  EXPECT_EQ(hidden, 1);
  // Completed tweens must leave the manager rather than stay on its list.
  EXPECT_EQ(world.Get<platform::TweenManager>().ActiveCount(), 0);
}

// ---- Options

struct OptionCase {
  const char* name;
  std::function<Tween(Transform&)> start;
  glm::vec3 expectedPosition;
};

// All three start at (2, 0, 0). Relative adds the argument and ends at (3, 0, -1). From swaps the
// ends, so the object travels back to where it stood. Both together begin at (3, 0, 0) and also
// end at (2, 0, 0).
TEST_F(TweenTest, RelativeAndFromResolveAgainstTheStartValue) {
  const OptionCase cases[] = {
      {"relative",
       [](Transform& t) {
         return DoLocalMove(t, {1, 0, -1}, 0.2f).SetRelative();
       },
       {3, 0, -1}},
      {"from",
       [](Transform& t) {
         return DoLocalMove(t, {5, 5, 5}, 0.2f).From();
       },
       {2, 0, 0}},
      {"relative from",
       [](Transform& t) {
         return DoLocalMove(t, {1, 0, 0}, 0.2f).SetRelative().From();
       },
       {2, 0, 0}},
  };
  for (const OptionCase& c : cases) {
    SCOPED_TRACE(c.name);
    transform.SetLocalPosition({2, 0, 0});
    Tween tween = c.start(transform);
    RunSeconds(0.3f);
    EXPECT_TRUE(tween.IsComplete());
    EXPECT_EQ(transform.localPosition(), c.expectedPosition);
  }

  // From begins at the given value, not at the current one.
  transform.SetLocalPosition({2, 0, 0});
  DoLocalMove(transform, {5, 0, 0}, 1.0f).From().SetEase(Ease::Linear);
  RunFrames(1);
  // One linear frame of the way from 5 down to 2 gives 5 - 3/60 = 4.95.
  EXPECT_NEAR(transform.localPosition().x, 5.0f - 3.0f * kStep, 1e-4f);

  // The same option on other kinds: the float goes to 10 + 5 = 15, and the rotation adds 45
  // degrees to 90 about y. The position tween above is still running, but touches neither.
  float value = 10.0f;
  DoFloat(
      transform, [&] { return value; }, [&](float v) { value = v; }, 5.0f, 0.2f)
      .SetRelative();
  transform.SetLocalRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
  DoLocalRotate(transform, glm::vec3(0, 45, 0), 0.2f).SetRelative();
  RunSeconds(0.3f);
  EXPECT_EQ(value, 15.0f);
  ExpectSameRotation(transform.localRotation(),
                     glm::angleAxis(glm::radians(135.0f), glm::vec3(0, 1, 0)), 1e-6f);
}

// From 170 to -170 degrees is 20 degrees through 180 but 340 through zero, so interpolating the
// raw angles would take the long way.
TEST_F(TweenTest, RotationTakesTheShortWayRound) {
  transform.SetLocalEulerAngles({0, 170, 0});
  DoLocalRotate(transform, glm::vec3(0, -170, 0), 0.5f).SetEase(Ease::Linear);
  float largestZ = -1.0f;
  // These 30 frames cover the whole half second. The forward z is the cosine of the yaw, at most
  // about -0.985 on the short way and up to +1 on the long one.
  for (int i = 0; i < 30; ++i) {
    RunFrames(1);
    largestZ = std::max(largestZ, transform.forward().z);
  }
  // Through 180° the forward vector stays near -z; the long way would swing through +z.
  EXPECT_LT(largestZ, -0.98f);
  ExpectNear(transform.forward(),
             {std::sin(glm::radians(-170.0f)), 0, std::cos(glm::radians(-170.0f))}, 1e-5f);
}

TEST_F(TweenTest, UnscaledTweensRunWhileTheGameClockIsStopped) {
  float scaled = -1.0f;
  float unscaled = -1.0f;
  world.time().timeScale = 0.0f;
  Tween paused = DoFloatFromTo(
      transform, 0.0f, 1.0f, [&](float v) { scaled = v; }, 0.5f);
  Tween running = DoFloatFromTo(
                      transform, 0.0f, 1.0f, [&](float v) { unscaled = v; }, 0.5f)
                      .SetUnscaled();
  RunSeconds(1.0f);
  EXPECT_TRUE(running.IsComplete());
  EXPECT_EQ(unscaled, 1.0f);
  EXPECT_TRUE(paused.IsActive());
  // The variable began at -1, so reading 0 shows that the stopped tween did write its start value
  // but made no progress.
  EXPECT_EQ(scaled, 0.0f);
  world.time().timeScale = 1.0f;
  // The stopped tween lost no time while it waited: it needs its full half second once the clock
  // runs again.
  RunSeconds(0.5f);
  EXPECT_TRUE(paused.IsComplete());
  EXPECT_EQ(scaled, 1.0f);
}

// ---- Loops

TEST_F(TweenTest, RestartLoopsJumpBackAndYoyoLoopsTurnAround) {
  float restart = -1.0f;
  float yoyo2 = -1.0f;
  float yoyo3 = -1.0f;
  // The setter captures `out` by reference, so each tween writes its own variable. The three
  // differ only in loop count and type.
  auto make = [&](float& out, int loops, LoopType type) {
    return DoFloatFromTo(
               transform, 0.0f, 1.0f, [&out](float v) { out = v; }, 0.5f)
        .SetEase(Ease::Linear)
        .SetLoops(loops, type);
  };
  Tween a = make(restart, 3, LoopType::Restart);
  Tween b = make(yoyo2, 2, LoopType::Yoyo);
  Tween c = make(yoyo3, 3, LoopType::Yoyo);
  RunFrames(36);  // 0.6 s: 0.1 s into the second loop
  // The second loop is 0.1 / 0.5 = 0.2 of the way through. Restart counts up from 0 again and
  // shows 0.2, while yoyo is coming back from 1 and shows 0.8.
  EXPECT_NEAR(restart, 0.2f, 1e-4f);
  EXPECT_NEAR(yoyo2, 0.8f, 1e-4f);
  EXPECT_EQ(a.CompletedLoops(), 1);
  RunFrames(54);  // 1.5 s
  EXPECT_TRUE(a.IsComplete());
  EXPECT_TRUE(b.IsComplete());
  EXPECT_TRUE(c.IsComplete());
  EXPECT_EQ(restart, 1.0f);
  EXPECT_EQ(yoyo2, 0.0f);  // there and back
  // An odd number of yoyo loops ends on the way out, at the end value.
  EXPECT_EQ(yoyo3, 1.0f);
  EXPECT_EQ(a.CompletedLoops(), 3);
}

// The start values have no exact binary form, so going back by summed steps could drift. Plain
// equality asks for the stored start value itself.
TEST_F(TweenTest, YoyoOfTwoLoopsPutsATransformBackExactly) {
  transform.SetLocalPosition({0.1f, 0.2f, 0.3f});
  DoLocalMove(transform, {5, 5, 5}, 0.25f).SetLoops(2, LoopType::Yoyo);
  RunSeconds(0.6f);
  EXPECT_EQ(transform.localPosition(), glm::vec3(0.1f, 0.2f, 0.3f));
}

TEST_F(TweenTest, InfiniteLoopsRunUntilKilled) {
  float value = -1.0f;
  int completes = 0;
  Tween pulse = DoFloatFromTo(
                    transform, 0.0f, 1.0f, [&](float v) { value = v; }, 0.4f)
                    .SetLoops(-1, LoopType::Yoyo)
                    .OnComplete([&] { ++completes; });
  RunSeconds(10.0f);
  EXPECT_TRUE(pulse.IsActive());
  // Ten seconds hold 25 loops of 0.4 s. The bound leaves one loop for rounding.
  EXPECT_GE(pulse.CompletedLoops(), 24);
  pulse.Kill();  // stops where it stands
  const float stoppedAt = value;
  RunSeconds(1.0f);
  EXPECT_FALSE(pulse.IsActive());
  EXPECT_FALSE(pulse.IsComplete());
  EXPECT_EQ(value, stoppedAt);
  EXPECT_EQ(completes, 0);

  Tween other = DoFloatFromTo(
                    transform, 0.0f, 1.0f, [&](float v) { value = v; }, 0.4f)
                    .SetLoops(-1, LoopType::Yoyo)
                    .OnComplete([&] { ++completes; });
  RunSeconds(0.5f);  // on its way back
  // An endless tween has no final value, so completing it means finishing the current loop. At 0.5
  // s that is the second loop, which runs backwards and ends at 0.
  other.Kill(true);  // jumps to the end of the loop it is in
  EXPECT_EQ(value, 0.0f);
  EXPECT_EQ(completes, 1);
  EXPECT_TRUE(other.IsComplete());
}

// ---- Kill and dying targets

class Fader : public Component {
 public:
  float alpha = 1.0f;
};

TEST_F(TweenTest, ADestroyedTargetStopsItsTweensSilently) {
  auto& fader = object.AddComponent<Fader>();
  Fader* raw = &fader;  // what game code captures; must never be touched once destroyed
  int updates = 0;
  int completes = 0;
  // The fade belongs to the component and the move to the transform. Destroying the object must
  // end both without running a completion.
  Tween fade =
      DoFloat(
          fader, [raw] { return raw->alpha; }, [raw](float v) { raw->alpha = v; }, 0.0f, 1.0f)
          .OnUpdate([&] { ++updates; })
          .OnComplete([&] { ++completes; });
  Tween move = DoLocalMove(transform, {1, 1, 1}, 1.0f).OnComplete([&] { ++completes; });
  RunFrames(5);
  world.Destroy(object);
  RunFrames(1);  // still alive in this frame; gone at its end
  // The count is taken after the object's last frame, so one later update would make the
  // comparison fail, and with it would come a setter call through the dangling pointer.
  const int updatesAtDeath = updates;
  RunSeconds(1.0f);
  EXPECT_EQ(updates, updatesAtDeath);
  EXPECT_EQ(completes, 0);
  EXPECT_FALSE(fade.IsActive());
  EXPECT_FALSE(move.IsActive());
  EXPECT_FALSE(fade.IsComplete());
  EXPECT_EQ(world.Get<platform::TweenManager>().ActiveCount(), 0);
  fade.Kill(true);  // harmless on a dead target
  EXPECT_EQ(completes, 0);
}

// Ownership follows the target passed in, not the object. The move on the same object's transform
// has to run to its end after the component is gone.
TEST_F(TweenTest, DestroyingAComponentEndsOnlyTheTweensItOwns) {
  auto& fader = object.AddComponent<Fader>();
  Fader* raw = &fader;
  Tween fade = DoFloatFromTo(
      fader, 1.0f, 0.0f, [raw](float v) { raw->alpha = v; }, 1.0f);
  Tween move = DoLocalMove(transform, {1, 1, 1}, 0.5f);
  RunFrames(2);
  world.Destroy(fader);
  RunSeconds(0.6f);
  EXPECT_FALSE(fade.IsActive());
  EXPECT_FALSE(fade.IsComplete());
  EXPECT_TRUE(move.IsComplete());
}

TEST_F(TweenTest, KillByTargetStopsThatTargetsTweensOnly) {
  Transform& other = world.CreateObject("other").transform();
  int completes = 0;
  Tween move = DoLocalMove(transform, {1, 0, 0}, 1.0f).OnComplete([&] { ++completes; });
  Tween scale = DoScale(transform, 2.0f, 1.0f).OnComplete([&] { ++completes; });
  Tween spared = DoLocalMove(other, {0, 0, 4}, 1.0f);
  RunFrames(10);
  // The tweens were made on the transform but are also found through its game object. Kill returns
  // how many it stopped, so a repeated call gives 0.
  EXPECT_TRUE(world.Get<platform::TweenManager>().IsTweening(object));
  EXPECT_EQ(world.Get<platform::TweenManager>().Kill(transform), 2);
  EXPECT_FALSE(move.IsActive());
  EXPECT_FALSE(scale.IsActive());
  EXPECT_FALSE(world.Get<platform::TweenManager>().IsTweening(object));
  EXPECT_EQ(completes, 0);
  EXPECT_TRUE(spared.IsActive());
  EXPECT_EQ(world.Get<platform::TweenManager>().Kill(transform), 0);

  // With complete: the end values, and each completion once.
  int otherCompletes = 0;
  // A callback can still be attached to a running tween. The kill below must then write the end
  // value, run the completion once and leave nothing to run in later frames.
  spared.OnComplete([&] { ++otherCompletes; });
  EXPECT_EQ(world.Get<platform::TweenManager>().Kill(other.gameObject(), true), 1);
  EXPECT_EQ(other.localPosition(), glm::vec3(0, 0, 4));
  EXPECT_EQ(otherCompletes, 1);
  RunFrames(5);
  EXPECT_EQ(otherCompletes, 1);
}

TEST_F(TweenTest, KillFromInsideItsOwnUpdateStopsAtOnce) {
  int updates = 0;
  int completes = 0;
  // The handle is declared before the tween is made because the callback captures it by reference.
  // The callback first runs inside a frame, when the assignment has been done.
  Tween tween;
  tween = DoLocalMove(transform, {1, 0, 0}, 0.5f)
              .OnUpdate([&] {
                // The tween is killed while the manager is stepping it, so the third update must
                // be the last and no completion may follow.
                if (++updates == 3) tween.Kill();
              })
              .OnComplete([&] { ++completes; });
  RunSeconds(1.0f);
  EXPECT_EQ(updates, 3);
  EXPECT_EQ(completes, 0);
  EXPECT_FALSE(tween.IsActive());
}

TEST(TweenHandle, AnEmptyHandleAndOneThatOutlivesItsWorldAreInactive) {
  Tween empty;
  EXPECT_FALSE(empty.IsValid());
  // Setters on an empty handle do nothing and still return a handle, so a chain of them can run
  // on.
  EXPECT_FALSE(empty.SetDuration(2).SetEase(Ease::Linear).IsActive());
  empty.Kill(true);

  Tween orphan;
  int completes = 0;
  {
    // The inner scope destroys the world while the handle lives on. The counter is outside it, so
    // a completion run by the later kill would be noticed.
    World world;
    Transform& t = world.CreateObject("short-lived").transform();
    orphan = DoLocalMove(t, {1, 0, 0}, 1.0f).OnComplete([&] { ++completes; });
    world.RunFrame(kStep);
    EXPECT_TRUE(orphan.IsActive());
  }
  EXPECT_FALSE(orphan.IsActive());
  orphan.Kill(true);
  EXPECT_EQ(completes, 0);
}

// ---- Punch, blendable scale, paths

struct PunchCase {
  float elasticity;
  bool goesBelowStart;
};

// A punch of 0.5 on a scale of 1 may reach 1.5 at most. With elasticity 1 it also swings well
// below the start, and with 0 it must never dip under it.
TEST_F(TweenTest, PunchSwingsAroundTheStartScaleAndReturnsToIt) {
  for (const PunchCase& c : {PunchCase{1.0f, true}, PunchCase{0.0f, false}}) {
    SCOPED_TRACE(c.elasticity);
    transform.SetLocalScale(glm::vec3(1));
    Tween punch =
        DoPunchScale(transform, glm::vec3(0.5f), 0.5f, 10, c.elasticity).SetEase(Ease::Linear);
    // Both extremes start at the resting scale, so `lowest` stays exactly 1 when the punch never
    // goes below it.
    float highest = 1.0f;
    float lowest = 1.0f;
    while (punch.IsActive()) {
      RunFrames(1);
      highest = std::max(highest, transform.localScale().x);
      lowest = std::min(lowest, transform.localScale().x);
    }
    EXPECT_GT(highest, 1.4f);
    EXPECT_LE(highest, 1.5f);
    if (c.goesBelowStart)
      EXPECT_LT(lowest, 0.7f);
    else
      EXPECT_EQ(lowest, 1.0f);
    EXPECT_EQ(transform.localScale(), glm::vec3(1));
  }
}

TEST_F(TweenTest, BlendableScalesOnOneTargetAddUp) {
  // Each tween must add only its own share, since one that wrote an absolute scale would wipe out
  // the other. The sums are 1 + 0.5 + 0.25 = 1.75, 1 + 0.5 + 0.5 = 2 and 1 + 0.5 + 0 = 1.5.
  DoBlendableScaleBy(transform, glm::vec3(0.5f), 0.5f);
  DoBlendableScaleBy(transform, glm::vec3(0.25f, 0.5f, 0.0f), 0.3f).SetEase(Ease::InOutSine);
  RunSeconds(0.6f);
  ExpectNear(transform.localScale(), {1.75f, 2.0f, 1.5f}, 1e-5f);

  // A station's growth with a button's there-and-back bump on top: the bump leaves no trace.
  transform.SetLocalScale(glm::vec3(1));
  DoBlendableScaleBy(transform, glm::vec3(1.0f / 3), 0.5f);
  Tween bump = DoBlendableScaleBy(transform, glm::vec3(0.1f), 0.12f).SetLoops(2, LoopType::Yoyo);
  RunFrames(6);  // 0.1 s: both still on their way out
  // After 0.1 s the growth is a fifth through, where OutQuad gives 0.36 and so adds 0.12. The bump
  // is five sixths through, gives about 0.972 and adds about 0.097, for a scale near 1.217. No
  // ease was set, so this also fixes OutQuad as the default.
  const float growth = EaseValue(Ease::OutQuad, 6 * kStep / 0.5f) / 3.0f;
  const float bumpOut = 0.1f * EaseValue(Ease::OutQuad, 6 * kStep / 0.12f);
  EXPECT_NEAR(transform.localScale().x, 1.0f + growth + bumpOut, 1e-5f);
  RunSeconds(0.5f);
  EXPECT_TRUE(bump.IsComplete());
  ExpectNear(transform.localScale(), glm::vec3(4.0f / 3), 1e-5f);
}

TEST_F(TweenTest, PathRunsThroughItsPointsAtEvenSpeedAndEndsOnTheLast) {
  // A paper's flight onto its cell: from where it is, up through a raised midpoint, onto the cell.
  const glm::vec3 here(4, 0, 2);
  const glm::vec3 middle(2, 3, 1);
  transform.SetLocalPosition(here);
  // The first point repeats the position the transform already has, so the path must cope with
  // starting on its own first point.
  Tween flight = DoLocalPath(transform, {here, middle, {0, 0, 0}}, 1.0f, 10).SetEase(Ease::Linear);
  std::vector<glm::vec3> samples{here};
  while (flight.IsActive()) {
    RunFrames(1);
    samples.push_back(transform.localPosition());
  }
  EXPECT_EQ(samples.back(), glm::vec3(0));
  float closest = 1e9f;
  float highest = 0.0f;
  float shortestStep = 1e9f;
  float longestStep = 0.0f;
  for (size_t i = 1; i < samples.size(); ++i) {
    closest = std::min(closest, glm::distance(samples[i], middle));
    highest = std::max(highest, samples[i].y);
    float step = glm::distance(samples[i], samples[i - 1]);
    shortestStep = std::min(shortestStep, step);
    longestStep = std::max(longestStep, step);
  }
  // The flight is at least 7.48 units long over 60 frames, so samples lie about 0.125 apart and
  // the nearest may miss the midpoint by half of that.
  EXPECT_LT(closest, 0.1f);
  EXPECT_GT(highest, 2.9f);
  // With a linear ease, equal times should cover nearly equal distances. A curve followed by its
  // raw parameter would speed up and slow down between points.
  EXPECT_LT(longestStep / shortestStep, 1.25f);
}

TEST_F(TweenTest, APathPlayedBackRetracesTheWayOut) {
  // Each frame goes on along the curve from the last; coming back must find the earlier spans.
  const glm::vec3 here(4, 0, 2);
  transform.SetLocalPosition(here);
  Tween flight = DoLocalPath(transform, {{2, 3, 1}, {0, 0, 0}, {-1, 1, 2}}, 0.25f, 10)
                     .SetEase(Ease::Linear)
                     .SetLoops(2, LoopType::Yoyo);
  // Entry 0 is the start and entry 15 the far end, as 0.25 s is 15 frames. The first frame back
  // must match entry 14 and the last one entry 0.
  std::vector<glm::vec3> out{here};
  for (int i = 0; i < 15; ++i) {
    RunFrames(1);
    out.push_back(transform.localPosition());
  }
  for (int i = 14; i >= 0; --i) {
    RunFrames(1);
    SCOPED_TRACE(i);
    ExpectNear(transform.localPosition(), out[i], 1e-4f);
  }
  EXPECT_FALSE(flight.IsActive());
}

// ---- Waiting in a routine

class Waiter : public Behaviour {
 public:
  // The handle is taken by value, so the suspended routine keeps its own copy after the caller's
  // temporary is gone.
  Routine WaitFor(Tween tween) {
    co_await WaitForTween(tween);
    resumedFrame = world().time().frameCount;
  }
  // It stays at -1 until the routine resumes, which lets the tests tell waiting from done.
  int resumedFrame = -1;
};

TEST_F(TweenTest, ARoutineWaitsForItsTweenToEnd) {
  auto& waiter = world.CreateObject("waiter").AddComponent<Waiter>();
  int completedFrame = -1;
  Tween move = DoLocalMove(transform, {1, 0, 0}, 0.25f).OnComplete([&] {
    completedFrame = world.time().frameCount;
  });
  waiter.StartRoutine(waiter.WaitFor(move));
  RunFrames(14);
  EXPECT_EQ(waiter.resumedFrame, -1);
  RunFrames(5);
  // The 0.25 s tween completes in frame 15, and the routine goes on one frame later, in frame 16.
  // Code after the wait must not count on running in the completing frame.
  EXPECT_EQ(completedFrame, 15);
  EXPECT_EQ(waiter.resumedFrame, completedFrame + 1);

  // A tween whose target dies releases its waiter too.
  auto& second = world.CreateObject("second waiter").AddComponent<Waiter>();
  GameObject& doomed = world.CreateObject("doomed");
  // This tween would last 5 s, so a resume within the few frames below can only come from the
  // death of its target.
  second.StartRoutine(second.WaitFor(DoLocalMove(doomed.transform(), {3, 0, 0}, 5.0f)));
  RunFrames(3);
  world.Destroy(doomed);
  RunFrames(3);
  EXPECT_GT(second.resumedFrame, 0);
}

}  // namespace
}  // namespace platform
