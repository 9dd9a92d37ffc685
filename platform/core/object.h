// Objects of a scene: GameObject, its Transform, Components with their lifecycle, and Ref<T>,
// the weak handle that reads as none once its object is destroyed.
#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/scratch_lists.h"

namespace platform {

class World;
class GameObject;
class Component;
class Collider;
class MethodTable;

/// Shared between an object and every Ref to it; `alive` turns false when it is destroyed.
struct Liveness {
  bool alive = true;
};

/// Base of everything a Ref can point at: gives the liveness token.
class Object {
 public:
  Object() : life_(std::make_shared<Liveness>()) {}
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() { life_->alive = false; }

  const std::shared_ptr<Liveness>& life() const { return life_; }
  /// False from the end of the frame in which the object was destroyed.
  bool IsAlive() const { return life_->alive; }

 private:
  std::shared_ptr<Liveness> life_;
};

/// Weak handle to a GameObject or Component. Reads as null once its object is destroyed, so a
/// stale handle never dangles.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : ptr_(p), life_(p ? p->life() : nullptr) {}
  Ref(T& p) : Ref(&p) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : ptr_(other.get()), life_(other.get() ? other.get()->life() : nullptr) {}

  T* get() const { return life_ && life_->alive ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& other) const { return get() == other.get(); }
  bool operator==(const T* other) const { return get() == other; }
  void Reset() { *this = Ref(); }

 private:
  T* ptr_ = nullptr;
  std::shared_ptr<Liveness> life_;
};

/// Rotation from Euler angles in degrees, applied z, then x, then y.
glm::quat EulerToQuat(const glm::vec3& degrees);
/// Euler angles in degrees (each in [0, 360)) of a rotation; inverse of EulerToQuat.
glm::vec3 QuatToEuler(const glm::quat& q);
/// Rotation that turns +z onto `forward`, keeping `up` as up as far as possible.
glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up = glm::vec3(0, 1, 0));

/// Position, rotation and scale of a GameObject relative to its parent. Left-handed, y up,
/// +z forward; Euler angles in degrees applied z, then x, then y.
class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(&owner) {}

  GameObject& gameObject() const { return *owner_; }

  glm::vec3 localPosition() const { return localPosition_; }
  glm::quat localRotation() const { return localRotation_; }
  glm::vec3 localScale() const { return localScale_; }
  void SetLocalPosition(const glm::vec3& p);
  void SetLocalRotation(const glm::quat& q);
  void SetLocalScale(const glm::vec3& s);
  glm::vec3 localEulerAngles() const;
  void SetLocalEulerAngles(const glm::vec3& degrees);

  /// World-space placement.
  glm::vec3 position() const;
  glm::quat rotation() const;
  glm::vec3 lossyScale() const;
  void SetPosition(const glm::vec3& p);
  void SetRotation(const glm::quat& q);
  glm::vec3 eulerAngles() const;
  void SetEulerAngles(const glm::vec3& degrees);
  void SetPositionAndRotation(const glm::vec3& p, const glm::quat& q);

  glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
  glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
  glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }
  /// Turns +z toward `target` (a world point), keeping `worldUp` as up as far as possible.
  void LookAt(const glm::vec3& target, const glm::vec3& worldUp = glm::vec3(0, 1, 0));

  const glm::mat4& localToWorldMatrix() const;
  /// The inverse of localToWorldMatrix, worked out when asked (not kept: every object is
  /// smaller for it, and few ask).
  glm::mat4 worldToLocalMatrix() const;
  glm::vec3 TransformPoint(const glm::vec3& p) const;
  glm::vec3 InverseTransformPoint(const glm::vec3& p) const;
  glm::vec3 TransformDirection(const glm::vec3& d) const { return rotation() * d; }
  glm::vec3 InverseTransformDirection(const glm::vec3& d) const {
    return glm::conjugate(rotation()) * d;
  }

  Transform* parent() const { return parent_; }
  /// Re-parents; with `worldPositionStays` the world placement is kept and the local one changes.
  /// A null parent makes the object a root. Parenting under one's own descendant is refused.
  void SetParent(Transform* newParent, bool worldPositionStays = true);
  Transform& root();
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int index) const { return children_.at(static_cast<size_t>(index)); }
  const std::vector<Transform*>& children() const { return children_; }
  /// Room for `count` children, made ahead (for an object that takes many on and off).
  void ReserveChildren(size_t count) { children_.reserve(count); }
  /// Finds a descendant by name, or by a path of names separated by '/'. Null when absent.
  Transform* Find(const std::string& path) const;
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsLastSibling() { SetSiblingIndex(-1); }
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  bool IsChildOf(const Transform& other) const;

 private:
  friend class World;
  void MarkDirty();
  void Detach();
  // Brings the cached world placement up to date (after a change here or above).
  void Refresh() const;

  GameObject* owner_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  glm::vec3 localPosition_{0.0f};
  glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 localScale_{1.0f};
  // World placement, worked out again only when this or an ancestor moved.
  mutable glm::mat4 world_{1.0f};
  mutable glm::quat worldRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  mutable glm::vec3 worldScale_{1.0f};
  mutable bool dirty_ = true;
};

