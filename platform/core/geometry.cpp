// Boxes, rays and planes: the few intersection routines the camera and game code share.
#include "platform/core/geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform {

namespace {

// Builds boxes, rays and planes and answers distance and overlap questions about them. Boxes are
// kept as centre and half-extents, so growing one works on its corners and goes back through
// SetMinMax. Rays and planes get unit vectors from their constructors, which is what makes the ray
// distances come out in world units. A zero vector stays zero here instead of becoming NaN.
glm::vec3 NormalizedOrZero(const glm::vec3& v) {
  float length = glm::length(v);
  return length > 0.0f ? v / length : glm::vec3(0.0f);
}

}  // namespace

Ray::Ray(const glm::vec3& origin, const glm::vec3& direction)
    : origin(origin), direction(NormalizedOrZero(direction)) {}

Bounds::Bounds(const glm::vec3& center, const glm::vec3& size)
    : center(center), extents(glm::abs(size) * 0.5f) {}

Bounds Bounds::FromMinMax(const glm::vec3& min, const glm::vec3& max) {
  Bounds b;
  b.SetMinMax(min, max);
  return b;
}

void Bounds::SetSize(const glm::vec3& size) {
  extents = glm::abs(size) * 0.5f;
}

void Bounds::SetMinMax(const glm::vec3& min, const glm::vec3& max) {
  center = (min + max) * 0.5f;
  // The magnitude keeps extents non-negative when the corners are swapped: min 4 and max 2 give
  // centre 3, extent 1.
  extents = glm::abs(max - min) * 0.5f;
}

void Bounds::Encapsulate(const glm::vec3& point) {
  SetMinMax(glm::min(min(), point), glm::max(max(), point));
}

void Bounds::Encapsulate(const Bounds& other) {
  SetMinMax(glm::min(min(), other.min()), glm::max(max(), other.max()));
}

void Bounds::Expand(const glm::vec3& amount) {
  // Shrinking past zero leaves an empty box at the centre rather than an inside-out one.
  extents = glm::max(extents + amount * 0.5f, glm::vec3(0.0f));
}

bool Bounds::Contains(const glm::vec3& point) const {
  glm::vec3 lo = min(), hi = max();
  return point.x >= lo.x && point.y >= lo.y && point.z >= lo.z && point.x <= hi.x &&
         point.y <= hi.y && point.z <= hi.z;
}

bool Bounds::Intersects(const Bounds& other) const {
  // Per axis, the centre distance less both half-sizes; one positive gap is enough to separate the
  // boxes.
  glm::vec3 gap = glm::abs(center - other.center) - (extents + other.extents);
  return gap.x <= 0.0f && gap.y <= 0.0f && gap.z <= 0.0f;
}

glm::vec3 Bounds::ClosestPoint(const glm::vec3& point) const {
  return glm::clamp(point, min(), max());
}

bool Bounds::IntersectRay(const Ray& ray, float& distance) const {
  // Slab test: the ray is inside the box between the latest entry and the earliest exit.
  float tEnter = -std::numeric_limits<float>::infinity();
  float tExit = std::numeric_limits<float>::infinity();
  glm::vec3 lo = min(), hi = max();
  for (int axis = 0; axis < 3; ++axis) {
    float o = ray.origin[axis], d = ray.direction[axis];
    // A ray parallel to this slab never crosses its faces, and dividing could give 0/0; it misses
    // unless it starts between them.
    if (d == 0.0f) {
      if (o < lo[axis] || o > hi[axis]) return false;
      continue;
    }
    float t0 = (lo[axis] - o) / d, t1 = (hi[axis] - o) / d;
    // A negative direction meets the high face first.
    if (t0 > t1) std::swap(t0, t1);
    tEnter = std::max(tEnter, t0);
    tExit = std::min(tExit, t1);
  }
  // From z = -5 along +z, a box spanning -1 to 1 gives entry 4 and exit 6, so distance 4. A
  // negative exit means the box lies behind; `distance` is left unwritten on a miss.
  if (tExit < std::max(tEnter, 0.0f)) return false;
  distance = std::max(tEnter, 0.0f);
  return true;
}

// The members initialise in declaration order, so this->normal is already unit length when the
// distance is taken from it.
Plane::Plane(const glm::vec3& normal, const glm::vec3& point)
    : normal(NormalizedOrZero(normal)), distance(-glm::dot(this->normal, point)) {}

Plane::Plane(const glm::vec3& normal, float distance)
    : normal(NormalizedOrZero(normal)), distance(distance) {}

bool Plane::Raycast(const Ray& ray, float& enter) const {
  float facing = glm::dot(ray.direction, normal);
  // Parallel within float noise: no single meeting point.
  if (std::fabs(facing) < 1e-6f) {
    enter = 0.0f;
    return false;
  }
  // From y = 5 straight down onto the plane y = 0 facing up, facing is -1 and enter is 5.
  enter = -GetDistanceToPoint(ray.origin) / facing;
  return enter > 0.0f;
}

}  // namespace platform
