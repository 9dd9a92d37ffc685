// Collider registration with the PhysicsWorld and the world shapes of boxes, spheres, capsules.
#include "platform/physics/collider.h"

#include <algorithm>

#include "platform/core/world.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"

namespace platform {
namespace {

// Splits the matrix's linear part into unit axes and their scales.
void Decompose(const glm::mat4& m, glm::vec3 (&axis)[3], glm::vec3& scale) {
  static const glm::vec3 kFallback[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int i = 0; i < 3; ++i) {
    const glm::vec3 column(m[i]);
    scale[i] = glm::length(column);
    // An axis scaled to almost nothing has no usable direction, so a fixed unit axis replaces it
    // and avoids a division by zero. The tiny scale is still reported, which keeps the shape flat
    // along it.
    axis[i] = scale[i] > 1e-12f ? column / scale[i] : kFallback[i];
  }
}

}  // namespace

Collider::~Collider() {
  // physics_ is null unless the collider is registered, so one that was never enabled skips this.
  if (physics_) physics_->Forget(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
  return gameObject().GetComponent<Rigidbody>();
}

void Collider::OnEnable() {
  world().Get<PhysicsWorld>().Add(*this);
}

void Collider::OnDisable() {
  if (physics_) physics_->Remove(*this);
}

BoxShape WorldBox(const glm::mat4& localToWorld, const glm::vec3& center, const glm::vec3& size) {
  BoxShape box;
  glm::vec3 scale;
  Decompose(localToWorld, box.axis, scale);
  box.center = glm::vec3(localToWorld * glm::vec4(center, 1.0f));
  // The absolute value keeps half sizes from going negative when size is. Size 2 under scale 3
  // gives a half size of 3.
  box.half = glm::abs(size) * 0.5f * scale;
  return box;
}

CapsuleShape WorldCapsule(const glm::mat4& localToWorld, const glm::vec3& center, float radius,
                          float height) {
  glm::vec3 axis[3];
  glm::vec3 scale;
  Decompose(localToWorld, axis, scale);
  CapsuleShape c;
  c.radius = std::abs(radius) * std::max(scale.x, scale.z);
  // Half the distance between the end points, found by taking the cap radius off the half height.
  // Height 2 and radius 0.5 at scale 1 give 0.5. A height below twice the radius gives 0, which
  // makes the capsule a sphere.
  const float core = std::max(std::abs(height) * 0.5f * scale.y - c.radius, 0.0f);
  const glm::vec3 mid(localToWorld * glm::vec4(center, 1.0f));
  c.a = mid - axis[1] * core;
  c.b = mid + axis[1] * core;
  return c;
}

CapsuleShape WorldSphere(const glm::mat4& localToWorld, const glm::vec3& center, float radius) {
  glm::vec3 axis[3];
  glm::vec3 scale;
  Decompose(localToWorld, axis, scale);
  CapsuleShape c;
  // A sphere is a capsule whose ends coincide, so it needs no shape kind of its own.
  c.a = c.b = glm::vec3(localToWorld * glm::vec4(center, 1.0f));
  c.radius = std::abs(radius) * std::max({scale.x, scale.y, scale.z});
  return c;
}

Shape BoxCollider::shape() const {
  return Shape::Of(WorldBox(transform().localToWorldMatrix(), center, size));
}

Shape SphereCollider::shape() const {
  return Shape::Of(WorldSphere(transform().localToWorldMatrix(), center, radius));
}

Shape CapsuleCollider::shape() const {
  return Shape::Of(WorldCapsule(transform().localToWorldMatrix(), center, radius, height));
}

}  // namespace platform
