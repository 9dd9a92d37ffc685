// Routines and delayed calls driven by the frame loop: waits, ordering within a frame,
// nesting, stopping (with the owner, from inside, during the resume pass) and exceptions.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/method_table.h"
#include "platform/core/routine.h"
#include "platform/core/world.h"

namespace {

using platform::Component;
using platform::LogCapture;
using platform::LogLevel;
using platform::Ref;
using platform::RoutineHandle;
using RoutineEvents = std::vector<std::string>;

// Records its destruction: proves a stopped routine's locals were destroyed.
struct Sentinel {
  RoutineEvents& events;
  std::string text;
  // Runs when the routine's frame is torn down, whether the body ended or was stopped, so the
  // text's place in the list shows when that happened.
  ~Sentinel() { events.push_back(text); }
};

// Base of the test components: notes what happened with the frame it happened in.
class Probe : public platform::Behaviour {
 public:
  explicit Probe(RoutineEvents& events) : events_(events) {}

 protected:
  // The frame number is part of the note: "ping" in frame 31 becomes "ping@31", so comparing the
  // list checks both order and timing.
  void Note(const std::string& what) {
    events_.push_back(what + "@" + std::to_string(world().time().frameCount));
  }
  RoutineEvents& events_;
};

class RoutineTest : public ::testing::Test {
 protected:
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) world.RunFrame(kStep);
  }
  // Needs the whole note including its frame, as in "until@5". SawPrefix is for checks where the
  // frame does not matter, mostly that something has not happened yet.
  bool Saw(const std::string& event) const {
    return std::find(events.begin(), events.end(), event) != events.end();
  }
  bool SawPrefix(const std::string& prefix) const {
    return std::any_of(events.begin(), events.end(),
                       [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
  }
  // Puts the component on a new object of its own and passes the fixture's event list as the first
  // constructor argument, so probes made here share one list.
  template <class T, class... Args>
  T& Make(Args&&... args) {
    return world.CreateObject("probe").AddComponent<T>(events, std::forward<Args>(args)...);
  }

  platform::World world;
  RoutineEvents events;
};

// ---- seconds ----

struct SecondsCase {
  const char* name;
  float step;  // real seconds per frame
  float timeScale;
  // Picks the clock: true waits on real time, which ignores timeScale, and false on scaled time.
  bool realtime;
  float seconds;
  int resumeFrame;  // 0: never within the run
};

class Waiter : public Probe {
 public:
  Waiter(RoutineEvents& events, SecondsCase c) : Probe(events), case_(c) {}
  void Start() override { StartRoutine(Wait()); }
  Routine Wait() {
    if (case_.realtime)
      co_await WaitForSecondsRealtime(case_.seconds);
    else
      co_await WaitForSeconds(case_.seconds);
    resumedAt = world().time().frameCount;
  }
  // Stays 0 if the wait does not end, which is what the table expects of the paused case.
  int resumedAt = 0;

 private:
  SecondsCase case_;
};

// The table fits a kStep of 1/60 s. A quarter second takes 15 steps, frames 2 to 16. At double
// speed it takes 7.5, rounded up to 8, so frame 9. Three steps of 0.1 have to count as 0.3 despite
// float rounding, which gives frame 4.
TEST_F(RoutineTest, SecondsWaitsFollowTheirClock) {
  // Started in frame 1's Start; time is summed from frame 2 on.
  const SecondsCase cases[] = {
      {"scaled quarter second", kStep, 1.0f, false, 0.25f, 16},
      {"scaled at double speed", kStep, 2.0f, false, 0.25f, 9},
      {"scaled while paused", kStep, 0.0f, false, 0.25f, 0},
      {"zero seconds is next frame", kStep, 1.0f, false, 0.0f, 2},
      {"realtime while paused", kStep, 0.0f, true, 0.25f, 16},
      {"realtime ignores double speed", kStep, 2.0f, true, 0.5f, 31},
      {"float sums that round low", 0.1f, 1.0f, false, 0.3f, 4},
      {"realtime float sums that round low", 0.1f, 1.0f, true, 0.3f, 4},
  };
  for (const SecondsCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh world for each case, so the frame count starts at 0 and the time scale of one case
    // does not reach the next.
    platform::World w;
    w.time().timeScale = c.timeScale;
    RoutineEvents ignored;
    auto& waiter = w.CreateObject("waiter").AddComponent<Waiter>(ignored, c);
    for (int i = 0; i < 200; ++i) w.RunFrame(c.step);
    EXPECT_EQ(waiter.resumedAt, c.resumeFrame);
  }
}

TEST_F(RoutineTest, PausedSecondsKeepTheirProgress) {
  SecondsCase c{"", kStep, 1.0f, false, 0.25f, 0};
  auto& waiter = Make<Waiter>(c);
  Step(6);  // frames 1..6: five frames counted
  world.time().timeScale = 0.0f;
  Step(100);
  EXPECT_EQ(waiter.resumedAt, 0);
  world.time().timeScale = 1.0f;
  Step(20);
  // The wait needs 15 frames and had 5 by frame 6. Frames 7 to 106 are paused and add nothing, so
  // the last 10 end at frame 116.
  EXPECT_EQ(waiter.resumedAt, 116);  // the ten frames still owed
}

// ---- order within a frame ----

class Orderer : public Probe {
 public:
  using Probe::Probe;
  void Start() override { StartRoutine(Run()); }
  void Update() override { Note("update"); }
  void LateUpdate() override { Note("late"); }
  Routine Run() {
    Note("start");
    co_await WaitForEndOfFrame();  // this frame's end
    Note("eof");
    co_await Nested<WaitForEndOfFrame>();  // started at a frame's end: the next one's end
    Note("eof");
    co_await NextFrame();  // awaited at the end of frame 2: after frame 3's Update
    Note("next");
    co_await Nested<NextFrame>();  // started after Update: the following frame
    Note("next");
  }
  // Waits in a routine of its own, so the outer's next note shows whether it goes on in the same
  // stage right after the nested one ends.
  template <class Wait>
  Routine Nested() {
    co_await Wait();
    Note("nested");
  }
};

TEST_F(RoutineTest, FrameWaitsResumeAtTheirStage) {
  Make<Orderer>();
  // Notes the render stage, which places the end-of-frame waits after rendering and not merely
  // after LateUpdate.
  world.renderStage = [&] {
    events.push_back("render@" + std::to_string(world.time().frameCount));
  };
  Step(4);
  const RoutineEvents expected = {
      "start@1",  "update@1", "late@1",   "render@1", "eof@1",  //
      "update@2", "late@2",   "render@2", "nested@2", "eof@2",  //
      "update@3", "next@3",   "late@3",   "render@3",           //
      "update@4", "nested@4", "next@4",   "late@4",   "render@4",
  };
  // NextFrame resumes between Update and LateUpdate, hence "next@3" after "update@3" and before
  // "late@3". A wait for the end of the frame that is begun at a frame's end does not finish in
  // that same pass, hence "nested@2".
  EXPECT_EQ(events, expected);
}

// ---- conditions ----

class Conditional : public Probe {
 public:
  using Probe::Probe;
  Routine Run() {
    co_await WaitUntil([this] {
      ++checks;
      return ready;
    });
    Note("until");
    // A condition that already lets the routine pass does not suspend it, so this note and the one
    // before carry the same frame.
    co_await WaitWhile([this] { return !ready; });  // already false: no wait
    Note("while passed");
    co_await WaitWhile([this] { return holding; });
    Note("released");
  }
  bool ready = false;
  bool holding = true;
  int checks = 0;
};

TEST_F(RoutineTest, ConditionsAreCheckedWhenAwaitedThenOncePerFrame) {
  auto& c = Make<Conditional>();
  Step(1);
  c.StartRoutine(c.Run());
  // The first check happens inside StartRoutine, before another frame runs.
  EXPECT_EQ(c.checks, 1);
  Step(3);
  // Frames 2, 3 and 4 add one check each to the first.
  EXPECT_EQ(c.checks, 4);
  EXPECT_FALSE(SawPrefix("until"));
  c.ready = true;
  Step(1);
  // The fifth check, in frame 5, finds the flag set and the routine goes on in that frame.
  EXPECT_EQ(c.checks, 5);
  EXPECT_TRUE(Saw("until@5"));
  EXPECT_TRUE(Saw("while passed@5"));
  Step(2);
  EXPECT_FALSE(SawPrefix("released"));
  c.holding = false;
  Step(1);
  // Frames 6 and 7 hold the routine, and the flag cleared before frame 8 releases it there.
  EXPECT_TRUE(Saw("released@8"));
}

// ---- nesting ----

enum class NestForm { ByHandle, Direct };

class Nester : public Probe {
 public:
  using Probe::Probe;
  // With frames at 0 the loop awaits nothing, so the routine ends without suspending.
  Routine Inner(int frames) {
    Sentinel s{events_, "inner locals destroyed"};
    for (int i = 0; i < frames; ++i) co_await NextFrame();
    Note("inner done");
  }
  Routine Outer(NestForm form, int innerFrames) {
    Sentinel s{events_, "outer locals destroyed"};
    // Both ways of nesting must behave alike: awaiting the handle of a started routine, and
    // awaiting the routine itself.
    if (form == NestForm::ByHandle)
      co_await StartRoutine(Inner(innerFrames));
    else
      co_await Inner(innerFrames);
    Note("outer after");
  }
  Routine AwaitHandle(RoutineHandle other) {
    co_await other;
    Note("waiter resumed");
  }
};

TEST_F(RoutineTest, NestedRoutineFinishesBeforeItsOuterGoesOn) {
  for (NestForm form : {NestForm::ByHandle, NestForm::Direct}) {
    SCOPED_TRACE(form == NestForm::ByHandle ? "by handle" : "direct");
    platform::World w;
    RoutineEvents e;
    auto& n = w.CreateObject("nester").AddComponent<Nester>(e);
    w.RunFrame(kStep);
    n.StartRoutine(n.Outer(form, 2));
    for (int i = 0; i < 5; ++i) w.RunFrame(kStep);
    // Started after frame 1, the inner waits through frames 2 and 3. Its locals are gone before
    // the outer goes on, and the outer does so in frame 3 without losing a frame.
    const RoutineEvents expected = {"inner done@3", "inner locals destroyed", "outer after@3",
                                    "outer locals destroyed"};
    EXPECT_EQ(e, expected);
    EXPECT_EQ(w.routines().RunningCount(), 0);
  }
}

TEST_F(RoutineTest, NestedRoutineThatNeverSuspendsDoesNotSuspendItsOuter) {
  auto& n = Make<Nester>();
  Step(1);
  n.StartRoutine(n.Outer(NestForm::Direct, 0));
  // The frame count is still 1 because the whole chain ran to its end inside StartRoutine.
  EXPECT_TRUE(Saw("outer after@1"));
  EXPECT_EQ(world.routines().RunningCount(), 0);
}

TEST_F(RoutineTest, StoppingTheOuterStopsTheInner) {
  for (NestForm form : {NestForm::ByHandle, NestForm::Direct}) {
    SCOPED_TRACE(form == NestForm::ByHandle ? "by handle" : "direct");
    platform::World w;
    RoutineEvents e;
    auto& n = w.CreateObject("nester").AddComponent<Nester>(e);
    auto outer = n.StartRoutine(n.Outer(form, 3));
    // One frame resumes the inner once, so it is in the middle of its loop when the outer is
    // stopped.
    w.RunFrame(kStep);
    n.StopRoutine(outer);
    for (int i = 0; i < 5; ++i) w.RunFrame(kStep);
    // The inner's locals go first, then the outer's. No note with a frame number appears, so
    // neither body went on in the five frames that followed.
    const RoutineEvents expected = {"inner locals destroyed", "outer locals destroyed"};
    EXPECT_EQ(e, expected);
    EXPECT_EQ(w.routines().RunningCount(), 0);
  }
}

TEST_F(RoutineTest, AwaitingARoutineThatIsStoppedResumesNextFrame) {
  auto& n = Make<Nester>();
  auto inner = n.StartRoutine(n.Inner(100));
  n.StartRoutine(n.AwaitHandle(inner));
  Step(2);
  n.StopRoutine(inner);
  // Stopping the inner does not resume the waiter within the StopRoutine call. It goes on in the
  // next frame, as if the inner had ended.
  EXPECT_FALSE(SawPrefix("waiter resumed"));
  Step(1);
  EXPECT_TRUE(Saw("waiter resumed@3"));
}

// ---- stopping with the owner ----

enum class Ending { DestroyObject, DestroyComponent, DeactivateObject, DeactivateParent };

class Holder : public Probe {
 public:
  using Probe::Probe;
  // Starts a routine and a delayed call that are both due after 0.1 s, so one run shows whether
  // the ending of the owner stops both.
  void Start() override {
    StartRoutine(Hold());
    Invoke("Ping", 0.1f);
  }
  void Ping() { Note("ping"); }
  Routine Hold() {
    Sentinel s{events_, "locals destroyed"};
    co_await WaitForSeconds(0.1f);
    Note("after wait");
  }
  // Lists the methods that Invoke can find by name. A name that is not listed is refused with an
  // error.
  TESSERA_METHODS(Holder, TESSERA_METHOD(Ping))
};

TEST_F(RoutineTest, RoutinesAndDelayedCallsStopWithTheirOwner) {
  const struct {
    const char* name;
    Ending ending;
  } cases[] = {
      {"object destroyed", Ending::DestroyObject},
      {"component destroyed", Ending::DestroyComponent},
      {"object deactivated", Ending::DeactivateObject},
      {"parent deactivated", Ending::DeactivateParent},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::World w;
    RoutineEvents e;
    auto& parent = w.CreateObject("parent");
    auto& child = w.CreateObject("child", &parent.transform());
    auto& holder = child.AddComponent<Holder>(e);
    w.RunFrame(kStep);
    // Makes sure that the call is pending. Otherwise a missing "ping" later on would prove
    // nothing.
    ASSERT_TRUE(holder.IsInvoking("Ping"));
    switch (c.ending) {
      case Ending::DestroyObject:
        w.Destroy(child);
        break;
      case Ending::DestroyComponent:
        w.Destroy(holder);
        break;
      case Ending::DeactivateObject:
        child.SetActive(false);
        break;
      case Ending::DeactivateParent:
        parent.SetActive(false);
        break;
    }
    // Twenty frames are about a third of a second, well past the 0.1 s at which the wait and the
    // call were due.
    for (int i = 0; i < 20; ++i) w.RunFrame(kStep);
    if (c.ending == Ending::DeactivateObject || c.ending == Ending::DeactivateParent) {
      parent.SetActive(true);  // coming back does not bring the routine or the call back
      child.SetActive(true);
      for (int i = 0; i < 20; ++i) w.RunFrame(kStep);
    }
    // The one entry comes from the stopped routine's locals. A "ping" or an "after wait" here
    // would mean that something outlived its owner.
    EXPECT_EQ(e, RoutineEvents{"locals destroyed"});
    EXPECT_EQ(w.routines().RunningCount(), 0);
  }
}

TEST_F(RoutineTest, InactiveOwnerCannotStartARoutine) {
  auto& go = world.CreateObject("sleeper", nullptr, false);
  auto& n = go.AddComponent<Nester>(events);
  LogCapture log;
  // Outer is called, but its body does not begin before StartRoutine lets it. Had it run, its
  // Sentinel would have left a note.
  EXPECT_FALSE(n.StartRoutine(n.Outer(NestForm::Direct, 0)));
  EXPECT_TRUE(events.empty());  // the body never ran
  EXPECT_TRUE(log.Contains(LogLevel::Error, "inactive"));
}

// ---- stopping from inside and during the resume pass ----

enum class SelfStop { ByHandle, AllRoutines, DeactivateOwnObject, DestroyedOwnObject };

class Quitter : public Probe {
 public:
  using Probe::Probe;
  Routine Quit(SelfStop how) {
    Sentinel s{events_, "locals destroyed"};
    co_await NextFrame();
    // Four ways to stop the routine while it is the one running. Its frame cannot be destroyed at
    // that point, so the code after the switch still runs.
    switch (how) {
      case SelfStop::ByHandle:
        StopRoutine(self);
        break;
      case SelfStop::AllRoutines:
        StopAllRoutines();
        break;
      case SelfStop::DeactivateOwnObject:
        gameObject().SetActive(false);
        break;
      case SelfStop::DestroyedOwnObject:
        world().Destroy(gameObject());
        break;
    }
    Note("rest of the stretch");  // runs: a routine runs on to its next co_await
    co_await NextFrame();
    Note("after stop");
  }
  // Filled in by the test after StartRoutine has returned, which is in time because the body reads
  // it after its first wait.
  RoutineHandle self;
};

TEST_F(RoutineTest, RoutineCanStopItself) {
  for (SelfStop how : {SelfStop::ByHandle, SelfStop::AllRoutines, SelfStop::DeactivateOwnObject,
                       SelfStop::DestroyedOwnObject}) {
    SCOPED_TRACE(static_cast<int>(how));
    platform::World w;
    RoutineEvents e;
    auto& q = w.CreateObject("quitter").AddComponent<Quitter>(e);
    q.self = q.StartRoutine(q.Quit(how));
    for (int i = 0; i < 5; ++i) w.RunFrame(kStep);
    // The routine is started before the first frame, so its first wait ends in frame 1. Its locals
    // go when it reaches the next co_await, and "after stop" is not reached.
    const RoutineEvents expected = {"rest of the stretch@1", "locals destroyed"};
    EXPECT_EQ(e, expected);
    EXPECT_EQ(w.routines().RunningCount(), 0);
  }
}

class Deserter : public Probe {
 public:
  using Probe::Probe;
  Routine Run() {
    Sentinel s{events_, "locals destroyed"};
    // Lives in the routine's frame and is read after the stop: the frame must outlive the call.
    const std::string label = "condition went on after the stop";
    int checks = 0;
    co_await WaitUntil([this, &label, &checks] {
      // The first check, made when the wait begins, returns false. The second comes in frame 1 and
      // deactivates the owner from inside the condition.
      if (++checks < 2) return false;
      gameObject().SetActive(false);
      events_.push_back(label);
      // Returning true does not bring the routine back: it was stopped during the check, so "after
      // condition" must not appear.
      return true;
    });
    Note("after condition");
  }
};

TEST_F(RoutineTest, ConditionCanStopItsOwnRoutine) {
  auto& d = Make<Deserter>();
  d.StartRoutine(d.Run());
  Step(3);
  EXPECT_EQ(events, (RoutineEvents{"condition went on after the stop", "locals destroyed"}));
  EXPECT_EQ(world.routines().RunningCount(), 0);
}

// Two routines resumed in the same pass, the first stopping the second (not yet resumed) or
// the second stopping the first (already resumed and suspended again).
class Rival : public Probe {
 public:
  using Probe::Probe;
  // By value: a reference parameter would dangle once the caller's temporary is gone.
  Routine Run(std::string name) {
    Sentinel s{events_, name + " locals destroyed"};
    co_await NextFrame();
    // Null for the routine that does no stopping.
    if (victim) StopRoutine(*victim);
    Note(name + " went on");
    co_await NextFrame();
    Note(name + " second frame");
  }
  // Points at a handle held by the test, and is set once both routines have been started and their
  // handles are known.
  RoutineHandle* victim = nullptr;
};

TEST_F(RoutineTest, RoutineCanStopAnotherDuringThePass) {
  for (bool firstStopsSecond : {true, false}) {
    SCOPED_TRACE(firstStopsSecond ? "first stops second" : "second stops first");
    platform::World w;
    RoutineEvents e;
    auto& a = w.CreateObject("a").AddComponent<Rival>(e);
    auto& b = w.CreateObject("b").AddComponent<Rival>(e);
    RoutineHandle ha = a.StartRoutine(a.Run("a"));
    RoutineHandle hb = b.StartRoutine(b.Run("b"));
    (firstStopsSecond ? a.victim : b.victim) = firstStopsSecond ? &hb : &ha;
    for (int i = 0; i < 4; ++i) w.RunFrame(kStep);
    // The routine started first resumes first. A stopped b is still suspended, so its locals go at
    // once, before "a went on@1". In the other case a has already had its turn, and is destroyed
    // while waiting for frame 2.
    const RoutineEvents expected =
        firstStopsSecond ? RoutineEvents{"b locals destroyed", "a went on@1", "a second frame@2",
                                         "a locals destroyed"}
                         : RoutineEvents{"a went on@1", "a locals destroyed", "b went on@1",
                                         "b second frame@2", "b locals destroyed"};
    EXPECT_EQ(e, expected);
  }
}

// Ended routines leave their places (task, owner entry, frame) for the next ones: a handle of
// an ended routine still names nothing, and the owner's entry works again.
TEST_F(RoutineTest, AnEndedRoutinesPlaceIsReusedWithoutReusingItsHandle) {
  auto& rival = Make<Rival>();
  const RoutineHandle first = rival.StartRoutine(rival.Run("first"));
  // The routine resumes in frames 1 and 2 and ends in the second, so three frames are enough.
  Step(3);  // it ends, and its place is given back
  EXPECT_TRUE(Saw("first locals destroyed"));
  EXPECT_FALSE(world.routines().IsRunning(first));

  // Several rounds, so that a place is given back and taken again more than once while the first
  // handle is kept.
  for (int round = 0; round < 3; ++round) {
    const std::string name = "again" + std::to_string(round);
    const RoutineHandle again = rival.StartRoutine(rival.Run(name));
    EXPECT_FALSE(again == first);
    // The old handle may point at the place that the new routine now uses. It must not match it,
    // or this call would stop the wrong routine.
    rival.StopRoutine(first);  // an old handle stops nothing
    EXPECT_TRUE(world.routines().IsRunning(again));
    EXPECT_EQ(world.routines().RunningCount(), 1);
    Step(3);
    EXPECT_TRUE(SawPrefix(name + " second frame"));
    EXPECT_TRUE(Saw(name + " locals destroyed"));
  }
  // The owner's entry went back with its last routine; the next one's entry stops it.
  const RoutineHandle last = rival.StartRoutine(rival.Run("last"));
  // Deactivating the object goes through the owner's entry and not through a handle, so it checks
  // that the entry finds the newest routine.
  rival.gameObject().SetActive(false);
  EXPECT_FALSE(world.routines().IsRunning(last));
  EXPECT_TRUE(Saw("last locals destroyed"));
}

class Mutineer : public Probe {
 public:
  using Probe::Probe;
  Routine Inner() {
    Sentinel s{events_, "inner locals destroyed"};
    co_await NextFrame();
    StopRoutine(outer);  // the outer is suspended, awaiting this very routine
    Note("inner went on");
    co_await NextFrame();
    Note("inner second frame");
  }
  Routine Outer() {
    Sentinel s{events_, "outer locals destroyed"};
    co_await Inner();
    Note("outer after");
  }
  // Set after StartRoutine returns. Inner reads it after its first wait, so the handle is there by
  // then.
  RoutineHandle outer;
};

TEST_F(RoutineTest, InnerRoutineCanStopItsOuter) {
  auto& m = Make<Mutineer>();
  m.outer = m.StartRoutine(m.Outer());
  Step(4);
  // The outer is suspended, so its locals go at once. The inner is running, so it notes its line
  // and is destroyed at its next co_await, without a second frame.
  const RoutineEvents expected = {"outer locals destroyed", "inner went on@1",
                                  "inner locals destroyed"};
  EXPECT_EQ(events, expected);
  EXPECT_EQ(world.routines().RunningCount(), 0);
}

// ---- exceptions ----

enum class Throw { InBody, InConditionWhenAwaited, InConditionLater };

class Thrower : public Probe {
 public:
  using Probe::Probe;
  Routine Fail(Throw where) {
    Sentinel s{events_, "locals destroyed"};
    co_await NextFrame();
    int calls = 0;
    if (where == Throw::InBody) throw std::runtime_error("paint ran dry");
    // The lambda captures by reference. What it reads lives in the routine's frame, which lasts as
    // long as the wait does.
    co_await WaitUntil([&]() -> bool {
      // In the later case the checks count 1 when awaited, 2 in the next frame and 3 in the one
      // after, where it throws. In the awaited case the first check throws.
      if (where == Throw::InConditionWhenAwaited || ++calls > 2)
        throw std::runtime_error("paint ran dry");
      return false;
    });
    Note("after condition");
  }
  Routine Outer(Throw where) {
    // Awaits a routine that fails. The exception does not travel up: the outer goes on as if the
    // inner had ended.
    co_await Fail(where);
    Note("outer after");
  }
};

TEST_F(RoutineTest, ExceptionEndsTheRoutineAndIsLogged) {
  for (Throw where : {Throw::InBody, Throw::InConditionWhenAwaited, Throw::InConditionLater}) {
    SCOPED_TRACE(static_cast<int>(where));
    platform::World w;
    RoutineEvents e;
    auto& t = w.CreateObject("thrower").AddComponent<Thrower>(e);
    LogCapture log;
    t.StartRoutine(t.Outer(where));
    // The exception must stay inside the routine. If it left RunFrame, it would break the frame
    // loop for everything else.
    for (int i = 0; i < 6; ++i) EXPECT_NO_THROW(w.RunFrame(kStep));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "paint ran dry"));
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(e.front(), "locals destroyed");
    // Two entries: the failed routine's locals first, then the outer's note. The single log line
    // above shows that the failure is reported once.
    EXPECT_EQ(e.size(), 2u);
    EXPECT_TRUE(
        std::any_of(e.begin(), e.end(), [](auto& s) { return s.rfind("outer after", 0) == 0; }));
    EXPECT_EQ(w.routines().RunningCount(), 0);
  }
}

