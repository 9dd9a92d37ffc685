// Animator clips: keys sampled linearly, events fired once per play at their time (also in one
// long frame, and in a clip of no length), triggers without a clip, replays and targets that die.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/render/animator.h"

using platform::AnimationClip;
using platform::Animator;
using platform::GameObject;
using platform::World;

namespace {

// An animator with a one-second "Close" clip on `target`: scale 1 → 2 at 0.5 s → 0 at 1 s, a
// float 0 → 10 over the second, events "Half" at 0.5 s and "End" at 1 s, each recorded with the
// clip time at which it fired.
struct AnimatorClipRig {
  // Declared first because the references below are initialised in declaration order: host and
  // target come from this world, and animator comes from host.
  World world;
  GameObject& host = world.CreateObject("Host");
  GameObject& target = world.CreateObject("Target");
  Animator& animator = host.AddComponent<Animator>();
  // Starts outside the track's range of 0 to 10, so a test can tell an untouched value from one
  // the clip has written.
  float value = -1.0f;
  std::vector<std::pair<std::string, float>> events;

  explicit AnimatorClipRig(float duration = 1.0f) {
    // "End" is added ahead of "Half" although it is due later, so the firing order the tests
    // expect must come from the event times and not from the order of adding. The lambdas capture
    // this, so a rig has to stay at one address while its animator can run.
    AnimationClip clip("Close", duration);
    clip.Scale(target.transform(),
               {{0.0f, glm::vec3(1.0f)}, {0.5f, glm::vec3(2.0f)}, {1.0f, glm::vec3(0.0f)}})
        .Float(host, [this](float v) { value = v; }, {{0.0f, 0.0f}, {1.0f, 10.0f}})
        .AddEvent(1.0f, "End")
        .AddEvent(0.5f, "Half");
    animator.AddClip(clip);
    for (const char* name : {"Half", "End"})
      animator.AddEventHandler(name, [this, name] {
        events.push_back({name, animator.clipTime()});
      });
  }
  void Frame(float seconds) { world.RunFrame(seconds); }
  float Scale() const { return target.transform().localScale().x; }
  int Count(const std::string& name) const {
    int n = 0;
    for (const auto& e : events) n += e.first == name;
    return n;
  }
};

}  // namespace

TEST(AnimatorClip, KeysAreSampledLinearlyAndHeldOutsideThem) {
  const std::vector<AnimationClip::ScaleKey> keys{
      {0.2f, glm::vec3(1.0f)}, {0.6f, glm::vec3(3.0f, 1.0f, 0.0f)}, {1.0f, glm::vec3(2.0f)}};
  struct Case {
    float time;
    glm::vec3 scale;
  };
  // The inner times are midpoints worked out by hand: 0.4 lies halfway from 0.2 to 0.6, which
  // gives x (1 + 3) / 2 = 2, y 1 and z (1 + 0) / 2 = 0.5. The times -1 and 5 lie outside the keys.
  const Case cases[] = {{-1.0f, glm::vec3(1.0f)},
                        {0.2f, glm::vec3(1.0f)},
                        {0.4f, glm::vec3(2.0f, 1.0f, 0.5f)},
                        {0.6f, glm::vec3(3.0f, 1.0f, 0.0f)},
                        {0.8f, glm::vec3(2.5f, 1.5f, 1.0f)},
                        {5.0f, glm::vec3(2.0f)}};
  for (const Case& c : cases) {
    const glm::vec3 got = AnimationClip::Sample(keys, c.time);
    for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(got[axis], c.scale[axis], 1e-5f) << c.time;
  }
  EXPECT_FLOAT_EQ(AnimationClip::Sample(std::vector<AnimationClip::FloatKey>{{0.5f, 4.0f}}, 0.0f),
                  4.0f)
      << "one key holds its value throughout";
}

