// platform/core: objects, the World and its frame, time, scenes, templates, routines, method
// tables, debug lines, geometry, log, random, app facts, the social SDK, the store review flow.
// Uses no other folder.

// The World: every live object, the frame loop's state, and the engine services one game run
// shares (time, scenes, templates, routines, debug lines, the services made on first use and
// the frame stages they plug in).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/time.h"

namespace platform {

class Scenes;
class Templates;
class RoutineScheduler;
class DebugLines;
class World;

/// Engine state that lives as long as one World and is made on first use: the physics world,
/// the tweens, the input. A service's constructor takes the World (or nothing) and may set the
/// frame stage it owns; services are destroyed after every object, newest first, and must not
/// reach other services from their destructors.
class WorldService {
 public:
  virtual ~WorldService() = default;
};

namespace detail {
int NextServiceId();
template <class T>
int ServiceId() {
  static const int id = NextServiceId();
  return id;
}
}  // namespace detail

class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  Time& time() { return time_; }
  const Time& time() const { return time_; }
  Scenes& scenes() { return *scenes_; }
  Templates& templates() { return *templates_; }
  RoutineScheduler& routines() { return *routines_; }
  DebugLines& debugLines() { return *debugLines_; }

  /// The World's service of type T (a WorldService), made now if it is not there yet: for
  /// example Get<PhysicsWorld>(), Get<TweenManager>(), Get<Input>().
  template <class T>
  T& Get() {
    static_assert(std::is_base_of_v<WorldService, T>, "a World service derives from WorldService");
    const size_t id = static_cast<size_t>(detail::ServiceId<T>());
    if (id >= services_.size()) services_.resize(id + 1);
    if (!services_[id]) {
      if constexpr (std::is_constructible_v<T, World&>)
        services_[id] = std::make_unique<T>(*this);
      else
        services_[id] = std::make_unique<T>();
      serviceOrder_.push_back(id);
    }
    return static_cast<T&>(*services_[id]);
  }

  /// Creates an object in the current scene, under `parent` when given. An inactive object
  /// wakes its components only when it is first activated.
  GameObject& CreateObject(std::string name, Transform* parent = nullptr, bool active = true);

  /// Destruction is deferred to the end of the frame: OnDisable, then OnDestroy for each woken
  /// component, children with their parent; Refs read null from then on.
  void Destroy(GameObject& object);
  void Destroy(Component& component);
  /// Moves the object's root into the scene that survives every scene load.
  void DontDestroyOnLoad(GameObject& object);

  /// Components of type T in creation order; only active-and-enabled ones unless includeInactive.
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    AnyObjectOfType<T>(
        [&](T& found) {
          out.push_back(&found);
          return false;
        },
        includeInactive);
    return out;
  }
  /// Whether `test` holds for a component of type T (active-and-enabled ones unless
  /// includeInactive), asked in creation order; nothing is gathered, so it allocates nothing.
  /// A final class is looked up in the list of its own components (in the order they were
  /// added), so asking costs what it finds, not what the world holds.
  template <class T, class Test>
  bool AnyObjectOfType(Test&& test, bool includeInactive = false) const {
    if constexpr (std::is_final_v<T>) {
      const auto found = byClass_.find(std::type_index(typeid(T)));
      if (found == byClass_.end()) return false;
      const std::vector<Component*>& members = found->second.members;
      for (size_t i = 0; i < members.size(); ++i) {
        Component* c = members[i];
        if (!c || c->destroyQueued_ || c->owner_->destroyQueued_) continue;
        if ((includeInactive || c->isActiveAndEnabled()) && test(static_cast<T&>(*c))) return true;
      }
      return false;
    }
    for (auto& object : objects_) {
      if (object->destroyQueued_) continue;
      for (auto& c : object->components_) {
        auto* t = dynamic_cast<T*>(c.get());
        if (t && !c->destroyQueued_ && (includeInactive || c->isActiveAndEnabled()) && test(*t))
          return true;
      }
    }
    return false;
  }
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    T* first = nullptr;
    AnyObjectOfType<T>(
        [&](T& found) {
          first = &found;
          return true;
        },
        includeInactive);
    return first;
  }
  /// The first active object with this name, or null.
  GameObject* Find(const std::string& name) const;
  /// Live objects (roots and children) in creation order.
  const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }

  /// One frame, in the order frame.cpp spells out. `realSeconds` is the frame's measured time.
  void RunFrame(float realSeconds);

  /// The frame's stages that services and backends plug into, in the order RunFrame calls them;
  /// empty ones are skipped. Input latches this frame's touches and keys (Input sets it, the
  /// pointer routing wraps it), physics moves and reports contacts (PhysicsWorld), tweens
  /// advance (TweenManager), render draws (a backend; windows draw after the frame instead).
  std::function<void()> inputStage;
  std::function<void()> physicsStage;
  std::function<void()> tweenStage;
  std::function<void()> renderStage;

  /// Scene that objects created now belong to (set by Scenes while it builds a scene).
  int currentSceneId = 1;
  static constexpr int kPersistentScene = -1;

 private:
  friend class GameObject;
  friend class Component;
  friend class Scenes;

  void RegisterComponent(Component& c);
  void QueueStart(Component& c);
  void RunStarts();
  void RunUpdates();
  void RunLateUpdates();
  void RunDeferredDestroys();
  void DestroyNow(GameObject& object);
  void DestroyComponentNow(Component& c);
  // Stops routines owned by a component that is being deactivated or destroyed.
  void StopRoutinesOf(Component& c);

  Time time_;
  std::unique_ptr<Scenes> scenes_;
  std::unique_ptr<Templates> templates_;
  std::unique_ptr<RoutineScheduler> routines_;
  std::unique_ptr<DebugLines> debugLines_;
  std::vector<std::unique_ptr<WorldService>> services_;  // by service id
  std::vector<size_t> serviceOrder_;                     // ids in the order they were made
  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<Component*> updaters_;
  std::vector<Component*> lateUpdaters_;
  // Every live component by its class, in the order they were added; a destroyed one leaves a
  // hole until the list is mostly holes.
  struct ClassMembers {
    std::vector<Component*> members;
    size_t holes = 0;
  };
  std::unordered_map<std::type_index, ClassMembers> byClass_;
  std::vector<Ref<Component>> startQueue_;
  std::vector<Ref<GameObject>> destroyObjects_;
  std::vector<Ref<Component>> destroyComponents_;
  std::vector<Ref<GameObject>> destroyingObjects_;  // the pass in progress (RunDeferredDestroys)
  std::vector<Ref<Component>> destroyingComponents_;
  bool tearingDown_ = false;
};

/// Whether `instance` holds a live component other than `self`: a later copy of a one-of-a-kind
/// component steps aside for it. A scene that replaces another is built before the old one goes
/// at the end of that frame, so an instance whose destruction is queued no longer counts.
template <class T>
bool HeldByAnotherLive(const T& self, const Ref<T>& instance) {
  const T* held = instance.get();
  if (!held || held == &self) return false;
  for (const T* live : self.world().template FindObjectsOfType<T>(true))
    if (live == held) return true;
  return false;
}

}  // namespace platform
