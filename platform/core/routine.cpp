// The routine scheduler: starting, resuming and stopping routines, the waits' bookkeeping,
// delayed calls by name, and Behaviour's member API over them.
#include "platform/core/routine.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <string>

#include "platform/core/log.h"
#include "platform/core/method_table.h"
#include "platform/core/world.h"

namespace platform {

namespace {

// A wait counts as over this close to its length, so float sums of frame times end it on the
// frame a person would count (0.25 s at 1/60 s frames: the 15th), however they round.
constexpr double kWaitSlackSeconds = 1e-5;

std::string CurrentExceptionText() {
  try {
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown exception";
  }
}

std::string OwnerLabel(const Ref<Component>& owner) {
  return owner ? "\"" + owner->name() + "\"" : "a destroyed owner";
}

}  // namespace

// ---- Routine ----

Routine& Routine::operator=(Routine&& other) noexcept {
  if (this != &other) {
    if (handle_) handle_.destroy();
    handle_ = other.Release();
  }
  return *this;
}

Routine::~Routine() {
  if (handle_) handle_.destroy();
}

void Routine::promise_type::unhandled_exception() {
  const std::string text = CurrentExceptionText();
  LogError("routine of " + (task ? OwnerLabel(task->owner) : std::string("no owner")) +
           " ended by an exception: " + text);
}

using Wait = detail::RoutineWait;
using Kind = detail::RoutineWait::Kind;

Routine::Awaiter Routine::promise_type::await_transform(WaitForSeconds wait) {
  Wait w;
  w.kind = Kind::Seconds;
  w.seconds = wait.seconds;
  return task->scheduler->Await(*task, std::move(w));
}

Routine::Awaiter Routine::promise_type::await_transform(WaitForSecondsRealtime wait) {
  Wait w;
  w.kind = Kind::Realtime;
  w.seconds = wait.seconds;
  return task->scheduler->Await(*task, std::move(w));
}

Routine::Awaiter Routine::promise_type::await_transform(NextFrame) {
  Wait w;
  w.kind = Kind::NextFrame;
  return task->scheduler->Await(*task, std::move(w));
}

Routine::Awaiter Routine::promise_type::await_transform(WaitForEndOfFrame) {
  Wait w;
  w.kind = Kind::EndOfFrame;
  return task->scheduler->Await(*task, std::move(w));
}

Routine::Awaiter Routine::promise_type::await_transform(WaitUntil wait) {
  if (!task->stopRequested && (!wait.condition || wait.condition())) return Awaiter{true};
  Wait w;
  w.kind = Kind::Condition;
  w.condition = std::move(wait.condition);
  return task->scheduler->Await(*task, std::move(w));
}

Routine::Awaiter Routine::promise_type::await_transform(WaitWhile wait) {
  std::function<bool()> holds = std::move(wait.condition);
  if (!holds) return await_transform(WaitUntil(nullptr));
  return await_transform(WaitUntil([holds = std::move(holds)] { return !holds(); }));
}

Routine::Awaiter Routine::promise_type::await_transform(RoutineHandle routine) {
  RoutineScheduler& scheduler = *task->scheduler;
  if (!task->stopRequested && !scheduler.IsRunning(routine)) return Awaiter{true};
  Wait w;
  w.kind = Kind::Routine;
  w.routine = routine.id;
  return scheduler.Await(*task, std::move(w));
}

Routine::Awaiter Routine::promise_type::await_transform(Routine&& nested) {
  Component* owner = task->owner.get();
  if (!owner || task->stopRequested) return await_transform(RoutineHandle{});
  return await_transform(task->scheduler->Start(*owner, std::move(nested)));
}

// ---- RoutineScheduler ----

RoutineScheduler::RoutineScheduler(World& world) : world_(world) {
  // Entries for as many owners at once as a busy level has (coins in flight, each with its
  // routine), made now: the first of those moments allocates nothing either.
  constexpr int kOwnersAhead = 64;
  holdings_.reserve(kOwnersAhead);
  decltype(holdings_) made;
  for (std::uintptr_t i = 1; i <= kOwnersAhead; ++i)
    made.emplace(reinterpret_cast<const Component*>(i), 0);
  while (!made.empty()) spareHoldings_.push_back(made.extract(made.begin()));
}

// Frames are destroyed newest first, so a nested routine goes before the one awaiting it.
RoutineScheduler::~RoutineScheduler() {
  tearingDown_ = true;
  for (size_t i = tasks_.size(); i-- > 0;)
    if (!tasks_[i]->dead) Kill(*tasks_[i]);
}

RoutineHandle RoutineScheduler::Start(Component& owner, Routine routine) {
  if (!routine) return {};
  if (tearingDown_) return {};
  if (!owner.gameObject().activeInHierarchy()) {
    LogError("routine not started: \"" + owner.name() + "\" is inactive");
    return {};
  }
  std::unique_ptr<Task> task;
  if (spareTasks_.empty()) {
    task = std::make_unique<Task>();
  } else {
    task = std::move(spareTasks_.back());
    spareTasks_.pop_back();
  }
  Task& t = *task;
  t.scheduler = this;
  t.id = ++nextId_;
  t.startedBy = running_ ? running_->id : 0;
  t.owner = Ref<Component>(owner);
  t.ownerKey = &owner;
  t.handle = routine.Release();
  t.handle.promise().task = &t;
  tasks_.push_back(std::move(task));
  Hold(&owner);
  Resume(t);
  return {t.id};
}

void RoutineScheduler::Resume(Task& task) {
  ++depth_;  // keeps `task` (and any waiter woken below) from being erased under us
  task.wait = Wait{};
  Task* previous = running_;
  running_ = &task;
  task.running = true;
  task.handle.resume();  // never throws: unhandled_exception catches everything
  task.running = false;
  running_ = previous;
  if (task.stopRequested) {
    Kill(task);
    WakeWaitersOf(task, false);
  } else if (task.handle.done()) {
    Finish(task);
  }
  --depth_;
}

Routine::Awaiter RoutineScheduler::Await(Task& task, Wait wait) {
  const bool endOfFrame = wait.kind == Kind::EndOfFrame;
  wait.since = endOfFrame ? endPasses_ : static_cast<std::uint64_t>(world_.time().frameCount);
  if (wait.kind == Kind::Routine)
    if (Task* awaited = Find(wait.routine)) awaited->waiters.push_back(task.id);
  task.wait = std::move(wait);
  return Routine::Awaiter{false};
}

void RoutineScheduler::Stop(RoutineHandle routine) {
  if (Task* task = Find(routine.id)) StopTask(*task);
}

void RoutineScheduler::StopTask(Task& task) {
  if (task.dead) return;
  if (task.running) {
    task.stopRequested = true;
    return;
  }
  Kill(task);
  WakeWaitersOf(task, false);
}

// Ends the task for good: first the nested routine it started and awaits, then its own frame.
// It is marked dead before anything runs, so destructors that stop it again are harmless.
void RoutineScheduler::Kill(Task& task) {
  task.dead = true;
  Wait wait = std::move(task.wait);
  task.wait = Wait{};
  if (wait.kind == Kind::Routine)
    if (Task* nested = Find(wait.routine); nested && nested->startedBy == task.id)
      StopTask(*nested);
  Routine::Handle handle = task.handle;
  task.handle = nullptr;
  if (handle) handle.destroy();
  Release(task.ownerKey);
}

// A routine that ran to its end hands over to its waiters at once, in the same pass.
void RoutineScheduler::Finish(Task& task) {
  Kill(task);
  WakeWaitersOf(task, true);
}

// `now`: resume waiters right here; otherwise (a stop) they resume in the next frame, away
// from whatever code is doing the stopping.
void RoutineScheduler::WakeWaitersOf(Task& ended, bool now) {
  const std::vector<std::uint64_t> waiters = std::move(ended.waiters);
  ended.waiters.clear();
  for (std::uint64_t id : waiters) {
    Task* waiter = Find(id);  // a waiter that has moved on (or died) no longer counts
    if (!waiter || waiter->running || waiter->wait.kind != Kind::Routine ||
        waiter->wait.routine != ended.id)
      continue;
    if (now) {
      Resume(*waiter);
    } else {
      Wait next;
      next.kind = Kind::NextFrame;
      next.since = static_cast<std::uint64_t>(world_.time().frameCount);
      waiter->wait = std::move(next);
    }
  }
}

// Tasks are appended in id order and compaction keeps that order.
RoutineScheduler::Task* RoutineScheduler::Find(std::uint64_t id) const {
  auto it =
      std::lower_bound(tasks_.begin(), tasks_.end(), id,
                       [](const std::unique_ptr<Task>& t, std::uint64_t v) { return t->id < v; });
  if (it == tasks_.end() || (*it)->id != id || (*it)->dead) return nullptr;
  return it->get();
}

bool RoutineScheduler::IsRunning(RoutineHandle routine) const {
  return Find(routine.id) != nullptr;
}

int RoutineScheduler::RunningCount() const {
  return static_cast<int>(
      std::count_if(tasks_.begin(), tasks_.end(), [](auto& t) { return !t->dead; }));
}

void RoutineScheduler::StopRoutinesOf(const Component& owner) {
  if (holdings_.find(&owner) == holdings_.end()) return;
  for (size_t i = 0; i < tasks_.size(); ++i)
    if (tasks_[i]->ownerKey == &owner) StopTask(*tasks_[i]);
}

void RoutineScheduler::StopAllOwnedBy(const Component& owner) {
  if (holdings_.find(&owner) == holdings_.end()) return;
  StopRoutinesOf(owner);
  CancelInvoke(owner);
}

bool RoutineScheduler::IsDue(Task& task) {
  Wait& wait = task.wait;
  const Time& time = world_.time();
  const auto frame = static_cast<std::uint64_t>(time.frameCount);
  if (wait.kind == Kind::EndOfFrame || wait.kind == Kind::Routine || wait.kind == Kind::None)
    return false;
  if (wait.since >= frame) return false;  // began this frame: its first check is next frame
  switch (wait.kind) {
    case Kind::Seconds:
      wait.elapsed += time.deltaTime;
      return wait.elapsed + kWaitSlackSeconds >= wait.seconds;
    case Kind::Realtime:
      wait.elapsed += time.unscaledDeltaTime;
      return wait.elapsed + kWaitSlackSeconds >= wait.seconds;
    case Kind::NextFrame:
      return true;
    case Kind::Condition:
      return wait.condition();
    default:
      return false;
  }
}

void RoutineScheduler::ResumeAfterUpdate() {
  ++depth_;
  for (size_t i = 0; i < tasks_.size(); ++i) {
    Task& task = *tasks_[i];
    if (task.dead || task.running) continue;
    if (!task.owner) {  // freed without StopAllOwnedBy: never touch its frame's `this` again
      StopTask(task);
      continue;
    }
    // Marked running while its condition runs: a condition that stops its own routine must
    // not destroy the closure it is executing.
    bool due = false;
    task.running = true;
    try {
      due = IsDue(task);
    } catch (...) {
      LogError("routine of " + OwnerLabel(task.owner) +
               " ended by an exception in its wait condition: " + CurrentExceptionText());
      task.stopRequested = true;
    }
    task.running = false;
    if (task.stopRequested) {
      Kill(task);
      WakeWaitersOf(task, false);
    } else if (due) {
      Resume(task);
    }
  }
  RunDueCalls();
  --depth_;
  if (depth_ == 0) Compact();
}

void RoutineScheduler::ResumeEndOfFrame() {
  ++depth_;
  const std::uint64_t pass = ++endPasses_;
  for (size_t i = 0; i < tasks_.size(); ++i) {
    Task& task = *tasks_[i];
    if (task.dead || task.running || task.wait.kind != Kind::EndOfFrame) continue;
    if (!task.owner) {
      StopTask(task);
      continue;
    }
    if (task.wait.since < pass) Resume(task);
  }
  --depth_;
  if (depth_ == 0) Compact();
}

// ---- delayed calls ----

void RoutineScheduler::Invoke(Component& owner, std::string_view method, float delaySeconds,
                              float repeatSeconds) {
  if (!HasMethod(owner, method)) {
    LogError("no method " + std::string(method) + " on " + DescribeReceiver(owner) +
             ": Invoke ignored");
    return;
  }
  auto call = std::make_unique<detail::DelayedCall>();
  call->owner = Ref<Component>(owner);
  call->ownerKey = &owner;
  call->method = std::string(method);
  call->due = std::max(delaySeconds, 0.0f);
  call->repeat = repeatSeconds;
  call->since = world_.time().frameCount;
  calls_.push_back(std::move(call));
  Hold(&owner);
}

// A call fires at most once per frame; a repeating one keeps the remainder, so it does not
// drift. The method may schedule or cancel calls: entries are reached by index, never held.
void RoutineScheduler::RunDueCalls() {
  const Time& time = world_.time();
  for (size_t i = 0; i < calls_.size(); ++i) {
    detail::DelayedCall& call = *calls_[i];
    if (call.done || call.since >= time.frameCount) continue;
    if (!call.owner) {
      EndCall(call);
      continue;
    }
    call.elapsed += time.deltaTime;
    if (call.elapsed + kWaitSlackSeconds < call.due) continue;
    const Ref<Component> owner = call.owner;
    const std::string method = call.method;
    if (call.repeat > 0.0f) {
      call.elapsed -= call.due;
      call.due = call.repeat;
    } else {
      EndCall(call);
    }
    try {
      CallMethod(owner, method);
    } catch (...) {
      LogError("delayed call " + method + " on " + OwnerLabel(owner) +
               " threw: " + CurrentExceptionText());
    }
  }
}

void RoutineScheduler::EndCall(detail::DelayedCall& call) {
  if (call.done) return;
  call.done = true;
  Release(call.ownerKey);
}

void RoutineScheduler::CancelInvoke(const Component& owner) {
  if (holdings_.find(&owner) == holdings_.end()) return;
  for (size_t i = 0; i < calls_.size(); ++i)
    if (calls_[i]->ownerKey == &owner) EndCall(*calls_[i]);
}

void RoutineScheduler::CancelInvoke(const Component& owner, std::string_view method) {
  for (size_t i = 0; i < calls_.size(); ++i)
    if (calls_[i]->ownerKey == &owner && calls_[i]->method == method) EndCall(*calls_[i]);
}

bool RoutineScheduler::IsInvoking(const Component& owner) const {
  return std::any_of(calls_.begin(), calls_.end(),
                     [&](auto& c) { return !c->done && c->ownerKey == &owner; });
}

bool RoutineScheduler::IsInvoking(const Component& owner, std::string_view method) const {
  return std::any_of(calls_.begin(), calls_.end(), [&](auto& c) {
    return !c->done && c->ownerKey == &owner && c->method == method;
  });
}

// ---- bookkeeping ----

// The entries of owners that no longer hold anything are kept and reused, so an owner that
// starts a routine every few frames does not allocate an entry each time.
void RoutineScheduler::Hold(const Component* owner) {
  auto it = holdings_.find(owner);
  if (it != holdings_.end()) {
    ++it->second;
    return;
  }
  if (spareHoldings_.empty()) {
    holdings_.emplace(owner, 1);
    return;
  }
  auto node = std::move(spareHoldings_.back());
  spareHoldings_.pop_back();
  node.key() = owner;
  node.mapped() = 1;
  holdings_.insert(std::move(node));
}

void RoutineScheduler::Release(const Component* owner) {
  auto it = holdings_.find(owner);
  if (it != holdings_.end() && --it->second == 0) spareHoldings_.push_back(holdings_.extract(it));
}

void RoutineScheduler::Compact() {
  // Ended tasks are reset and kept (their lists keep their capacity) for the next Start.
  size_t kept = 0;
  for (size_t i = 0; i < tasks_.size(); ++i) {
    if (!tasks_[i]->dead) {
      if (kept != i) tasks_[kept] = std::move(tasks_[i]);
      ++kept;
      continue;
    }
    Task& task = *tasks_[i];
    std::vector<std::uint64_t> waiters = std::move(task.waiters);
    waiters.clear();
    task = Task{};
    task.waiters = std::move(waiters);
    spareTasks_.push_back(std::move(tasks_[i]));
  }
  tasks_.resize(kept);
  calls_.erase(std::remove_if(calls_.begin(), calls_.end(), [](auto& c) { return c->done; }),
               calls_.end());
}

// ---- Behaviour ----

RoutineHandle Behaviour::StartRoutine(Routine routine) {
  return world().routines().Start(*this, std::move(routine));
}

void Behaviour::StopRoutine(RoutineHandle routine) {
  world().routines().Stop(routine);
}

void Behaviour::StopAllRoutines() {
  world().routines().StopRoutinesOf(*this);
}

void Behaviour::Invoke(std::string_view method, float delaySeconds) {
  world().routines().Invoke(*this, method, delaySeconds);
}

void Behaviour::InvokeRepeating(std::string_view method, float delaySeconds, float repeatSeconds) {
  if (repeatSeconds <= 0.0f) {
    LogError("InvokeRepeating " + std::string(method) + " on \"" + name() +
             "\": the repeat interval must be above 0 seconds");
    return;
  }
  world().routines().Invoke(*this, method, delaySeconds, repeatSeconds);
}

void Behaviour::CancelInvoke() {
  world().routines().CancelInvoke(*this);
}

void Behaviour::CancelInvoke(std::string_view method) {
  world().routines().CancelInvoke(*this, method);
}

bool Behaviour::IsInvoking() const {
  return world().routines().IsInvoking(*this);
}

bool Behaviour::IsInvoking(std::string_view method) const {
  return world().routines().IsInvoking(*this, method);
}

}  // namespace platform
