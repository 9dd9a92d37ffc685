// Camera maths: projections, the world/viewport/screen conversions, pointer rays, frustum tests,
// and the lookup of the main camera.
#include "platform/render/camera.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/world.h"

namespace platform {

namespace {

// Every woken camera, for Main. A handful exist at a time, so a scan is cheap and it avoids
// walking every object of the world (a level holds tens of thousands of cells).
std::vector<Camera*>& LiveCameras() {
  static std::vector<Camera*> cameras;
  return cameras;
}

long long nextSerial = 0;

// Clip space to homogeneous coordinates and back, guarding the divide: w is 0 for a point in the
// camera's own plane under a perspective projection.
glm::vec3 DivideByW(const glm::vec4& p) {
  float w = p.w;
  if (std::fabs(w) < 1e-12f) w = std::signbit(w) ? -1e-12f : 1e-12f;
  return glm::vec3(p) / w;
}

glm::vec3 Unproject(const glm::mat4& inverse, const glm::vec2& ndc, float ndcZ) {
  return DivideByW(inverse * glm::vec4(ndc, ndcZ, 1.0f));
}

// Plane n.p + d >= 0 from a row combination of the clip matrix, normalised.
Plane PlaneFromRow(const glm::vec4& row) {
  glm::vec3 n(row);
  float length = glm::length(n);
  if (length <= 0.0f) return Plane(glm::vec3(0.0f, 1.0f, 0.0f), 0.0f);
  Plane plane;
  plane.normal = n / length;
  plane.distance = row.w / length;
  return plane;
}

}  // namespace

Camera::Camera() : serial_(nextSerial++) {}

void Camera::Awake() {
  // Registered here rather than in the constructor: only now is the owning object known.
  LiveCameras().push_back(this);
}

Camera::~Camera() {
  auto& cameras = LiveCameras();
  cameras.erase(std::remove(cameras.begin(), cameras.end(), this), cameras.end());
}

float Camera::aspect() const {
  if (pixelHeight == 0) return 1.0f;
  return static_cast<float>(pixelWidth) / static_cast<float>(pixelHeight);
}

glm::mat4 Camera::projectionMatrix() const {
  if (hasOverride_) return override_;
  float a = aspect();
  // The explicit RH_NO forms keep the OpenGL convention whatever GLM_FORCE_* a build sets.
  if (orthographic) {
    float halfHeight = orthographicSize;
    return glm::orthoRH_NO(-halfHeight * a, halfHeight * a, -halfHeight, halfHeight, nearClipPlane,
                           farClipPlane);
  }
  return glm::perspectiveRH_NO(glm::radians(fieldOfView), a, nearClipPlane, farClipPlane);
}

void Camera::SetProjectionOverride(const glm::mat4& projection) {
  override_ = projection;
  hasOverride_ = true;
}

glm::mat4 Camera::worldToCameraMatrix() const {
  const Transform& pose = transform();
  glm::mat4 inversePose = glm::mat4_cast(glm::conjugate(glm::normalize(pose.rotation()))) *
                          glm::translate(glm::mat4(1.0f), -pose.position());
  return glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f)) * inversePose;
}

glm::vec3 Camera::WorldToViewportPoint(const glm::vec3& world) const {
  glm::vec4 view = worldToCameraMatrix() * glm::vec4(world, 1.0f);
  glm::vec3 ndc = DivideByW(projectionMatrix() * view);
  return glm::vec3(ndc.x * 0.5f + 0.5f, ndc.y * 0.5f + 0.5f, -view.z);
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
  return ViewportToScreenPoint(WorldToViewportPoint(world));
}

glm::vec3 Camera::ScreenToViewportPoint(const glm::vec3& screen) const {
  float w = pixelWidth > 0 ? static_cast<float>(pixelWidth) : 1.0f;
  float h = pixelHeight > 0 ? static_cast<float>(pixelHeight) : 1.0f;
  return glm::vec3(screen.x / w, screen.y / h, screen.z);
}

glm::vec3 Camera::ViewportToScreenPoint(const glm::vec3& viewport) const {
  return glm::vec3(viewport.x * static_cast<float>(pixelWidth),
                   viewport.y * static_cast<float>(pixelHeight), viewport.z);
}

