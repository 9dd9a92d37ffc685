// CharacterController: the character's capsule, moved by the game with collisions against
// solid colliders, containment boxes and the world's floor, reporting the velocity it moved at.
#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "platform/physics/collider.h"

namespace platform {

/// A capsule collider that moves only when told to. It is a mover: it takes part in triggers
/// (give its object the tag the triggers look for, e.g. "Player") and in grid cells.
///
/// Move resolves the displacement against solid (non-trigger) static colliders by sliding
/// along them, keeps the capsule inside every containment box it starts in, and stands on the
/// world's floor (the plane y = PhysicsWorld::floorHeight), which stops a descent but never
/// lifts a capsule that already reaches below it. Other movers do not block it.
class CharacterController : public Collider {
 public:
  /// Flags of what the last Move touched.
  enum CollisionFlags : int { kNone = 0, kSides = 1, kAbove = 2, kBelow = 4 };
  /// A move whose net displacement is shorter than this (world units) leaves the position
  /// exactly as it was, so a blocked character reads a velocity of exactly zero.
  static constexpr float kMinMoveDistance = 1e-5f;

  glm::vec3 center{0.0f};  ///< local centre of the capsule
  float radius = 0.5f;
  float height = 2.0f;      ///< end to end along local y
  float skinWidth = 0.01f;  ///< gap kept from solid colliders

  /// Moves by `displacement` (world units) and returns the collision flags. Ignored while the
  /// controller is not active and enabled.
  int Move(const glm::vec3& displacement);
  /// Moves at `speed` (world units per second, y ignored) for this frame's scaled time, with
  /// gravity: the vertical speed grows while not grounded and resets on the ground. Returns
  /// isGrounded().
  bool SimpleMove(const glm::vec3& speed);

  /// The last Move's actual displacement divided by the frame's scaled time; (0, 0, 0) exactly
  /// when it did not move (or no time passed).
  glm::vec3 velocity() const { return velocity_; }
  /// The last Move ended standing on the floor or on top of a solid collider.
  bool isGrounded() const { return grounded_; }
  int collisionFlags() const { return flags_; }

  Shape shape() const override { return Shape::Of(capsule()); }
  CapsuleShape capsule() const;

 private:
  // One sub-step: resolve solids, containers and floor for the capsule moved to `position`.
  glm::vec3 Resolve(glm::vec3 position, const glm::vec3& previous, const CapsuleShape& atStart,
                    const glm::vec3& start);

  glm::vec3 velocity_{0.0f};
  bool grounded_ = false;
  int flags_ = kNone;
  float verticalSpeed_ = 0.0f;
  std::vector<Shape> solids_;         // scratch of one Move
  std::vector<BoxShape> containers_;  // scratch of one Move
};

}  // namespace platform
