// World: object creation, deferred destruction, the persistent scene and find-by-name.
#include "platform/core/world.h"

#include <algorithm>

#include <atomic>
#include <typeinfo>

#include "platform/core/debug_lines.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"
#include "platform/core/templates.h"

namespace platform {

int detail::NextServiceId() {
  static std::atomic<int> next{0};
  return next++;
}

World::World()
    : scenes_(std::make_unique<Scenes>(*this)),
      templates_(std::make_unique<Templates>(*this)),
      routines_(std::make_unique<RoutineScheduler>(*this)),
      debugLines_(std::make_unique<DebugLines>()) {}

// Tear-down destroys every object without running callbacks into half-dead services: first the
// routines (their frames may hold Refs), then the objects, children before parents, then the
// services, newest first.
World::~World() {
  tearingDown_ = true;
  byClass_.clear();
  for (auto& object : objects_)
    for (auto& c : object->components_) routines_->StopAllOwnedBy(*c);
  for (auto it = objects_.rbegin(); it != objects_.rend(); ++it) {
    (*it)->transform_.children_.clear();
    (*it)->transform_.parent_ = nullptr;
  }
  objects_.clear();
  for (auto it = serviceOrder_.rbegin(); it != serviceOrder_.rend(); ++it) services_[*it].reset();
  routines_.reset();
}

GameObject& World::CreateObject(std::string name, Transform* parent, bool active) {
  objects_.push_back(std::make_unique<GameObject>(*this, std::move(name)));
  GameObject& go = *objects_.back();
  go.sceneId_ = currentSceneId;
  go.activeSelf_ = active;
  if (parent) {
    go.transform_.parent_ = parent;
    parent->children_.push_back(&go.transform_);
  }
  return go;
}

void World::RegisterComponent(Component& c) {
  c.updateSlot_ = updaters_.size();
  updaters_.push_back(&c);
  c.lateSlot_ = lateUpdaters_.size();
  lateUpdaters_.push_back(&c);
  std::vector<Component*>& members = byClass_[std::type_index(typeid(c))].members;
  c.typeSlot_ = members.size();
  members.push_back(&c);
}

void World::QueueStart(Component& c) {
  if (c.started_ || c.startQueued_) return;
  c.startQueued_ = true;
  startQueue_.emplace_back(&c);
}

void World::StopRoutinesOf(Component& c) {
  if (routines_) routines_->StopAllOwnedBy(c);
}

void World::Destroy(GameObject& object) {
  if (object.destroyQueued_) return;
  object.VisitSubtree(true, [](GameObject& go) {
    go.destroyQueued_ = true;
    return true;
  });
  destroyObjects_.emplace_back(&object);
}

void World::Destroy(Component& component) {
  if (component.destroyQueued_) return;
  // OnDisable comes at the end of the frame with OnDestroy, but the component stops acting now.
  destroyComponents_.emplace_back(&component);
  component.destroyQueued_ = true;
}

void World::DontDestroyOnLoad(GameObject& object) {
  object.transform_.root().gameObject().sceneId_ = kPersistentScene;
}

GameObject* World::Find(const std::string& name) const {
  for (auto& o : objects_)
    if (!o->destroyQueued_ && o->name_ == name && o->activeInHierarchy()) return o.get();
  return nullptr;
}

void World::DestroyComponentNow(Component& c) {
  if (c.enabledCalled_) {
    c.enabledCalled_ = false;
    c.OnDisable();
  }
  routines_->StopAllOwnedBy(c);
  if (c.awoken_) c.OnDestroy();
  // A slot holds the component still unless the list dropped it (it does not tick).
  if (c.updateSlot_ < updaters_.size() && updaters_[c.updateSlot_] == &c)
    updaters_[c.updateSlot_] = nullptr;
  if (c.lateSlot_ < lateUpdaters_.size() && lateUpdaters_[c.lateSlot_] == &c)
    lateUpdaters_[c.lateSlot_] = nullptr;
  ClassMembers& of = byClass_[std::type_index(typeid(c))];
  if (c.typeSlot_ < of.members.size() && of.members[c.typeSlot_] == &c) {
    of.members[c.typeSlot_] = nullptr;
    if (++of.holes > 64 && of.holes * 2 > of.members.size()) {
      of.members.erase(std::remove(of.members.begin(), of.members.end(), nullptr),
                       of.members.end());
      for (size_t i = 0; i < of.members.size(); ++i) of.members[i]->typeSlot_ = i;
      of.holes = 0;
    }
  }
}

// Children first, then the object itself, so an OnDestroy may still look at its parent.
void World::DestroyNow(GameObject& object) {
  while (!object.transform_.children_.empty())
    DestroyNow(object.transform_.children_.back()->gameObject());
  for (auto& c : object.components_) DestroyComponentNow(*c);
  object.transform_.Detach();
  for (auto& c : object.components_) c->life()->alive = false;
  object.life()->alive = false;
}

void World::RunDeferredDestroys() {
  // Destroy calls made by OnDestroy handlers are honoured in the same pass.
  bool removedObjects = false;
  while (!destroyComponents_.empty() || !destroyObjects_.empty()) {
    // Swapped with lists kept from the last pass: both keep their capacity.
    std::vector<Ref<Component>>& components = destroyingComponents_;
    components.swap(destroyComponents_);
    for (auto& ref : components) {
      Component* c = ref.get();
      if (!c) continue;
      DestroyComponentNow(*c);
      auto& list = c->owner_->components_;
      auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == c; });
      if (it != list.end()) list.erase(it);
    }
    components.clear();
    std::vector<Ref<GameObject>>& objects = destroyingObjects_;
    objects.swap(destroyObjects_);
    for (auto& ref : objects)
      if (GameObject* go = ref.get()) {
        DestroyNow(*go);
        removedObjects = true;
      }
    objects.clear();
  }
  if (removedObjects)
    objects_.erase(std::remove_if(objects_.begin(), objects_.end(),
                                  [](auto& o) { return !o->IsAlive(); }),
                   objects_.end());
}

}  // namespace platform
