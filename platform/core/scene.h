// Scenes: named scenes built by code, loaded at once or in the background with a progress
// value and held activation; single-mode replacement and a scene-loaded notification.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform {

class World;

enum class LoadSceneMode { Single, Additive };

/// How a scene is made: background load steps (one per frame; asset reads and the like), then
/// `build`, which creates the scene's objects when the scene activates.
struct SceneDefinition {
  std::vector<std::function<void()>> loadSteps;
  std::function<void(World&)> build;
};

struct SceneInfo {
  std::string name;
  int id = 0;
};

/// State of one background load, shared between the caller's handle and the loader.
struct SceneLoadState {
  std::string name;
  LoadSceneMode mode = LoadSceneMode::Single;
  size_t stepsDone = 0;
  float progress = 0.0f;   ///< 0 to 0.9 while loading; 0.9 = loaded, waiting for activation; 1 done
  bool allowSceneActivation = true;
  bool isDone = false;
  bool failed = false;     ///< unknown scene: isDone with nothing loaded
};

/// Handle of a background load. Progress reaches 0.9 once every load step has run; with
/// activation allowed the scene then activates at the start of the next frame, and isDone holds.
class SceneLoad {
 public:
  SceneLoad() = default;
  explicit SceneLoad(std::shared_ptr<SceneLoadState> s) : state_(std::move(s)) {}
  float progress() const { return state_ ? state_->progress : 0.0f; }
  bool isDone() const { return state_ && state_->isDone; }
  bool failed() const { return state_ && state_->failed; }
  bool allowSceneActivation() const { return state_ && state_->allowSceneActivation; }
  void SetAllowSceneActivation(bool allow) {
    if (state_) state_->allowSceneActivation = allow;
  }

 private:
  std::shared_ptr<SceneLoadState> state_;
};

class Scenes {
 public:
  using LoadedHandler = std::function<void(const SceneInfo&, LoadSceneMode)>;

  explicit Scenes(World& world) : world_(world) {}

  void Register(const std::string& name, SceneDefinition definition);
  void Register(const std::string& name, std::function<void(World&)> build) {
    Register(name, SceneDefinition{{}, std::move(build)});
  }
  bool Has(const std::string& name) const { return definitions_.count(name) != 0; }

  /// Starts a background load; the first step runs on the next frame. An unknown name logs an
  /// error and gives a failed, done handle.
  SceneLoad LoadAsync(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single);
  /// Loads and activates now (every load step, then the build). False for an unknown name.
  bool Load(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single);

  /// The scene that new objects join: the last one loaded in single mode.
  const SceneInfo& activeScene() const { return active_; }
  const std::vector<SceneInfo>& loadedScenes() const { return loaded_; }
  bool IsLoaded(const std::string& name) const;

  /// Called after each scene has activated; returns an id for RemoveLoadedHandler.
  int AddLoadedHandler(LoadedHandler handler);
  void RemoveLoadedHandler(int id);

  /// Frame hook: runs one load step of each pending load and activates finished ones.
  void AdvanceLoads();

 private:
  void Activate(SceneLoadState& load);

  World& world_;
  std::unordered_map<std::string, SceneDefinition> definitions_;
  std::vector<std::shared_ptr<SceneLoadState>> pending_;
  std::vector<SceneInfo> loaded_;
  SceneInfo active_{"", 1};
  int nextSceneId_ = 2;
  std::vector<std::pair<int, LoadedHandler>> handlers_;
  int nextHandlerId_ = 1;
};

}  // namespace platform