glm::vec3 Camera::ViewportToWorldPoint(const glm::vec3& viewport) const {
  // Unproject the near and far points of this pixel into view space, then walk the line between
  // them to the requested depth: no assumption about the kind of projection.
  glm::mat4 inverseProjection = glm::inverse(projectionMatrix());
  glm::vec2 ndc(viewport.x * 2.0f - 1.0f, viewport.y * 2.0f - 1.0f);
  glm::vec3 nearPoint = Unproject(inverseProjection, ndc, -1.0f);
  glm::vec3 farPoint = Unproject(inverseProjection, ndc, 1.0f);
  glm::vec3 view = nearPoint;
  float span = farPoint.z - nearPoint.z;
  if (std::fabs(span) > 1e-12f) {
    float t = (-viewport.z - nearPoint.z) / span;
    view = nearPoint + (farPoint - nearPoint) * t;
  }
  return glm::vec3(cameraToWorldMatrix() * glm::vec4(view, 1.0f));
}

Ray Camera::ViewportPointToRay(const glm::vec3& viewport) const {
  glm::mat4 inverseViewProjection = glm::inverse(viewProjectionMatrix());
  glm::vec2 ndc(viewport.x * 2.0f - 1.0f, viewport.y * 2.0f - 1.0f);
  glm::vec3 nearPoint = Unproject(inverseViewProjection, ndc, -1.0f);
  glm::vec3 farPoint = Unproject(inverseViewProjection, ndc, 1.0f);
  return Ray(nearPoint, farPoint - nearPoint);
}

Ray Camera::ScreenPointToRay(const glm::vec3& screen) const {
  return ViewportPointToRay(ScreenToViewportPoint(screen));
}

Camera::View Camera::CurrentView() const {
  View view;
  view.worldToCamera = worldToCameraMatrix();
  view.projection = projectionMatrix();
  view.planes = FrustumPlanes();
  view.pixelWidth = pixelWidth;
  view.pixelHeight = pixelHeight;
  return view;
}

glm::vec3 Camera::View::WorldToScreenPoint(const glm::vec3& world) const {
  const glm::vec4 inView = worldToCamera * glm::vec4(world, 1.0f);
  const glm::vec3 ndc = DivideByW(projection * inView);
  return glm::vec3((ndc.x * 0.5f + 0.5f) * static_cast<float>(pixelWidth),
                   (ndc.y * 0.5f + 0.5f) * static_cast<float>(pixelHeight), -inView.z);
}

std::array<Plane, 6> Camera::FrustumPlanes() const {
  // Gribb-Hartmann: in clip space a point is inside when -w <= x, y, z <= w, so each plane is
  // the last row of the clip matrix plus or minus one of the first three.
  glm::mat4 m = viewProjectionMatrix();
  auto row = [&m](int i) { return glm::vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
  glm::vec4 w = row(3);
  return {PlaneFromRow(w + row(0)), PlaneFromRow(w - row(0)), PlaneFromRow(w + row(1)),
          PlaneFromRow(w - row(1)), PlaneFromRow(w + row(2)), PlaneFromRow(w - row(2))};
}

bool Camera::IsVisible(const Bounds& bounds) const {
  return IsVisible(FrustumPlanes(), bounds);
}

bool Camera::IsVisible(const std::array<Plane, 6>& planes, const Bounds& bounds) {
  for (const Plane& plane : planes) {
    // The box corner furthest along the plane's normal: if even that one is outside, all are.
    glm::vec3 corner =
        bounds.center + glm::vec3(plane.normal.x >= 0 ? bounds.extents.x : -bounds.extents.x,
                                  plane.normal.y >= 0 ? bounds.extents.y : -bounds.extents.y,
                                  plane.normal.z >= 0 ? bounds.extents.z : -bounds.extents.z);
    if (plane.GetDistanceToPoint(corner) < 0.0f) return false;
  }
  return true;
}

Camera* Camera::Main(World& world) {
  Camera* first = nullptr;
  for (Camera* camera : LiveCameras()) {
    if (&camera->world() != &world || !camera->isActiveAndEnabled()) continue;
    if (!camera->gameObject().CompareTag("MainCamera")) continue;
    if (!first || camera->serial_ < first->serial_) first = camera;
  }
  return first;
}

}  // namespace platform