TEST(AnimatorClip, PlaysOnItsTriggerAndDrivesItsTracksFrameByFrame) {
  AnimatorClipRig rig;
  rig.Frame(0.1f);  // starts the animator
  EXPECT_FALSE(rig.animator.IsPlaying());
  EXPECT_FLOAT_EQ(rig.Scale(), 1.0f) << "nothing moves before the trigger";

  rig.animator.SetTrigger("Close");
  EXPECT_TRUE(rig.animator.IsPlaying("Close"));
  EXPECT_FALSE(rig.animator.ConsumeTrigger("Close")) << "the clip took the trigger";
  rig.Frame(0.1f);
  rig.Frame(0.1f);
  // At 0.2 s the scale is 1 + (2 - 1) * 0.2 / 0.5 = 1.4 and the float is 10 * 0.2 = 2.
  EXPECT_NEAR(rig.Scale(), 1.4f, 1e-4f);
  EXPECT_NEAR(rig.value, 2.0f, 1e-4f);
  EXPECT_NEAR(rig.target.transform().localScale().z, 1.4f, 1e-4f);

  // The clip runs on scaled time: a paused clock holds it.
  rig.world.time().timeScale = 0.0f;
  rig.Frame(0.1f);
  EXPECT_NEAR(rig.animator.clipTime(), 0.2f, 1e-5f);
  rig.world.time().timeScale = 1.0f;
  // The paused frame added nothing, so eight frames of 0.1 s carry the clip from 0.2 s to its end
  // at 1 s.
  for (int i = 0; i < 8; ++i) rig.Frame(0.1f);
  EXPECT_NEAR(rig.Scale(), 0.0f, 1e-4f) << "the last key's value is applied at the end";
  EXPECT_NEAR(rig.value, 10.0f, 1e-4f);
  EXPECT_FALSE(rig.animator.IsPlaying());
}

TEST(AnimatorClip, EventsFireOnceEachWhenTheirTimeIsPassed) {
  AnimatorClipRig rig;
  rig.Frame(platform::Time::kFixedStep);
  rig.animator.SetTrigger("Close");
  for (int i = 0; i < 120; ++i) rig.Frame(platform::Time::kFixedStep);

  ASSERT_EQ(rig.events.size(), 2u) << "each event once, in time order";
  EXPECT_EQ(rig.events[0].first, "Half");
  EXPECT_GE(rig.events[0].second, 0.5f);
  EXPECT_LT(rig.events[0].second, 0.5f + platform::Time::kFixedStep + 1e-4f)
      << "in the frame that passes its time";
  EXPECT_EQ(rig.events[1].first, "End");
  // There is no step of tolerance as for "Half": at the end the clip time is expected to stop at
  // the duration, not run past it.
  EXPECT_FLOAT_EQ(rig.events[1].second, 1.0f);
}

TEST(AnimatorClip, OneLongFrameFiresEveryPassedEventOnceInOrder) {
  AnimatorClipRig rig;
  rig.Frame(0.1f);
  rig.animator.SetTrigger("Close");
  rig.world.time().timeScale = 50.0f;  // one frame of 0.1 s plays 5 s of the clip
  rig.Frame(0.1f);
  ASSERT_EQ(rig.events.size(), 2u);
  EXPECT_EQ(rig.events[0].first, "Half");
  EXPECT_EQ(rig.events[1].first, "End");
  EXPECT_FLOAT_EQ(rig.Scale(), 0.0f);
  EXPECT_FALSE(rig.animator.IsPlaying());
  rig.Frame(0.1f);
  EXPECT_EQ(rig.events.size(), 2u);
}

TEST(AnimatorClip, AClipOfNoLengthPlaysWholeInOneFrame) {
  AnimatorClipRig rig(0.0f);  // every key and event lies at (or is clamped to) time 0
  rig.Frame(0.1f);
  rig.animator.SetTrigger("Close");
  rig.Frame(0.1f);
  // The events were asked for at 0.5 s and 1 s, which this clip cannot reach, yet neither may be
  // lost.
  EXPECT_EQ(rig.Count("Half"), 1);
  EXPECT_EQ(rig.Count("End"), 1);
  EXPECT_FLOAT_EQ(rig.Scale(), 1.0f) << "at time 0 the first key holds";
  EXPECT_FALSE(rig.animator.IsPlaying());
  rig.Frame(0.1f);
  EXPECT_EQ(rig.events.size(), 2u);
}

