// Camera: the lens on an object's pose. Projection (perspective, orthographic or an override),
// the conversions between world, viewport and screen, pointer rays and frustum visibility.
// Pure maths: drawing backends read these matrices, headless runs use them as they are.
#pragma once

#include <array>

#include <glm/glm.hpp>

#include "platform/core/geometry.h"
#include "platform/core/object.h"

namespace platform {

/// A camera sits on an object and looks along its Transform's forward (+z), up along its up.
/// Only the pose (position and rotation) counts: the object's scale does not distort the view.
///
/// Spaces:
///  - view space: the OpenGL convention, right-handed, looking down -z (hence the z flip of
///    worldToCameraMatrix, since the world is left-handed with +z forward);
///  - clip space: OpenGL's, x, y and z from -1 to 1 after the divide by w;
///  - viewport: (0, 0) bottom-left to (1, 1) top-right of the camera's pixel area;
///  - screen: pixels from the bottom-left corner, (pixelWidth, pixelHeight) at the top-right.
/// Conversions that take or give a z use the distance in front of the camera along its forward
/// (view depth), in world units.
class Camera : public Component {
 public:
  Camera();
  ~Camera() override;
  /// Enrols the camera for Main; a subclass that overrides Awake must call this one.
  void Awake() override;

  /// Vertical field of view of the perspective projection, degrees. Usual values 40 to 70.
  float fieldOfView = 60.0f;
  /// Distances of the clip planes in front of the camera, world units; 0 < near < far.
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  /// Orthographic projection instead of perspective, showing orthographicSize world units from
  /// the centre to the top edge (half the visible height).
  bool orthographic = false;
  float orthographicSize = 5.0f;
  /// Size of the drawing surface in pixels, kept current by the backend. The default is the
  /// game's portrait reference, so headless runs see what a phone sees.
  int pixelWidth = 720;
  int pixelHeight = 1280;

  /// pixelWidth / pixelHeight (1 when the height is 0).
  float aspect() const;

  /// The projection in use: the override when one is set, otherwise glm::perspective or
  /// glm::ortho (OpenGL convention) from the fields above, recomputed on every call.
  glm::mat4 projectionMatrix() const;
  /// Replaces the projection in every conversion, ray and visibility test until
  /// ResetProjectionMatrix. The fields above stay as they were and apply again after the reset.
  void SetProjectionOverride(const glm::mat4& projection);
  void ResetProjectionMatrix() { hasOverride_ = false; }
  bool hasProjectionOverride() const { return hasOverride_; }

  /// World to view space: the inverse of the pose, then z negated.
  glm::mat4 worldToCameraMatrix() const;
  glm::mat4 cameraToWorldMatrix() const { return glm::inverse(worldToCameraMatrix()); }
  /// projectionMatrix() * worldToCameraMatrix().
  glm::mat4 viewProjectionMatrix() const { return projectionMatrix() * worldToCameraMatrix(); }

  /// x and y in pixels from the bottom-left corner, z the view depth. A point behind a
  /// perspective camera comes out mirrored with a negative z; check z before using x and y.
  glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
  /// As WorldToScreenPoint, with x and y from 0 to 1 across the view.
  glm::vec3 WorldToViewportPoint(const glm::vec3& world) const;
  glm::vec3 ScreenToViewportPoint(const glm::vec3& screen) const;
  glm::vec3 ViewportToScreenPoint(const glm::vec3& viewport) const;
  /// The world point seen at viewport (x, y) at view depth z. Works for any projection,
  /// including a blend between perspective and orthographic.
  glm::vec3 ViewportToWorldPoint(const glm::vec3& viewport) const;
  glm::vec3 ScreenToWorldPoint(const glm::vec3& screen) const {
    return ViewportToWorldPoint(ScreenToViewportPoint(screen));
  }

  /// The ray through a screen point (z ignored): it starts on the near plane and points away
  /// from the camera, normalised. Parallel rays for an orthographic view, diverging ones for a
  /// perspective view, and whatever an override defines.
  Ray ScreenPointToRay(const glm::vec3& screen) const;
  Ray ViewportPointToRay(const glm::vec3& viewport) const;

  /// The six planes of the current view volume (left, right, bottom, top, near, far), facing
  /// inward: a point is inside when every GetDistanceToPoint is >= 0.
  std::array<Plane, 6> FrustumPlanes() const;
  /// Whether any part of `bounds` may be in view. Conservative: a box that straddles a plane
  /// counts as visible, and a box just off a corner of the volume may too; a box wholly outside
  /// one plane never does.
  bool IsVisible(const Bounds& bounds) const;
  /// The same test against planes from FrustumPlanes, for many boxes in one view.
  static bool IsVisible(const std::array<Plane, 6>& planes, const Bounds& bounds);

  /// The first camera, in creation order, that is active and enabled and whose object is
  /// tagged "MainCamera"; null when there is none.
  static Camera* Main(World& world);

  /// The camera's matrices and view volume as they are now, computed once: for the many
  /// projections of one frame (the camera's pose walks its object's ancestors each time).
  struct View {
    glm::mat4 worldToCamera{1.0f};
    glm::mat4 projection{1.0f};
    std::array<Plane, 6> planes{};
    int pixelWidth = 0;
    int pixelHeight = 0;
    /// As Camera::WorldToScreenPoint, with these matrices.
    glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
    bool IsVisible(const Bounds& bounds) const { return Camera::IsVisible(planes, bounds); }
  };
  View CurrentView() const;

 private:
  glm::mat4 override_{1.0f};
  bool hasOverride_ = false;
  long long serial_;  // creation order, so Main's answer does not depend on wake order
};

}  // namespace platform
