// Transform maths, component enable/disable, and the activation walk of GameObjects.
#include "platform/core/object.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/world.h"

namespace platform {
namespace {

// Keeps transforms, components and game objects consistent as they move, change parents and switch
// on or off. Setters store local values and mark the subtree dirty; world values are rebuilt on
// demand by Refresh, parents first. Changes of active state lead to Awake, OnEnable and a queued
// Start, or to OnDisable, with awoken_ and enabledCalled_ preventing repeated calls. Those
// callbacks can change or destroy the objects being walked, so state is checked again after them.
constexpr float kDegToRad = 0.017453292519943295f;
constexpr float kRadToDeg = 57.29577951308232f;

// Maps an angle into 0 up to 360: -90 gives 270. Values within 1e-4 of a full turn become 0, so
// noise such as -0.00001 does not read as almost 360.
float WrapDegrees(float d) {
  d = std::fmod(d, 360.0f);
  if (d < 0.0f) d += 360.0f;
  if (d >= 360.0f - 1e-4f) d = 0.0f;
  return d;
}

}  // namespace

// Rotation applied z, then x, then y: q = qy * qx * qz.
glm::quat EulerToQuat(const glm::vec3& degrees) {
  const glm::quat qx = glm::angleAxis(degrees.x * kDegToRad, glm::vec3(1, 0, 0));
  const glm::quat qy = glm::angleAxis(degrees.y * kDegToRad, glm::vec3(0, 1, 0));
  const glm::quat qz = glm::angleAxis(degrees.z * kDegToRad, glm::vec3(0, 0, 1));
  return qy * qx * qz;
}

glm::vec3 QuatToEuler(const glm::quat& q) {
  const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  auto at = [&](int row, int col) { return m[col][row]; };  // glm is column-major
  // For the y, x, z product of EulerToQuat this element is -sin(x). Rounding can push it just past
  // 1, where asin would give NaN, hence the clamp.
  const float sx = std::clamp(-at(1, 2), -1.0f, 1.0f);
  float x = std::asin(sx);
  float y = 0.0f;
  float z = 0.0f;
  // Past about 89.2 degrees of pitch, cos(x) is almost zero, so the elements that tell y from z
  // carry little but noise.
  if (std::abs(sx) < 0.9999f) {
    y = std::atan2(at(0, 2), at(2, 2));
    z = std::atan2(at(1, 0), at(1, 1));
  } else {
    y = std::atan2(-at(2, 0), at(0, 0));  // gimbal lock: fold z into y
  }
  return {WrapDegrees(x * kRadToDeg), WrapDegrees(y * kRadToDeg), WrapDegrees(z * kRadToDeg)};
}

// Look rotation: +z onto `forward`, with `up` kept as far as possible.
glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up) {
  const float len = glm::length(forward);
  // Too short to have a direction: the identity rotation.
  if (len < 1e-6f) return glm::quat(1, 0, 0, 0);
  const glm::vec3 f = forward / len;
  glm::vec3 r = glm::cross(up, f);
  // When up runs along forward the cross product vanishes. World y replaces it, or world x if
  // forward itself is close to y.
  if (glm::length(r) < 1e-6f) r = glm::cross(std::abs(f.y) < 0.99f ? glm::vec3(0, 1, 0)
                                                                  : glm::vec3(1, 0, 0), f);
  r = glm::normalize(r);
  const glm::vec3 u = glm::cross(f, r);
  // The columns are where the x, y and z axes land, so +z goes to f.
  return glm::quat_cast(glm::mat3(r, u, f));
}

// ---- Transform ----

void Transform::MarkDirty() {
  if (dirty_) return;  // invariant: a dirty node's descendants are dirty too
  dirty_ = true;
  for (Transform* c : children_) c->MarkDirty();
}

void Transform::SetLocalPosition(const glm::vec3& p) {
  localPosition_ = p;
  MarkDirty();
}
void Transform::SetLocalRotation(const glm::quat& q) {
  // Normalising here keeps rounding errors from piling up over repeated rotations; SetRotation
  // relies on unit length too.
  localRotation_ = glm::normalize(q);
  MarkDirty();
}
void Transform::SetLocalScale(const glm::vec3& s) {
  localScale_ = s;
  MarkDirty();
}
glm::vec3 Transform::localEulerAngles() const { return QuatToEuler(localRotation_); }
void Transform::SetLocalEulerAngles(const glm::vec3& degrees) {
  SetLocalRotation(EulerToQuat(degrees));
}

void Transform::Refresh() const {
  if (!dirty_) return;
  const glm::mat4 local = glm::translate(glm::mat4(1.0f), localPosition_) *
                          glm::mat4_cast(localRotation_) * glm::scale(glm::mat4(1.0f), localScale_);
  if (parent_) {
    // The parent must be clean before this node is, or MarkDirty would stop at the dirty parent
    // and leave this node stale.
    parent_->Refresh();
    world_ = parent_->world_ * local;
    worldRotation_ = glm::normalize(parent_->worldRotation_ * localRotation_);
    // A per-axis product that ignores the skew a rotated child gets under an unevenly scaled
    // parent, so it can differ from what world_ does.
    worldScale_ = parent_->worldScale_ * localScale_;
  } else {
    world_ = local;
    worldRotation_ = localRotation_;
    worldScale_ = localScale_;
  }
  dirty_ = false;
}