TEST(AnimatorClip, ATriggerWithoutAClipPlaysNothingAndStaysSet) {
  AnimatorClipRig rig;
  rig.Frame(0.1f);
  rig.animator.SetTrigger("Open");
  EXPECT_FALSE(rig.animator.IsPlaying());
  // Twenty frames make 2 s, twice the length of "Close", so a clip started by mistake would have
  // left its mark on scale, value and events.
  for (int i = 0; i < 20; ++i) rig.Frame(0.1f);
  EXPECT_FLOAT_EQ(rig.Scale(), 1.0f);
  EXPECT_FLOAT_EQ(rig.value, -1.0f) << "no track was touched";
  EXPECT_TRUE(rig.events.empty());
  EXPECT_TRUE(rig.animator.ConsumeTrigger("Open"));
  // The trigger was consumed just above, yet it is still listed here: this is a record of what was
  // set, separate from the pending triggers.
  EXPECT_EQ(rig.animator.firedTriggers(), std::vector<std::string>{"Open"});
}

TEST(AnimatorClip, ASecondTriggerReplaysTheClipFromItsStart) {
  AnimatorClipRig rig;
  rig.Frame(0.1f);
  rig.animator.SetTrigger("Close");
  for (int i = 0; i < 7; ++i) rig.Frame(0.1f);
  EXPECT_EQ(rig.Count("Half"), 1);
  rig.animator.SetTrigger("Close");  // mid-play
  EXPECT_FLOAT_EQ(rig.animator.clipTime(), 0.0f);
  rig.Frame(0.1f);
  // After 0.1 s of the new play the scale is 1 + 0.1 / 0.5 = 1.2; had the first play gone on to
  // 0.8 s, it would be 0.8.
  EXPECT_NEAR(rig.Scale(), 1.2f, 1e-4f) << "back at the start";
  for (int i = 0; i < 12; ++i) rig.Frame(0.1f);
  EXPECT_EQ(rig.Count("Half"), 2) << "a new play fires its events again";
  EXPECT_EQ(rig.Count("End"), 1) << "the first play never reached its end";

  rig.animator.SetTrigger("Close");  // after the end
  for (int i = 0; i < 12; ++i) rig.Frame(0.1f);
  EXPECT_EQ(rig.Count("Half"), 3);
  EXPECT_EQ(rig.Count("End"), 2);
}

TEST(AnimatorClip, AHandlerThatReplaysTheClipStartsAFreshPlay) {
  AnimatorClipRig rig;
  int replays = 0;
  rig.animator.AddEventHandler("Half", [&] {
    // Replays on the first call only. Without the counter each play would restart itself at "Half"
    // and "End" would never come.
    if (replays++ == 0) rig.animator.SetTrigger("Close");
  });
  rig.Frame(0.1f);
  rig.animator.SetTrigger("Close");
  rig.world.time().timeScale = 50.0f;
  rig.Frame(0.1f);  // passes "Half", which replays: "End" of the first play never fires
  EXPECT_EQ(rig.Count("Half"), 1);
  EXPECT_EQ(rig.Count("End"), 0);
  // The rest of the long frame is not spent on the new play, which 5 s of clip time would have
  // finished. It waits for the next frame, still at time scale 50, to run through.
  EXPECT_TRUE(rig.animator.IsPlaying("Close"));
  rig.Frame(0.1f);
  EXPECT_EQ(rig.Count("Half"), 2);
  EXPECT_EQ(rig.Count("End"), 1);
}

TEST(AnimatorClip, ATargetDestroyedMidClipIsSkippedAndTheEventsStillFire) {
  AnimatorClipRig rig;
  rig.Frame(0.1f);
  rig.animator.SetTrigger("Close");
  // Stops at 0.3 s, before either event is due, so both have to fire after the target is gone.
  for (int i = 0; i < 3; ++i) rig.Frame(0.1f);
  // From here on Scale() must not be called, as it reads through the destroyed target. The float
  // track belongs to host, which lives on.
  rig.world.Destroy(rig.target);
  for (int i = 0; i < 10; ++i) rig.Frame(0.1f);
  EXPECT_NEAR(rig.value, 10.0f, 1e-4f) << "the other track plays on";
  EXPECT_EQ(rig.Count("Half"), 1);
  EXPECT_EQ(rig.Count("End"), 1);
  EXPECT_FALSE(rig.animator.IsPlaying());
}
