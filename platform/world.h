// The World: every live object, the frame loop's state, and the engine services one game run
// shares (time, scenes, templates, routines, tweens, and the stages backends plug in).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/object.h"
#include "platform/time.h"

namespace platform {

class Scenes;
class Templates;
class RoutineScheduler;
class TweenManager;
class DebugLines;
class PhysicsWorld;
class Input;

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
  TweenManager& tweens() { return *tweens_; }
  DebugLines& debugLines() { return *debugLines_; }
  /// Colliders, bodies, triggers and overlap queries; its Step is the frame's physics stage.
  PhysicsWorld& physics() { return *physics_; }
  /// This frame's touches, pointer, keys and axes; latched by the default inputStage.
  Input& input() { return *input_; }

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
    for (auto& object : objects_) {
      if (object->destroyQueued_) continue;
      for (auto& c : object->components_) {
        auto* t = dynamic_cast<T*>(c.get());
        if (t && !c->destroyQueued_ && (includeInactive || c->isActiveAndEnabled())) out.push_back(t);
      }
    }
    return out;
  }
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    auto all = FindObjectsOfType<T>(includeInactive);
    return all.empty() ? nullptr : all.front();
  }
  /// The first active object with this name, or null.
  GameObject* Find(const std::string& name) const;
  /// Live objects (roots and children) in creation order.
  const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }

  /// One frame, in the order frame.cpp spells out. `realSeconds` is the frame's measured time.
  void RunFrame(float realSeconds);

  /// Stages that backends plug into the frame (input, physics, render); empty ones are skipped.
  std::function<void()> inputStage;
  std::function<void()> physicsStage;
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
  std::unique_ptr<TweenManager> tweens_;
  std::unique_ptr<DebugLines> debugLines_;
  std::unique_ptr<PhysicsWorld> physics_;
  std::unique_ptr<Input> input_;
  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<Component*> updaters_;
  std::vector<Component*> lateUpdaters_;
  std::vector<Ref<Component>> startQueue_;
  std::vector<Ref<GameObject>> destroyObjects_;
  std::vector<Ref<Component>> destroyComponents_;
  bool tearingDown_ = false;
};

}  // namespace platform