// ---- delayed calls ----

class Caller : public Probe {
 public:
  using Probe::Probe;
  void Ping() { Note("ping"); }
  void Tick() {
    Note("tick");
    // Cancels the repeating call from inside that very call once the limit is reached.
    if (++ticks == tickLimit) CancelInvoke("Tick");
  }
  int ticks = 0;
  // The count rises from 0 and is raised before it is compared, so -1 is not met and the call
  // repeats without a limit.
  int tickLimit = -1;
  TESSERA_METHODS(Caller, TESSERA_METHOD(Ping), TESSERA_METHOD(Tick))
};

TEST_F(RoutineTest, InvokeFiresOnceAtItsFrame) {
  const struct {
    float timeScale;
    float delay;
    RoutineEvents expected;
  } cases[] = {
      {1.0f, 0.5f, {"ping@31"}},
      {2.0f, 0.5f, {"ping@16"}},
      {0.0f, 0.5f, {}},
      {1.0f, 0.0f, {"ping@2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "scale " << c.timeScale << " delay " << c.delay);
    platform::World w;
    RoutineEvents e;
    auto& caller = w.CreateObject("caller").AddComponent<Caller>(e);
    w.time().timeScale = c.timeScale;
    w.RunFrame(kStep);
    // Invoked after frame 1. Half a second is 30 steps, so the call comes in frame 31, or after 15
    // steps in frame 16 at double speed. A delay of zero still waits for the next frame.
    caller.Invoke("Ping", c.delay);
    for (int i = 0; i < 100; ++i) w.RunFrame(kStep);
    EXPECT_EQ(e, c.expected);
    // At scale 0 the call does not come due, but it stays pending instead of being dropped.
    EXPECT_EQ(caller.IsInvoking("Ping"), c.timeScale == 0.0f);
  }
}

TEST_F(RoutineTest, InvokeRepeatingKeepsItsRhythmUntilCancelled) {
  auto& caller = Make<Caller>();
  Step(1);
  caller.InvokeRepeating("Tick", 1.0f, 0.5f);
  Step(130);
  // The first call comes 60 frames after frame 1, then one every 30 frames. The run ends at frame
  // 131, before the next one at 151.
  EXPECT_EQ(events, (RoutineEvents{"tick@61", "tick@91", "tick@121"}));
  caller.CancelInvoke("Tick");
  // Reaches frame 191, past the calls that would have come at 151 and 181.
  Step(60);
  EXPECT_EQ(events.size(), 3u);
}

TEST_F(RoutineTest, RepeatingCallCanCancelItself) {
  auto& caller = Make<Caller>();
  caller.tickLimit = 3;
  caller.InvokeRepeating("Tick", 0.0f, 0.1f);
  // Sixty frames leave room for about ten calls at 0.1 s, so stopping at three is the work of the
  // cancel.
  Step(60);
  EXPECT_EQ(caller.ticks, 3);
  EXPECT_FALSE(caller.IsInvoking());
}

TEST_F(RoutineTest, CancelInvokeByNameLeavesOthers) {
  auto& caller = Make<Caller>();
  auto& other = Make<Caller>();
  caller.Invoke("Ping", 0.5f);
  caller.InvokeRepeating("Tick", 0.1f, 0.1f);
  other.Invoke("Ping", 0.5f);
  // Takes out one name on one component: its own "Tick" and the other component's "Ping" stay
  // pending.
  caller.CancelInvoke("Ping");
  EXPECT_FALSE(caller.IsInvoking("Ping"));
  EXPECT_TRUE(caller.IsInvoking("Tick"));
  EXPECT_TRUE(other.IsInvoking("Ping"));
  Step(40);
  // Invoked before the first frame, so 30 steps end at frame 30. Two equal notes here would mean
  // that the cancelled call fired as well.
  EXPECT_EQ(std::count(events.begin(), events.end(), "ping@30"), 1);  // the other's only
  EXPECT_GT(caller.ticks, 0);
  // Without a name it cancels whatever this component still has pending.
  caller.CancelInvoke();
  EXPECT_FALSE(caller.IsInvoking());
  const int ticks = caller.ticks;
  Step(30);
  EXPECT_EQ(caller.ticks, ticks);
}

TEST_F(RoutineTest, InvokeOfAnUnlistedMethodIsRefusedWithAnError) {
  auto& caller = Make<Caller>();
  LogCapture log;
  caller.Invoke("EnableNoThanks", 0.1f);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "no method EnableNoThanks on Caller"));
  EXPECT_FALSE(caller.IsInvoking());
  // The method is listed this time, but a repeat interval of zero is refused too and adds the
  // second log line.
  caller.InvokeRepeating("Tick", 0.1f, 0.0f);
  EXPECT_EQ(log.Lines().size(), 2u);
  EXPECT_FALSE(caller.IsInvoking());
}

}  // namespace
