// Small value types of 3D and interface geometry: axis-aligned boxes, rays, planes and
// rectangles. World units throughout; no allocation, no engine state.
#pragma once

#include <glm/glm.hpp>

namespace platform {

/// A ray from `origin` along `direction`, which the constructor normalises (a zero direction
/// stays zero).
struct Ray {
  glm::vec3 origin{0.0f};
  glm::vec3 direction{0.0f, 0.0f, 1.0f};

  Ray() = default;
  Ray(const glm::vec3& origin, const glm::vec3& direction);

  /// The point `distance` world units along the ray.
  glm::vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

/// An axis-aligned box held as centre and half-extents. A default box is a point at the origin.
struct Bounds {
  glm::vec3 center{0.0f};
  glm::vec3 extents{0.0f};  ///< half of size; never negative for boxes built through the API

  Bounds() = default;
  /// `size` is the full edge lengths; a negative component is taken by its magnitude.
  Bounds(const glm::vec3& center, const glm::vec3& size);
  static Bounds FromMinMax(const glm::vec3& min, const glm::vec3& max);

  glm::vec3 size() const { return extents * 2.0f; }
  glm::vec3 min() const { return center - extents; }
  glm::vec3 max() const { return center + extents; }
  void SetSize(const glm::vec3& size);
  void SetMinMax(const glm::vec3& min, const glm::vec3& max);

  /// Grows the box just enough to hold `point` (or `other`).
  void Encapsulate(const glm::vec3& point);
  void Encapsulate(const Bounds& other);
  /// Grows the size by `amount` along every axis (half on each side); a negative amount shrinks.
  void Expand(float amount) { Expand(glm::vec3(amount)); }
  void Expand(const glm::vec3& amount);

  /// True for points inside or on the surface.
  bool Contains(const glm::vec3& point) const;
  /// True when the boxes overlap or touch.
  bool Intersects(const Bounds& other) const;
  /// The point of the box nearest to `point` (the point itself when inside).
  glm::vec3 ClosestPoint(const glm::vec3& point) const;
  /// Distance along `ray` to where it enters the box (0 when it starts inside); false on a miss.
  bool IntersectRay(const Ray& ray, float& distance) const;

  bool operator==(const Bounds& other) const {
    return center == other.center && extents == other.extents;
  }
};

/// An infinite plane: the points p with dot(normal, p) + distance = 0. `normal` is unit length.
struct Plane {
  glm::vec3 normal{0.0f, 1.0f, 0.0f};
  float distance = 0.0f;

  Plane() = default;
  /// The plane through `point` facing `normal` (normalised here).
  Plane(const glm::vec3& normal, const glm::vec3& point);
  /// The plane facing `normal` (normalised here) at signed `distance` as defined above.
  Plane(const glm::vec3& normal, float distance);

  /// Signed distance: positive on the side the normal points to.
  float GetDistanceToPoint(const glm::vec3& point) const {
    return glm::dot(normal, point) + distance;
  }
  bool GetSide(const glm::vec3& point) const { return GetDistanceToPoint(point) > 0.0f; }
  glm::vec3 ClosestPointOnPlane(const glm::vec3& point) const {
    return point - normal * GetDistanceToPoint(point);
  }

  /// Distance along `ray` to the plane. False, with `enter` 0, when the ray runs parallel to the
  /// plane; false, with `enter` <= 0, when the plane lies behind (or at) the ray's origin.
  bool Raycast(const Ray& ray, float& enter) const;
};

/// A 2D rectangle from its bottom-left corner (x, y) and its width and height, in interface
/// units. y grows upward, as on screen.
struct Rect {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;

  static Rect MinMax(const glm::vec2& min, const glm::vec2& max) {
    return {min.x, min.y, max.x - min.x, max.y - min.y};
  }

  glm::vec2 min() const { return {x, y}; }
  glm::vec2 max() const { return {x + width, y + height}; }
  glm::vec2 size() const { return {width, height}; }
  glm::vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  float xMin() const { return x; }
  float yMin() const { return y; }
  float xMax() const { return x + width; }
  float yMax() const { return y + height; }
  /// True for points inside or on the edge (a rectangle of negative size holds nothing).
  bool Contains(const glm::vec2& point) const {
    return point.x >= x && point.y >= y && point.x <= xMax() && point.y <= yMax();
  }

  bool operator==(const Rect& other) const {
    return x == other.x && y == other.y && width == other.width && height == other.height;
  }
};

}  // namespace platform