const glm::mat4& Transform::localToWorldMatrix() const {
  Refresh();
  return world_;
}
glm::mat4 Transform::worldToLocalMatrix() const {
  // Placements are affine (translation, rotation, scale): the cheaper inverse is exact.
  return glm::affineInverse(localToWorldMatrix());
}

glm::vec3 Transform::position() const { return glm::vec3(localToWorldMatrix()[3]); }
glm::quat Transform::rotation() const {
  Refresh();
  return worldRotation_;
}
glm::vec3 Transform::lossyScale() const {
  Refresh();
  return worldScale_;
}
glm::vec3 Transform::eulerAngles() const { return QuatToEuler(rotation()); }

void Transform::SetPosition(const glm::vec3& p) {
  // Under an unrotated, unscaled parent at x = 10, world x = 12 is stored as local x = 2.
  SetLocalPosition(parent_ ? glm::vec3(parent_->worldToLocalMatrix() * glm::vec4(p, 1.0f)) : p);
}
void Transform::SetRotation(const glm::quat& q) {
  // The conjugate of a unit quaternion is its inverse, so this undoes the parent * local product
  // in Refresh.
  SetLocalRotation(parent_ ? glm::conjugate(parent_->rotation()) * q : q);
}
void Transform::SetEulerAngles(const glm::vec3& degrees) { SetRotation(EulerToQuat(degrees)); }
void Transform::SetPositionAndRotation(const glm::vec3& p, const glm::quat& q) {
  SetPosition(p);
  SetRotation(q);
}

void Transform::LookAt(const glm::vec3& target, const glm::vec3& worldUp) {
  const glm::vec3 dir = target - position();
  if (glm::length(dir) < 1e-6f) return;
  SetRotation(LookRotation(dir, worldUp));
}

glm::vec3 Transform::TransformPoint(const glm::vec3& p) const {
  return glm::vec3(localToWorldMatrix() * glm::vec4(p, 1.0f));
}
glm::vec3 Transform::InverseTransformPoint(const glm::vec3& p) const {
  return glm::vec3(worldToLocalMatrix() * glm::vec4(p, 1.0f));
}

bool Transform::IsChildOf(const Transform& other) const {
  // The walk starts at this node, so a transform counts as a child of itself.
  for (const Transform* t = this; t; t = t->parent_)
    if (t == &other) return true;
  return false;
}

void Transform::Detach() {
  if (!parent_) return;
  auto& siblings = parent_->children_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  parent_ = nullptr;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  if (newParent == parent_) return;
  // As IsChildOf includes the node itself, this also refuses making a transform its own parent.
  if (newParent && newParent->IsChildOf(*this)) return;  // would make a cycle
  GameObject& go = gameObject();
  const bool wasActive = go.activeInHierarchy();
  // The world placement has to be read while the old parent is still linked.
  const glm::vec3 worldPos = position();
  const glm::quat worldRot = rotation();
  const glm::vec3 worldScale = lossyScale();

  Detach();
  parent_ = newParent;
  if (newParent) newParent->children_.push_back(this);
  dirty_ = false;  // MarkDirty must reach the children again
  MarkDirty();

  // Otherwise the local values stay as they are and the object takes its place relative to the new
  // parent.
  if (worldPositionStays) {
    SetPosition(worldPos);
    SetRotation(worldRot);
    const glm::vec3 ps = newParent ? newParent->lossyScale() : glm::vec3(1.0f);
    // World scale 6 under a parent of scale 2 gives local 3; a parent scale near zero keeps the
    // world value instead of dividing.
    auto safeDiv = [](float a, float b) { return std::abs(b) > 1e-12f ? a / b : a; };
    SetLocalScale({safeDiv(worldScale.x, ps.x), safeDiv(worldScale.y, ps.y),
                   safeDiv(worldScale.z, ps.z)});
  }
  // sceneId() reads the id of the root, so an object that becomes a root needs one of its own.
  if (!newParent) go.sceneId_ = go.world().currentSceneId;
  const bool nowActive = go.activeInHierarchy();
  // Moving an active object under an inactive parent switches it off just as SetActive would, and
  // the reverse switches it on.
  if (wasActive != nowActive) go.PropagateActivation(nowActive);
}

Transform& Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return *t;
}

Transform* Transform::Find(const std::string& path) const {
  const auto slash = path.find('/');
  const std::string head = path.substr(0, slash);
  for (Transform* c : children_) {
    if (c->gameObject().name() != head) continue;
    if (slash == std::string::npos) return c;
    // For "a/b", a child "a" without a "b" is not the end: later siblings also named "a" are
    // tried.
    if (Transform* deeper = c->Find(path.substr(slash + 1))) return deeper;
  }
  return nullptr;
}

