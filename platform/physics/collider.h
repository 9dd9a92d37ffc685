// Colliders: the shapes of objects in physics, solid or trigger, with the object's tag and layer
// (box, sphere, capsule), and the layer masks that queries filter by.
#pragma once

#include <cstdint>
#include <string>

#include <glm/glm.hpp>

#include "platform/core/geometry.h"
#include "platform/core/object.h"
#include "platform/physics/physics_shapes.h"

namespace platform {

class PhysicsWorld;
class Rigidbody;

/// A set of layers, one bit per layer 0..31 (GameObject::layer()).
using LayerMask = std::uint32_t;
inline constexpr int kLayerCount = 32;
inline constexpr LayerMask kAllLayers = 0xFFFFFFFFu;
inline constexpr LayerMask kNoLayers = 0u;
/// The mask holding one layer; empty for a number outside 0..31.
constexpr LayerMask LayerBit(int layer) {
  return layer >= 0 && layer < kLayerCount ? LayerMask{1} << layer : kNoLayers;
}
constexpr bool InMask(LayerMask mask, int layer) {
  return (mask & LayerBit(layer)) != 0;
}

/// Base of every collider. While active and enabled it is registered with the World's
/// PhysicsWorld; a trigger reports entries and exits of moving colliders (characters and
/// colliders on an object with a Rigidbody) through OnTriggerEnter / OnTriggerExit on the
/// components of both objects. Shapes are read from the Transform at each physics step, so
/// fields may be set after AddComponent. Subclasses overriding OnEnable / OnDisable must call
/// these versions.
class Collider : public Component {
 public:
  ~Collider() override;

  /// A trigger reports overlaps and never blocks; a solid collider blocks characters.
  bool isTrigger = false;

  const std::string& tag() const { return gameObject().tag(); }
  bool CompareTag(const std::string& t) const { return gameObject().CompareTag(t); }
  int layer() const { return gameObject().layer(); }

  /// The shape in world space at the Transform's current placement.
  virtual Shape shape() const = 0;
  /// The world-aligned box around the shape.
  virtual Bounds bounds() const { return shape().bounds(); }
  /// The Rigidbody on this collider's object, if any.
  Rigidbody* attachedRigidbody() const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class PhysicsWorld;
  PhysicsWorld* physics_ = nullptr;  // set while registered
  int slot_ = -1;
};

/// A box of `size` around `center`, in the object's local space (rotation and scale from the
/// Transform). A `containment` box is a keep-inside volume instead: a character that is inside
/// it when a move starts stays inside it; it neither blocks from outside nor reports triggers
/// and overlaps.
class BoxCollider : public Collider {
 public:
  glm::vec3 center{0.0f};
  glm::vec3 size{1.0f};
  bool containment = false;

  Shape shape() const override;
};

/// A sphere of `radius` around `center` (local space); scaled by the largest axis of the
/// Transform's scale.
class SphereCollider : public Collider {
 public:
  glm::vec3 center{0.0f};
  float radius = 0.5f;

  Shape shape() const override;
};

/// A capsule along the object's local y: `height` from end to end (at least 2 × radius),
/// around `center`. The radius scales with the larger of the x and z scales, the height with y.
class CapsuleCollider : public Collider {
 public:
  glm::vec3 center{0.0f};
  float radius = 0.5f;
  float height = 2.0f;

  Shape shape() const override;
};

/// World shapes of local boxes and capsules under a placement matrix (no shear expected).
BoxShape WorldBox(const glm::mat4& localToWorld, const glm::vec3& center, const glm::vec3& size);
CapsuleShape WorldCapsule(const glm::mat4& localToWorld, const glm::vec3& center, float radius,
                          float height);
CapsuleShape WorldSphere(const glm::mat4& localToWorld, const glm::vec3& center, float radius);

}  // namespace platform
