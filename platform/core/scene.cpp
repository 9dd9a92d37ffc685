// Scene loading: background steps, held activation, single-mode replacement, notification.
#include "platform/core/scene.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/core/world.h"

namespace platform {

namespace {
// Also serves as a marker in AdvanceLoads: progress below it means the frame that reports the load
// as ready has not happened yet.
constexpr float kLoadedProgress = 0.9f;
}

void Scenes::Register(const std::string& name, SceneDefinition definition) {
  // A repeated name replaces the earlier definition. Pending loads keep only the name, so they
  // pick up the replacement on their next step.
  definitions_[name] = std::move(definition);
}

bool Scenes::IsLoaded(const std::string& name) const {
  return std::any_of(loaded_.begin(), loaded_.end(),
                     [&](const SceneInfo& s) { return s.name == name; });
}

SceneLoad Scenes::LoadAsync(const std::string& name, LoadSceneMode mode) {
  auto state = std::make_shared<SceneLoadState>();
  state->name = name;
  state->mode = mode;
  if (!Has(name)) {
    LogError("Scene '" + name + "' is not registered");
    // Done as well as failed, so a caller polling isDone stops waiting; progress stays 0.
    state->failed = true;
    state->isDone = true;
    return SceneLoad(state);
  }
  pending_.push_back(state);
  return SceneLoad(state);
}

bool Scenes::Load(const std::string& name, LoadSceneMode mode) {
  if (!Has(name)) {
    LogError("Scene '" + name + "' is not registered");
    return false;
  }
  SceneLoadState state;
  state.name = name;
  state.mode = mode;
  // Runs outside the pending queue, so this load overtakes background loads still waiting there.
  for (auto& step : definitions_[name].loadSteps) step();
  Activate(state);
  return true;
}

void Scenes::AdvanceLoads() {
  // Loads proceed one at a time, in the order they were asked for.
  while (!pending_.empty()) {
    SceneLoadState& load = *pending_.front();
    const auto& steps = definitions_[load.name].loadSteps;
    if (load.stepsDone < steps.size()) {
      // The count rises before the step runs, so a step that throws is not repeated.
      steps[load.stepsDone++]();
      // The extra 1 keeps steps alone below 0.9: two steps give 0.3, then 0.6, and the next frame
      // sets 0.9.
      load.progress = kLoadedProgress * static_cast<float>(load.stepsDone) /
                      static_cast<float>(steps.size() + 1);
      return;
    }
    if (load.progress < kLoadedProgress) {
      load.progress = kLoadedProgress;  // loaded; activation is decided from the next frame
      return;
    }
    // Only the front load is looked at, so one held here also holds up those queued behind it.
    if (!load.allowSceneActivation) return;
    // The queue may hold the last reference if the caller dropped its handle; this copy keeps the
    // state alive through Activate.
    auto keep = pending_.front();
    pending_.erase(pending_.begin());
    Activate(*keep);
  }
}

void Scenes::Activate(SceneLoadState& load) {
  SceneInfo info{load.name, nextSceneId_++};
  if (load.mode == LoadSceneMode::Single) {
    for (auto& object : world_.objects())
      if (!object->transform().parent() && object->sceneId() != World::kPersistentScene)
        world_.Destroy(*object);
    loaded_.clear();
    active_ = info;
  }
  loaded_.push_back(info);
  const int previous = world_.currentSceneId;
  world_.currentSceneId = info.id;
  definitions_[load.name].build(world_);
  // An additive build borrows the current id only while it runs; a single load keeps it.
  if (load.mode == LoadSceneMode::Additive) world_.currentSceneId = previous;
  load.progress = 1.0f;
  load.isDone = true;
  auto handlers = handlers_;  // a handler may add or remove handlers
  // A handler removed during this loop is still called; one added waits for the next activation.
  for (auto& [id, handler] : handlers) handler(info, load.mode);
}

int Scenes::AddLoadedHandler(LoadedHandler handler) {
  handlers_.emplace_back(nextHandlerId_, std::move(handler));
  return nextHandlerId_++;
}

void Scenes::RemoveLoadedHandler(int id) {
  handlers_.erase(std::remove_if(handlers_.begin(), handlers_.end(),
                                 [&](auto& h) { return h.first == id; }),
                  handlers_.end());
}

}  // namespace platform
