// One frame of the game, in order. Everything that happens in a frame happens from here.
#include "platform/core/frame.h"

#include <algorithm>

#include "platform/core/debug_lines.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"

namespace platform {

void World::RunFrame(float realSeconds) {
  time_.Advance(realSeconds);
  scenes_->AdvanceLoads();              // background loads; an activation builds its scene here
  if (inputStage) inputStage();
  RunStarts();                          // Start before a component's first Update
  RunUpdates();
  if (physicsStage) physicsStage();     // moves, trigger enter/exit, bodies
  routines_->ResumeAfterUpdate();       // seconds, frames, conditions, delayed calls
  if (tweenStage) tweenStage();
  RunLateUpdates();
  debugLines_->Expire(time_.time);
  if (renderStage) renderStage();
  routines_->ResumeEndOfFrame();
  RunDeferredDestroys();
}

// Components enabled while starts run (created by a Start) start in the same pass.
void World::RunStarts() {
  for (size_t i = 0; i < startQueue_.size(); ++i) {
    Component* c = startQueue_[i].get();
    if (!c) continue;
    c->startQueued_ = false;
    if (c->started_ || !c->isActiveAndEnabled()) continue;  // re-queued on its next enable
    c->started_ = true;
    c->Start();
  }
  startQueue_.clear();
}

namespace {

// Runs `hook` on each component that is live, started and active; a component whose class
// does not override the hook drops out of the list for good. Components added during the pass
// wait for the next frame.
template <class Hook, class Flag, class Slot>
void TickList(std::vector<Component*>& list, Hook hook, Flag flag, Slot slot) {
  const size_t count = list.size();
  size_t holes = 0;
  for (size_t i = 0; i < count; ++i) {
    Component* c = list[i];
    if (!c) {
      ++holes;
      continue;
    }
    if (!flag(*c)) {
      list[i] = nullptr;
      ++holes;
      continue;
    }
    hook(*c);
  }
  if (holes > 64 && holes * 2 > list.size()) {
    list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
    for (size_t i = 0; i < list.size(); ++i) slot(*list[i]) = i;  // their new places
  }
}

}  // namespace

void World::RunUpdates() {
  TickList(
      updaters_,
      [](Component& c) {
        if (c.started_ && c.isActiveAndEnabled()) c.Update();
      },
      [](Component& c) { return c.ticks_; },
      [](Component& c) -> std::size_t& { return c.updateSlot_; });
}

void World::RunLateUpdates() {
  TickList(
      lateUpdaters_,
      [](Component& c) {
        if (c.started_ && c.isActiveAndEnabled()) c.LateUpdate();
      },
      [](Component& c) { return c.lateTicks_; },
      [](Component& c) -> std::size_t& { return c.lateSlot_; });
}

}  // namespace platform