/// Behaviour attached to a GameObject. Lifecycle, in this order for each component:
///   Awake      once, when the component first exists on an active-in-hierarchy object;
///   OnEnable   after Awake, and each time it becomes active and enabled again;
///   Start      once, at the start of the first frame in which it is active and enabled,
///              before its first Update;
///   Update     every frame while active and enabled; LateUpdate after the frame's tweens;
///   OnDisable  when it stops being active and enabled (deactivation, disable, destroy);
///   OnDestroy  at the end of the frame in which it (or its object) was destroyed, if it woke.
/// Routines it started stop when its object is deactivated or it is destroyed.
class Component : public Object {
 public:
  ~Component() override = default;

  GameObject& gameObject() const { return *owner_; }
  Transform& transform() const;
  World& world() const;
  const std::string& name() const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool value);
  bool isActiveAndEnabled() const;

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  /// The base versions tell the frame loop that this class does not tick, so it is skipped.
  virtual void Update() { ticks_ = false; }
  virtual void LateUpdate() { lateTicks_ = false; }
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnTriggerExit(Collider& /*other*/) {}
  /// Entry into and exit from one cell of a grid of trigger cells (a picture's floor): `grid`
  /// is the grid's collider when this component is the mover's, or the mover's collider when
  /// this component sits on the grid; column and row index the grid.
  virtual void OnTriggerEnterCell(Collider& /*grid*/, int /*column*/, int /*row*/) {}
  virtual void OnTriggerExitCell(Collider& /*grid*/, int /*column*/, int /*row*/) {}

  /// The per-class table of methods callable by name (delayed calls, callbacks); none by default.
  virtual const MethodTable* Methods() const { return nullptr; }

 private:
  friend class GameObject;
  friend class World;

  GameObject* owner_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool startQueued_ = false;
  bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not yet
  bool destroyQueued_ = false;
  bool ticks_ = true;
  bool lateTicks_ = true;
  // Where the component stands in the world's update and late-update lists: its removal is
  // then one store, not a search of both lists.
  std::size_t updateSlot_ = 0;
  std::size_t lateSlot_ = 0;
  std::size_t typeSlot_ = 0;  // and in the world's list of its class
};

/// A named node of the scene: active flag, a Transform, components, tag and layer.
class GameObject : public Object {
 public:
  GameObject(World& world, std::string name);
  ~GameObject() override;

  World& world() const { return *world_; }
  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(const std::string& tag) const { return tag_ == tag; }
  int layer() const { return layer_; }
  void SetLayer(int layer) { layer_ = layer; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const;
  /// Activation runs Awake/OnEnable (and queues Start) through the subtree that becomes active;
  /// deactivation runs OnDisable and stops the subtree's routines.
  void SetActive(bool value);

  /// Scene the object's root belongs to (see Scenes); objects that survive loads have kPersistent.
  int sceneId() const;

  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *component;
    Attach(std::move(component));
    return ref;
  }
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyQueued_) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyQueued_) out.push_back(t);
    return out;
  }
  /// Depth-first, this object first; inactive objects only with includeInactive.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) {
    T* found = nullptr;
    VisitSubtree(includeInactive, [&](GameObject& go) {
      if (!found) found = go.GetComponent<T>();
      return found == nullptr;
    });
    return found;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) {
    std::vector<T*> out;
    VisitSubtree(includeInactive, [&](GameObject& go) {
      for (T* t : go.GetComponents<T>()) out.push_back(t);
      return true;
    });
    return out;
  }
  /// This object first, then its ancestors.
  template <class T>
  T* GetComponentInParent() {
    for (Transform* t = &transform_; t; t = t->parent())
      if (T* c = t->gameObject().GetComponent<T>()) return c;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  /// Visits this object and its descendants depth-first; `visit` returns false to stop.
  template <class F>
  bool VisitSubtree(bool includeInactive, F&& visit) {
    if (!includeInactive && !activeInHierarchy()) return true;
    if (!visit(*this)) return false;
    // A copy: `visit` may re-parent children.
    ScratchLists<Transform*>::Lease children;
    children.list().assign(transform_.children().begin(), transform_.children().end());
    for (Transform* child : children.list())
      if (!child->gameObject().VisitSubtree(includeInactive, visit)) return false;
    return true;
  }

 private:
  friend class World;
  friend class Transform;
  friend class Component;

  void Attach(std::unique_ptr<Component> component);
  // Runs the callbacks of a change of active-in-hierarchy through the subtree.
  void PropagateActivation(bool nowActive);

  World* world_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool destroyQueued_ = false;
  int sceneId_ = 0;
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace platform
