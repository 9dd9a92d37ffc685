// Rigidbody: a body that falls under gravity, bounces on the world's floor and comes to rest;
// kinematic bodies are placed by the game (tweens) instead. Enough for dropped coins, not a
// rigid-body solver: bodies touch only the floor, not colliders or each other.
#pragma once

#include <glm/glm.hpp>

#include "platform/core/object.h"

namespace platform {

class Collider;
class PhysicsWorld;

/// Simulated at each physics step with the frame's scaled time. A collider on the same object
/// becomes a mover: it takes part in triggers and its bounds set the body's lowest point for the
/// floor (without a collider the object's position is that point). Subclasses overriding
/// OnEnable / OnDisable must call these versions.
class Rigidbody : public Component {
 public:
  ~Rigidbody() override;

  glm::vec3 velocity{0.0f};  ///< world units per second
  bool useGravity = true;    ///< the PhysicsWorld's gravity, (0, −9.81, 0) by default
  /// Not simulated: its position is set by the game. Turning kinematic clears the velocity at
  /// the next step; a velocity set while kinematic carries on once it is simulated again.
  bool isKinematic = false;
  float restitution = 0.3f;  ///< share of the vertical speed kept by a bounce
  float friction = 0.4f;     ///< share of the horizontal speed lost at each floor impact
  float floorDrag = 4.0f;    ///< per second: horizontal slowing while lying on the floor
  float drag = 0.0f;         ///< per second: slowing in the air
  float sleepSpeed = 0.05f;  ///< below this speed on the floor the body comes to rest
  /// Impacts slower than this (world units per second) do not bounce: the body lies down. At
  /// 60 frames a second gravity alone adds 0.16 per frame, well under it.
  float minBounceSpeed = 0.5f;

  /// Resting on the floor, not simulated until its velocity or position is changed.
  bool IsSleeping() const { return sleeping_; }
  void WakeUp() { sleeping_ = false; }
  /// True while the lowest point lies on the floor.
  bool isOnFloor() const { return onFloor_; }

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class PhysicsWorld;
  // One step of `dt` scaled seconds; the floor is the plane y = floorHeight.
  void Integrate(float dt, const glm::vec3& gravity, float floorHeight);
  float LowestPointOffset();

  Ref<Collider> collider_;           // the collider giving the lowest point, found on demand
  PhysicsWorld* physics_ = nullptr;  // set while registered
  int index_ = -1;
  bool sleeping_ = false;
  bool onFloor_ = false;
  bool wasKinematic_ = false;
  glm::vec3 restPosition_{0.0f};
};

}  // namespace platform