int Transform::GetSiblingIndex() const {
  if (!parent_) return 0;
  const auto& s = parent_->children_;
  return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::SetSiblingIndex(int index) {
  if (!parent_) return;
  auto& s = parent_->children_;
  s.erase(std::remove(s.begin(), s.end(), this), s.end());
  // Checked after the removal, so the index counts the other siblings. Among four children, 3 is
  // the last place, and -1 or 9 also means last.
  if (index < 0 || index > static_cast<int>(s.size())) index = static_cast<int>(s.size());
  s.insert(s.begin() + index, this);
}

// ---- Component ----

Transform& Component::transform() const { return owner_->transform(); }
World& Component::world() const { return owner_->world(); }
const std::string& Component::name() const { return owner_->name(); }

bool Component::isActiveAndEnabled() const {
  // Anything queued for destruction already counts as inactive, before it is actually removed.
  return enabled_ && !destroyQueued_ && !owner_->destroyQueued_ && owner_->activeInHierarchy();
}

void Component::SetEnabled(bool value) {
  if (enabled_ == value) return;
  enabled_ = value;
  // Only the flag changes for now; Attach or PropagateActivation reads it when the component wakes
  // or its object becomes active.
  if (!owner_->activeInHierarchy() || !awoken_) return;
  if (value && !enabledCalled_ && !destroyQueued_) {
    // Set before the callback, so a SetEnabled made inside OnEnable sees the current state and can
    // pair it with OnDisable.
    enabledCalled_ = true;
    OnEnable();
    world().QueueStart(*this);
  } else if (!value && enabledCalled_) {
    enabledCalled_ = false;
    OnDisable();
  }
}

// ---- GameObject ----

GameObject::GameObject(World& world, std::string name)
    : world_(&world), name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() = default;

bool GameObject::activeInHierarchy() const {
  for (const Transform* t = &transform_; t; t = t->parent())
    if (!t->gameObject().activeSelf_) return false;
  return true;
}

int GameObject::sceneId() const {
  // The cast is needed because root() is not const; nothing is modified.
  return const_cast<Transform&>(transform_).root().gameObject().sceneId_;
}

void GameObject::SetActive(bool value) {
  if (activeSelf_ == value) return;
  // Under an inactive parent both readings are false, so only activeSelf_ changes and no callbacks
  // run.
  const bool was = activeInHierarchy();
  activeSelf_ = value;
  const bool now = activeInHierarchy();
  if (was != now) PropagateActivation(now);
}

void GameObject::Attach(std::unique_ptr<Component> component) {
  Component& c = *component;
  c.owner_ = this;
  components_.push_back(std::move(component));
  world_->RegisterComponent(c);
  // On an inactive object Awake waits for the first activation, which PropagateActivation handles.
  if (!activeInHierarchy() || destroyQueued_) return;
  Ref<Component> alive(c);
  c.awoken_ = true;
  c.Awake();
  // Awake may have destroyed or disabled the component, deactivated the object, or already caused
  // OnEnable by toggling SetEnabled, so each is checked.
  if (alive && c.enabled_ && !c.enabledCalled_ && activeInHierarchy() && !c.destroyQueued_) {
    c.enabledCalled_ = true;
    c.OnEnable();
    world_->QueueStart(c);
  }
}

// Walks the subtree whose active-in-hierarchy state changed. Children that are inactive by
// themselves keep their state and are skipped. Callbacks may change the hierarchy, so each
// step re-checks the state it relies on.
void GameObject::PropagateActivation(bool nowActive) {
  Ref<GameObject> self(this);
  // Indexed with the size read afresh, since a callback may add components and move the array's
  // storage.
  for (size_t i = 0; i < components_.size() && self; ++i) {
    Component& c = *components_[i];
    if (c.destroyQueued_) continue;
    if (nowActive) {
      // A callback switched the object off again, and that change ran its own walk, so this one is
      // out of date.
      if (!activeInHierarchy()) return;
      if (!c.awoken_) {
        c.awoken_ = true;
        c.Awake();
        if (!self) return;
      }
      if (c.enabled_ && !c.enabledCalled_ && activeInHierarchy() && !c.destroyQueued_) {
        c.enabledCalled_ = true;
        c.OnEnable();
        world_->QueueStart(c);
      }
    } else {
      // Components that never got OnEnable get no OnDisable.
      if (c.enabledCalled_) {
        c.enabledCalled_ = false;
        c.OnDisable();
      }
      // Routines stop even for a disabled component, whereas SetEnabled(false) alone does not stop
      // them here.
      world_->StopRoutinesOf(c);
    }
  }
  if (!self) return;
  ScratchLists<Ref<GameObject>>::Lease lease;
  std::vector<Ref<GameObject>>& kids = lease.list();
  // Copied as Refs because callbacks may reorder, move or destroy children during the walk.
  for (Transform* t : transform_.children()) kids.emplace_back(&t->gameObject());
  // A child destroyed, switched by itself or moved to a parent in another state since the copy is
  // skipped.
  for (auto& k : kids)
    if (k && k->activeSelf_ && k->activeInHierarchy() == nowActive) k->PropagateActivation(nowActive);
}

}  // namespace platform
