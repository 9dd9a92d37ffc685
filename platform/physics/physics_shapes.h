// World-space collision shapes (capsules, which include spheres, and oriented boxes) and the
// exact overlap and separation tests between them. Pure maths: no engine state.
#pragma once

#include <glm/glm.hpp>

#include "platform/core/geometry.h"

namespace platform {

/// The points within `radius` of the segment a–b; a sphere when a == b.
struct CapsuleShape {
  glm::vec3 a{0.0f};
  glm::vec3 b{0.0f};
  float radius = 0.0f;
};

/// An oriented box: centre, three orthonormal axes and the half-extents along them.
struct BoxShape {
  glm::vec3 center{0.0f};
  glm::vec3 axis[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  glm::vec3 half{0.0f};

  /// `p` in the box's own frame (centre at the origin, axes as x, y, z).
  glm::vec3 ToLocal(const glm::vec3& p) const;
  glm::vec3 FromLocalDirection(const glm::vec3& d) const;
};

/// One collider's shape in world space.
struct Shape {
  enum class Kind { Capsule, Box };
  Kind kind = Kind::Capsule;
  CapsuleShape capsule;
  BoxShape box;

  static Shape Of(const CapsuleShape& c);
  static Shape Of(const BoxShape& b);
  /// The world-aligned box around the shape.
  Bounds bounds() const;
};

/// True when the shapes overlap or touch.
bool Overlaps(const Shape& first, const Shape& second);

/// Squared distance between the segments p1–q1 and p2–q2; `s` and `t` (0..1) locate the
/// closest points along each.
float SegmentSegmentDistanceSq(const glm::vec3& p1, const glm::vec3& q1, const glm::vec3& p2,
                               const glm::vec3& q2, float& s, float& t);

/// Squared distance between the segment a–b and the box of half-extents `half` centred at the
/// origin (both in the box's frame); `t` (0..1) locates the segment's closest point. Exact: the
/// distance is minimised piece by piece between the points where the segment crosses a face
/// plane. Zero when the segment touches or enters the box.
float SegmentBoxDistanceSq(const glm::vec3& a, const glm::vec3& b, const glm::vec3& half, float& t);

/// The shortest move of `capsule` that separates it from `box` by at least `skin` beyond its
/// radius; false (and `push` zero) when they are already that far apart. For a capsule whose
/// core segment reaches into the box, the push leaves along the face needing the least travel.
bool SeparateCapsuleFromBox(const CapsuleShape& capsule, const BoxShape& box, float skin,
                            glm::vec3& push);

/// The same for two capsules: moves `mover` away from `obstacle`.
bool SeparateCapsules(const CapsuleShape& mover, const CapsuleShape& obstacle, float skin,
                      glm::vec3& push);

}  // namespace platform
