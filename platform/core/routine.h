// Routines: coroutines owned by a component and resumed by the frame loop, the waits they
// await, delayed calls by method name, and Behaviour, the component base that offers them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/block_pool.h"
#include "platform/core/coro.h"
#include "platform/core/object.h"

namespace platform {

class World;
class RoutineScheduler;
namespace detail {
struct RoutineTask;
}

/// Resumes after this many scaled seconds (time().deltaTime summed from the next frame on).
/// Under timeScale 0 it does not progress; 0 or less resumes next frame.
struct WaitForSeconds {
  explicit WaitForSeconds(float s) : seconds(s) {}
  float seconds;
};

/// Resumes after this many real seconds (unscaledDeltaTime): runs on while timeScale is 0.
struct WaitForSecondsRealtime {
  explicit WaitForSecondsRealtime(float s) : seconds(s) {}
  float seconds;
};

/// Resumes in the next frame, after its Update stage.
struct NextFrame {};

/// Resumes after the render stage of this frame (of the next one when awaited at that point).
struct WaitForEndOfFrame {};

/// Resumes once `condition` holds: checked when awaited (a true condition does not wait), then
/// once per frame after Update. Other waits (a tween's completion) are built on this one.
///
/// g++ 12 destroys a lambda written inside a co_await expression twice (the second time from a
/// stale copy; the same goes for any brace-initialised temporary there). A lambda written in the
/// co_await must therefore be trivially destructible: capture by reference, `this`, pointers or
/// numbers, never a Ref, a Tween or a string by value. A function that returns a WaitUntil (like
/// a tween wait) may capture anything: its lambda is not part of the co_await expression.
struct WaitUntil {
  explicit WaitUntil(std::function<bool()> c) : condition(std::move(c)) {}
  std::function<bool()> condition;
};

/// Resumes once `condition` no longer holds; checked like WaitUntil (same rule for lambdas).
struct WaitWhile {
  explicit WaitWhile(std::function<bool()> c) : condition(std::move(c)) {}
  std::function<bool()> condition;
};

/// Names a started routine. Ids are never reused, so a handle of an ended routine stays harmless.
struct RoutineHandle {
  std::uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  bool operator==(const RoutineHandle& other) const { return id == other.id; }
};

/// The return type of a routine. Inside one, co_await any of the waits above, a RoutineHandle
/// (waits until that routine ends: at once when it runs to its end, in the next frame when it is
/// stopped) or another Routine (starts it nested, with the same owner, and waits for it). A
/// Routine does nothing until a scheduler starts it; one dropped unstarted never runs. Take
/// parameters by value: a reference parameter dangles once the caller's temporary is gone.
class Routine {
 public:
  struct Awaiter {
    bool ready;
    bool await_ready() const noexcept { return ready; }
    void await_suspend(coro::coroutine_handle<>) const noexcept {}
    void await_resume() const noexcept {}
  };

  struct promise_type {
    // Frames come from the block pool: a routine started every few frames (a coin's flight)
    // reuses the frame of one that ended.
    static void* operator new(std::size_t size) { return block_pool::Allocate(size); }
    static void operator delete(void* frame, std::size_t size) noexcept {
      block_pool::Free(frame, size);
    }

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    coro::suspend_always initial_suspend() noexcept { return {}; }
    coro::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    /// Logs the exception as an error line; the routine then ends.
    void unhandled_exception();

    // Each wait is recorded on the routine's task; the awaiter suspends unless it is over.
    Awaiter await_transform(WaitForSeconds wait);
    Awaiter await_transform(WaitForSecondsRealtime wait);
    Awaiter await_transform(NextFrame wait);
    Awaiter await_transform(WaitForEndOfFrame wait);
    Awaiter await_transform(WaitUntil wait);
    Awaiter await_transform(WaitWhile wait);
    Awaiter await_transform(RoutineHandle routine);
    Awaiter await_transform(Routine&& nested);

    detail::RoutineTask* task = nullptr;  // set when a scheduler starts the routine
  };
  using Handle = coro::coroutine_handle<promise_type>;

  Routine() = default;
  Routine(Routine&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  Routine& operator=(Routine&& other) noexcept;
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine();

  explicit operator bool() const { return static_cast<bool>(handle_); }

 private:
  friend class RoutineScheduler;
  explicit Routine(Handle handle) : handle_(handle) {}
  Handle Release() {
    Handle h = handle_;
    handle_ = nullptr;
    return h;
  }

  Handle handle_ = nullptr;
};

namespace detail {

// What a suspended routine waits for.
struct RoutineWait {
  enum class Kind { None, Seconds, Realtime, NextFrame, EndOfFrame, Condition, Routine };
  Kind kind = Kind::None;
  float seconds = 0.0f;
  double elapsed = 0.0;
  std::uint64_t since = 0;  // frame (or end-of-frame pass) in which the wait began
  std::function<bool()> condition;
  std::uint64_t routine = 0;
};

// One started routine; owned by the scheduler, kept until the end of the pass it died in.
struct RoutineTask {
  RoutineScheduler* scheduler = nullptr;
  std::uint64_t id = 0;
  std::uint64_t startedBy = 0;  // the routine that was running when this one started
  Ref<Component> owner;
  const Component* ownerKey = nullptr;  // still valid as a key after the owner is gone
  Routine::Handle handle = nullptr;
  RoutineWait wait;
  std::vector<std::uint64_t> waiters;  // routines that awaited this one (some may have moved on)
  bool running = false;
  bool stopRequested = false;  // stopped while running: destroyed when it next suspends
  bool dead = false;
};

// One pending Invoke/InvokeRepeating.
struct DelayedCall {
  Ref<Component> owner;
  const Component* ownerKey = nullptr;
  std::string method;
  double elapsed = 0.0;
  float due = 0.0f;      // seconds until the next call, counted from the last one
  float repeat = -1.0f;  // seconds between repeats; negative for a single call
  int since = 0;         // frame in which it was scheduled
  bool done = false;
};

}  // namespace detail

/// Runs every routine and delayed call of one World. Routines run synchronously up to their
/// first suspension when started; afterwards the frame resumes them in start order. Stopping
/// any routine, from anywhere (including its own code or another routine's) is safe: a routine
/// that is running when it is stopped runs on to its next co_await and is destroyed there.
class RoutineScheduler {
 public:
  explicit RoutineScheduler(World& world);
  ~RoutineScheduler();
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;

