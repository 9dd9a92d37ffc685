// Rigidbody stepping: gravity, air drag, the floor bounce, floor friction and rest.
#include "platform/physics/rigidbody.h"

#include <cmath>

#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"

namespace platform {

Rigidbody::~Rigidbody() {
  if (physics_) physics_->Forget(*this);
}

void Rigidbody::OnEnable() {
  sleeping_ = false;
  world().Get<PhysicsWorld>().Add(*this);
}

void Rigidbody::OnDisable() {
  if (physics_) physics_->Remove(*this);
}

// Distance from the object's position down to its lowest point (negative below it).
float Rigidbody::LowestPointOffset() {
  Collider* c = collider_.get();
  // The collider found earlier is kept while it stays enabled; otherwise the first enabled one in
  // component order replaces it, passing over containment boxes.
  if (!c || !c->enabled()) {
    c = nullptr;
    for (const auto& component : gameObject().components()) {
      auto* candidate = dynamic_cast<Collider*>(component.get());
      auto* box = dynamic_cast<BoxCollider*>(candidate);
      if (candidate && candidate->enabled() && !(box && box->containment)) {
        c = candidate;
        break;
      }
    }
    collider_ = c;
  }
  return c ? c->bounds().min().y - transform().position().y : 0.0f;
}

void Rigidbody::Integrate(float dt, const glm::vec3& gravity, float floorHeight) {
  if (isKinematic) {
    if (!wasKinematic_) velocity = glm::vec3(0.0f);
    wasKinematic_ = true;
    sleeping_ = false;
    onFloor_ = false;
    return;
  }
  wasKinematic_ = false;
  Transform& t = transform();
  glm::vec3 position = t.position();
  if (sleeping_) {
    // Exact comparison: any change to velocity or position, however small, wakes the body.
    if (velocity == glm::vec3(0.0f) && position == restPosition_) return;
    sleeping_ = false;
  }
  if (dt <= 0.0f) return;

  const float offset = LowestPointOffset();
  if (useGravity) velocity += gravity * dt;
  // Dividing keeps the factor between 0 and 1 however long the step, so drag can't reverse the
  // motion: drag 2 over 0.5 s halves the velocity.
  if (drag > 0.0f) velocity *= 1.0f / (1.0f + drag * dt);
  position += velocity * dt;

  onFloor_ = position.y + offset <= floorHeight;
  if (onFloor_) {
    // With an offset of -0.5 and the floor at 0, the position becomes 0.5, which puts the lowest
    // point on the floor.
    position.y = floorHeight - offset;
    if (velocity.y < 0.0f) {
      // Falling at 2 with the default restitution and friction, the body leaves at 0.6 upward and
      // keeps 60% of its horizontal speed.
      if (-velocity.y > minBounceSpeed) {
        velocity.y = -velocity.y * restitution;
        velocity.x *= 1.0f - friction;
        velocity.z *= 1.0f - friction;
      } else {
        velocity.y = 0.0f;
      }
    }
    if (velocity.y == 0.0f) {
      const float keep = std::exp(-floorDrag * dt);
      velocity.x *= keep;
      velocity.z *= keep;
      if (glm::length(velocity) < sleepSpeed) {
        velocity = glm::vec3(0.0f);
        sleeping_ = true;
      }
    }
  }
  t.SetPosition(position);
  // Read back from the transform rather than copied, so rounding there can't fail the exact test
  // above and wake a resting body.
  restPosition_ = t.position();
}

}  // namespace platform