  /// Resumes routines waiting on time, frames or conditions; runs due delayed calls.
  void ResumeAfterUpdate();
  /// Resumes routines waiting for the end of the frame.
  void ResumeEndOfFrame();
  /// Stops every routine and delayed call owned by `owner`.
  void StopAllOwnedBy(const Component& owner);

  /// Starts `routine` owned by `owner` and runs it to its first suspension. An owner whose
  /// object is inactive cannot start routines: that logs an error and returns a null handle.
  RoutineHandle Start(Component& owner, Routine routine);
  /// Stops the routine (destroying its frame, so its locals' destructors run) and any routine
  /// it started and is waiting for. A null or ended handle is ignored.
  void Stop(RoutineHandle routine);
  /// Stops the owner's routines; its delayed calls stay.
  void StopRoutinesOf(const Component& owner);
  bool IsRunning(RoutineHandle routine) const;
  /// Routines started and not yet ended.
  int RunningCount() const;

  /// Calls the owner's public method `method` (from its MethodTable) after `delaySeconds` of
  /// scaled time, then every `repeatSeconds` when that is given (> 0). A method the owner's class
  /// does not list logs an error now and schedules nothing.
  void Invoke(Component& owner, std::string_view method, float delaySeconds,
              float repeatSeconds = -1.0f);
  void CancelInvoke(const Component& owner);
  void CancelInvoke(const Component& owner, std::string_view method);
  bool IsInvoking(const Component& owner) const;
  bool IsInvoking(const Component& owner, std::string_view method) const;

 private:
  friend struct Routine::promise_type;
  using Task = detail::RoutineTask;

  void Resume(Task& task);
  void StopTask(Task& task);
  void Kill(Task& task);
  void Finish(Task& task);
  void WakeWaitersOf(Task& ended, bool now);
  Task* Find(std::uint64_t id) const;
  Routine::Awaiter Await(Task& task, detail::RoutineWait wait);
  bool IsDue(Task& task);
  void RunDueCalls();
  void EndCall(detail::DelayedCall& call);
  void Hold(const Component* owner);
  void Release(const Component* owner);
  void Compact();

  World& world_;
  std::vector<std::unique_ptr<Task>> tasks_;
  std::vector<std::unique_ptr<Task>> spareTasks_;  // ended, kept for the next Start
  std::vector<std::unique_ptr<detail::DelayedCall>> calls_;
  std::unordered_map<const Component*, int> holdings_;  // live routines + calls per owner
  std::vector<decltype(holdings_)::node_type> spareHoldings_;  // entries erased, for reuse
  Task* running_ = nullptr;
  std::uint64_t nextId_ = 0;
  std::uint64_t endPasses_ = 0;
  int depth_ = 0;  // passes and resumes on the stack: dead entries are erased only at 0
  bool tearingDown_ = false;
};

/// Component base for game behaviours: routines and delayed calls as members, owned by this
/// component, so game code reads `StartRoutine(Blink(3))` and `Invoke("EnableNoThanks", 2.0f)`.
class Behaviour : public Component {
 public:
  // The waits, reachable unqualified from member routines of derived classes.
  using Routine = platform::Routine;
  using RoutineHandle = platform::RoutineHandle;
  using WaitForSeconds = platform::WaitForSeconds;
  using WaitForSecondsRealtime = platform::WaitForSecondsRealtime;
  using NextFrame = platform::NextFrame;
  using WaitForEndOfFrame = platform::WaitForEndOfFrame;
  using WaitUntil = platform::WaitUntil;
  using WaitWhile = platform::WaitWhile;

  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(RoutineHandle routine);
  void StopAllRoutines();

  /// Calls the named method of this component (listed with TESSERA_METHODS) after
  /// `delaySeconds` of scaled time.
  void Invoke(std::string_view method, float delaySeconds);
  void InvokeRepeating(std::string_view method, float delaySeconds, float repeatSeconds);
  void CancelInvoke();
  void CancelInvoke(std::string_view method);
  bool IsInvoking() const;
  bool IsInvoking(std::string_view method) const;
};

}  // namespace platform
