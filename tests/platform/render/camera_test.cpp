// Camera maths: projections, world/viewport/screen conversions, pointer rays onto the ground,
// the projection override, frustum visibility, the main-camera lookup, and the geometry types.
#include "platform/render/camera.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/geometry.h"
#include "platform/core/world.h"

namespace platform {
namespace {

constexpr float kEps = 1e-3f;
constexpr float kWidth = 720.0f;
constexpr float kHeight = 1280.0f;
constexpr float kAspect = kWidth / kHeight;

#define EXPECT_VEC3_NEAR(a, b, eps) \
  do {                              \
    glm::vec3 a_ = (a), b_ = (b);   \
    EXPECT_NEAR(a_.x, b_.x, eps);   \
    EXPECT_NEAR(a_.y, b_.y, eps);   \
    EXPECT_NEAR(a_.z, b_.z, eps);   \
  } while (0)

float TanHalfFov(float degrees) {
  return std::tan(glm::radians(degrees) * 0.5f);
}

glm::quat Euler(float x, float y, float z) {
  // Applied z, then x, then y, as the Transform does.
  return glm::angleAxis(glm::radians(y), glm::vec3(0, 1, 0)) *
         glm::angleAxis(glm::radians(x), glm::vec3(1, 0, 0)) *
         glm::angleAxis(glm::radians(z), glm::vec3(0, 0, 1));
}

// Where a ray meets the ground y = 0 (the test's own maths, not the camera's).
glm::vec3 GroundHit(const Ray& ray) {
  float t = -ray.origin.y / ray.direction.y;
  return ray.origin + ray.direction * t;
}

class CameraTest : public ::testing::Test {
 protected:
  Camera& MakeCamera(const glm::vec3& position, const glm::quat& rotation,
                     bool orthographic = false) {
    GameObject& go = world.CreateObject("camera");
    go.transform().SetPositionAndRotation(position, rotation);
    Camera& camera = go.AddComponent<Camera>();
    camera.orthographic = orthographic;
    return camera;
  }

  World world;
};

// ---- The forward axis and the frustum edges ----

struct AxisCase {
  const char* name;
  glm::vec3 position;
  glm::vec3 euler;
  bool orthographic;
  float depth;
};

TEST_F(CameraTest, PointOnForwardAxisLandsAtScreenCentre) {
  const AxisCase cases[] = {
      {"perspective, identity", {0, 0, 0}, {0, 0, 0}, false, 10},
      {"perspective, tilted and turned", {3, 7, -2}, {35, 120, 0}, false, 4.5f},
      {"perspective, rolled", {1, 2, 3}, {10, -40, 70}, false, 250},
      {"orthographic, top-down", {5, 20, 5}, {90, 0, 0}, true, 20},
      {"orthographic, oblique", {-4, 3, 9}, {20, 200, 15}, true, 0.5f},
  };
  for (const AxisCase& c : cases) {
    SCOPED_TRACE(c.name);
    Camera& camera = MakeCamera(c.position, Euler(c.euler.x, c.euler.y, c.euler.z), c.orthographic);
    glm::vec3 point = c.position + camera.transform().forward() * c.depth;
    EXPECT_VEC3_NEAR(camera.WorldToScreenPoint(point), glm::vec3(360, 640, c.depth), kEps * 10);
    EXPECT_VEC3_NEAR(camera.WorldToViewportPoint(point), glm::vec3(0.5f, 0.5f, c.depth), kEps);
  }
}

struct CornerCase {
  const char* name;
  bool orthographic;
  float depth;
  glm::vec2 sign;  // which corner: -1 left/bottom, +1 right/top
  glm::vec2 screen;
};

TEST_F(CameraTest, FrustumCornersMapToScreenCorners) {
  // Camera at the origin looking down +z with +y up: world +x must be screen right (a
  // mirrored handedness shows here first).
  const CornerCase cases[] = {
      {"perspective, top-right", false, 10, {1, 1}, {kWidth, kHeight}},
      {"perspective, bottom-left", false, 10, {-1, -1}, {0, 0}},
      {"perspective, top-left at near plane", false, 0.3f, {-1, 1}, {0, kHeight}},
      {"perspective, bottom-right far away", false, 900, {1, -1}, {kWidth, 0}},
      {"orthographic, top-right", true, 10, {1, 1}, {kWidth, kHeight}},
      {"orthographic, bottom-left far away", true, 900, {-1, -1}, {0, 0}},
  };
  for (const CornerCase& c : cases) {
    SCOPED_TRACE(c.name);
    Camera& camera = MakeCamera({0, 0, 0}, glm::quat(1, 0, 0, 0), c.orthographic);
    camera.fieldOfView = 60;
    camera.orthographicSize = 5;
    float halfHeight = c.orthographic ? 5.0f : c.depth * TanHalfFov(60);
    glm::vec3 corner(c.sign.x * halfHeight * kAspect, c.sign.y * halfHeight, c.depth);
    glm::vec3 screen = camera.WorldToScreenPoint(corner);
    EXPECT_NEAR(screen.x, c.screen.x, 0.05f);
    EXPECT_NEAR(screen.y, c.screen.y, 0.05f);
    EXPECT_NEAR(screen.z, c.depth, kEps * c.depth);
  }
}

TEST_F(CameraTest, PixelSizeSetsAspectAndScreenScale) {
  Camera& camera = MakeCamera({0, 0, 0}, glm::quat(1, 0, 0, 0));
  camera.pixelWidth = 1920;
  camera.pixelHeight = 1080;
  float halfHeight = 10 * TanHalfFov(camera.fieldOfView);
  glm::vec3 screen = camera.WorldToScreenPoint({halfHeight * 1920.0f / 1080.0f, halfHeight, 10});
  EXPECT_NEAR(screen.x, 1920, 0.05f);
  EXPECT_NEAR(screen.y, 1080, 0.05f);
  EXPECT_VEC3_NEAR(camera.ScreenToViewportPoint({960, 270, 3}), glm::vec3(0.5f, 0.25f, 3), kEps);
}

TEST_F(CameraTest, PointBehindPerspectiveCameraHasNegativeDepth) {
  Camera& camera = MakeCamera({0, 0, 0}, glm::quat(1, 0, 0, 0));
  EXPECT_NEAR(camera.WorldToScreenPoint({0, 0, -5}).z, -5, kEps);
}

TEST_F(CameraTest, PoseComesFromTheWorldTransformAndIgnoresScale) {
  // A camera on a turned, scaled rig sees what a bare camera with the same world pose sees.
  GameObject& rig = world.CreateObject("rig");
  rig.transform().SetPositionAndRotation({10, 5, 0}, Euler(0, 90, 0));
  rig.transform().SetLocalScale({3, 3, 3});
  GameObject& child = world.CreateObject("camera", &rig.transform());
  child.transform().SetLocalPosition({0, 0, -1});
  Camera& onRig = child.AddComponent<Camera>();
  Camera& bare = MakeCamera(child.transform().position(), child.transform().rotation());
  const glm::vec3 probes[] = {{20, 7, 1}, {14, 3, -2}, {30, 5, 6}};
  for (const glm::vec3& p : probes)
    EXPECT_VEC3_NEAR(onRig.WorldToScreenPoint(p), bare.WorldToScreenPoint(p), kEps);
}

// ---- Conversions back from the screen ----

TEST_F(CameraTest, ViewportToWorldPointInvertsWorldToViewportPoint) {
  for (bool ortho : {false, true}) {
    SCOPED_TRACE(ortho ? "orthographic" : "perspective");
    Camera& camera = MakeCamera({2, 8, -6}, Euler(40, 15, 0), ortho);
    const glm::vec3 points[] = {{2, 0, 3}, {-5, 1, 12}, {9, -2, 0}};
    for (const glm::vec3& p : points) {
      glm::vec3 viewport = camera.WorldToViewportPoint(p);
      EXPECT_VEC3_NEAR(camera.ViewportToWorldPoint(viewport), p, kEps * 5);
      EXPECT_VEC3_NEAR(camera.ScreenToWorldPoint(camera.WorldToScreenPoint(p)), p, kEps * 5);
    }
  }
}

struct RayCase {
  const char* name;
  bool orthographic;
  glm::vec3 position;
  glm::vec3 euler;
  glm::vec2 screen;
  glm::vec3 ground;  // expected hit on y = 0
};

std::vector<RayCase> GroundRayCases() {
  // Perspective: 45 degrees down from (0, 10, -10), fov 60. The bottom-left pixel's ray, in
  // camera space (-a t, -t, 1) with t = tan 30, turns down by 45 degrees about x.
  float t = TanHalfFov(60), c = std::sqrt(0.5f), s = std::sqrt(0.5f);
  glm::vec3 dir(-kAspect * t, -t * c - s, -t * s + c);
  glm::vec3 origin(0, 10, -10);
  glm::vec3 cornerHit = origin + dir * (-origin.y / dir.y);
  // Top-right pixel: (a t, t, 1) rotated the same way.
  glm::vec3 dirTop(kAspect * t, t * c - s, t * s + c);
  glm::vec3 topHit = origin + dirTop * (-origin.y / dirTop.y);
  return {
      {"perspective tilted, centre", false, origin, {45, 0, 0}, {360, 640}, {0, 0, 0}},
      {"perspective tilted, bottom-left", false, origin, {45, 0, 0}, {0, 0}, cornerHit},
      {"perspective tilted, top-right", false, origin, {45, 0, 0}, {kWidth, kHeight}, topHit},
      // Orthographic top-down, size 5: screen up is world +z, screen right world +x.
      {"orthographic top-down, centre", true, {3, 20, 4}, {90, 0, 0}, {360, 640}, {3, 0, 4}},
      {"orthographic top-down, bottom-left",
       true,
       {3, 20, 4},
       {90, 0, 0},
       {0, 0},
       {3 - 5 * kAspect, 0, -1}},
      {"orthographic top-down, top-right",
       true,
       {3, 20, 4},
       {90, 0, 0},
       {kWidth, kHeight},
       {3 + 5 * kAspect, 0, 9}},
  };
}

TEST_F(CameraTest, ScreenPointRayHitsExpectedGroundPoint) {
  for (const RayCase& c : GroundRayCases()) {
    SCOPED_TRACE(c.name);
    Camera& camera = MakeCamera(c.position, Euler(c.euler.x, c.euler.y, c.euler.z), c.orthographic);
    camera.orthographicSize = 5;
    Ray ray = camera.ScreenPointToRay(glm::vec3(c.screen, 0));
    EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-5f);
    // Starts on the near plane, in front of the camera.
    float depth = glm::dot(ray.origin - c.position, camera.transform().forward());
    EXPECT_NEAR(depth, camera.nearClipPlane, kEps);
    EXPECT_VEC3_NEAR(GroundHit(ray), c.ground, 0.01f);
    // An orthographic view casts every ray along the forward axis.
    if (c.orthographic) EXPECT_VEC3_NEAR(ray.direction, camera.transform().forward(), 1e-5f);
    // The ground plane's Raycast agrees with the test's own intersection.
    float enter = 0;
    ASSERT_TRUE(Plane(glm::vec3(0, 1, 0), glm::vec3(0)).Raycast(ray, enter));
    EXPECT_VEC3_NEAR(ray.GetPoint(enter), c.ground, 0.01f);
  }
}

// ---- The projection override ----

TEST_F(CameraTest, OverrideReplacesProjectionInEveryConversion) {
  // Fields say perspective; the override is an orthographic view of half height 4.
  Camera& camera = MakeCamera({0, 10, 0}, Euler(90, 0, 0));
  glm::mat4 ortho = glm::ortho(-4 * kAspect, 4 * kAspect, -4.0f, 4.0f, 0.3f, 1000.0f);
  glm::vec3 probe(2, 0, 3);
  glm::vec3 perspectiveScreen = camera.WorldToScreenPoint(probe);
  ASSERT_TRUE(camera.IsVisible(Bounds({3, 0, 0}, {0.1f, 0.1f, 0.1f})));

  camera.SetProjectionOverride(ortho);
  EXPECT_TRUE(camera.hasProjectionOverride());
  EXPECT_EQ(camera.projectionMatrix(), ortho);
  // World to screen: x = 360 + 2 / (4 a) * 360, y (world +z is screen up) = 640 + 3 / 4 * 640.
  EXPECT_VEC3_NEAR(camera.WorldToScreenPoint(probe),
                   glm::vec3(360 + 2 / (4 * kAspect) * 360, 640 + 3.0f / 4 * 640, 10), 0.05f);
  // Rays are parallel, and a corner ray lands at the orthographic corner.
  Ray corner = camera.ScreenPointToRay({0, 0, 0});
  EXPECT_VEC3_NEAR(corner.direction, glm::vec3(0, -1, 0), 1e-5f);
  EXPECT_VEC3_NEAR(GroundHit(corner), glm::vec3(-4 * kAspect, 0, -4), 0.01f);
  EXPECT_VEC3_NEAR(camera.ViewportToWorldPoint({1, 1, 10}), glm::vec3(4 * kAspect, 0, 4), 0.01f);
  // Visibility follows the override: at depth 10 the perspective view reaches x = 3.25, the
  // orthographic one only 4 a = 2.25.
  Bounds between({3, 0, 0}, {0.1f, 0.1f, 0.1f});
  EXPECT_TRUE(camera.IsVisible(Bounds({2, 0, 0}, {0.1f, 0.1f, 0.1f})));
  EXPECT_FALSE(camera.IsVisible(between));

  // Changing the fields does nothing while overridden; the reset brings them back.
  camera.fieldOfView = 90;
  EXPECT_EQ(camera.projectionMatrix(), ortho);
  camera.fieldOfView = 60;
  camera.ResetProjectionMatrix();
  EXPECT_FALSE(camera.hasProjectionOverride());
  EXPECT_VEC3_NEAR(camera.WorldToScreenPoint(probe), perspectiveScreen, kEps);
}

TEST_F(CameraTest, BlendedOverrideRoundTripsThroughScreenAndRays) {
  // Half-way between perspective and orthographic, as a projection blend shows mid-way.
  Camera& camera = MakeCamera({0, 12, -3}, Euler(70, 10, 0));
  glm::mat4 persp = glm::perspective(glm::radians(60.0f), kAspect, 0.3f, 1000.0f);
  glm::mat4 ortho = glm::ortho(-6 * kAspect, 6 * kAspect, -6.0f, 6.0f, 0.3f, 1000.0f);
  glm::mat4 blend;
  for (int col = 0; col < 4; ++col) blend[col] = persp[col] + (ortho[col] - persp[col]) * 0.5f;
  camera.SetProjectionOverride(blend);

  const glm::vec2 pixels[] = {{0, 0}, {720, 1280}, {100, 900}, {360, 640}};
  for (const glm::vec2& pixel : pixels) {
    Ray ray = camera.ScreenPointToRay(glm::vec3(pixel, 0));
    glm::vec3 hit = GroundHit(ray);
    glm::vec3 back = camera.WorldToScreenPoint(hit);
    EXPECT_NEAR(back.x, pixel.x, 0.05f);
    EXPECT_NEAR(back.y, pixel.y, 0.05f);
    // ViewportToWorldPoint at the hit's depth is the same ground point.
    glm::vec3 viewport = camera.ScreenToViewportPoint(glm::vec3(pixel, back.z));
    EXPECT_VEC3_NEAR(camera.ViewportToWorldPoint(viewport), hit, 0.01f);
  }
}

// ---- Field of view and clip planes ----

TEST_F(CameraTest, FieldOfViewScalesOffsetsFromCentre) {
  struct Case {
    float fov;
  } cases[] = {{30}, {60}, {90}};
  float previous = 1e9f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fov);
    Camera& camera = MakeCamera({0, 0, 0}, glm::quat(1, 0, 0, 0));
    camera.fieldOfView = c.fov;
    glm::vec3 screen = camera.WorldToScreenPoint({1, 2, 10});
    EXPECT_NEAR(screen.x, 360 + 0.1f / (TanHalfFov(c.fov) * kAspect) * 360, 0.05f);
    EXPECT_NEAR(screen.y, 640 + 0.2f / TanHalfFov(c.fov) * 640, 0.05f);
    EXPECT_LT(screen.y, previous);  // a wider view draws the same point nearer the centre
    previous = screen.y;
  }
}

TEST_F(CameraTest, ClipPlanesBoundVisibilityAndRayOriginButNotPlacement) {
  Camera& camera = MakeCamera({0, 0, 0}, glm::quat(1, 0, 0, 0));
  Bounds box({0, 0, 50}, {1, 1, 1});
  glm::vec3 point(1, 1, 50);
  glm::vec3 screenBefore = camera.WorldToScreenPoint(point);
  glm::vec3 worldBefore = camera.ViewportToWorldPoint({0.2f, 0.7f, 50});
  EXPECT_TRUE(camera.IsVisible(box));

  camera.farClipPlane = 40;
  EXPECT_FALSE(camera.IsVisible(box));
  camera.farClipPlane = 1000;
  camera.nearClipPlane = 60;
  EXPECT_FALSE(camera.IsVisible(box));
  EXPECT_NEAR(camera.ScreenPointToRay({100, 100, 0}).origin.z, 60, kEps);
  // Where a point lands on screen, and the point seen at a pixel and depth, are lens shape
  // only: the clip planes do not move them.
  EXPECT_VEC3_NEAR(camera.WorldToScreenPoint(point), screenBefore, 0.05f);
  EXPECT_VEC3_NEAR(camera.ViewportToWorldPoint({0.2f, 0.7f, 50}), worldBefore, 0.01f);
}

// ---- Visibility ----

struct VisibilityCase {
  const char* name;
  bool orthographic;
  Bounds box;
  bool visible;
};

TEST_F(CameraTest, VisibilityOfBoxesInsideOutsideAndStraddling) {
  // Camera at the origin looking +z; perspective fov 60 (half height at depth 10 is 5.77, half
  // width 3.25), orthographic size 5 (half width 2.81). Near 0.3, far 100.
  const VisibilityCase cases[] = {
      {"perspective, inside", false, Bounds({0, 0, 10}, {1, 1, 1}), true},
      {"perspective, left of view", false, Bounds({-8, 0, 10}, {1, 1, 1}), false},
      {"perspective, above view", false, Bounds({0, 9, 10}, {1, 1, 1}), false},
      {"perspective, behind camera", false, Bounds({0, 0, -5}, {1, 1, 1}), false},
      {"perspective, beyond far", false, Bounds({0, 0, 150}, {1, 1, 1}), false},
      {"perspective, straddling left edge", false, Bounds({-3.5f, 0, 10}, {1, 1, 1}), true},
      {"perspective, straddling near plane", false, Bounds({0, 0, 0}, {0.2f, 0.2f, 1}), true},
      {"perspective, straddling far plane", false, Bounds({0, 0, 100}, {1, 1, 4}), true},
      {"perspective, enclosing the whole view", false, Bounds({0, 0, 0}, {1e4f, 1e4f, 1e4f}), true},
      {"orthographic, inside", true, Bounds({2, -4, 50}, {0.5f, 0.5f, 0.5f}), true},
      {"orthographic, just right of view", true, Bounds({3.5f, 0, 50}, {1, 1, 1}), false},
      {"orthographic, straddling top", true, Bounds({0, 5, 50}, {1, 1, 1}), true},
      {"orthographic, behind camera", true, Bounds({0, 0, -2}, {1, 1, 1}), false},
  };
  for (const VisibilityCase& c : cases) {
    SCOPED_TRACE(c.name);
    Camera& camera = MakeCamera({0, 0, 0}, glm::quat(1, 0, 0, 0), c.orthographic);
    camera.farClipPlane = 100;
    EXPECT_EQ(camera.IsVisible(c.box), c.visible);
  }
}

TEST_F(CameraTest, VisibilityFollowsThePose) {
  Camera& camera = MakeCamera({0, 10, 0}, Euler(90, 0, 0));  // looking straight down
  Bounds cell({0, 0, 0}, {1, 0, 1});                         // a flat floor cell
  EXPECT_TRUE(camera.IsVisible(cell));
  EXPECT_FALSE(camera.IsVisible(Bounds({0, 20, 0}, {1, 0, 1})));  // above the camera
  camera.transform().SetRotation(Euler(-90, 0, 0));               // now looking up
  EXPECT_FALSE(camera.IsVisible(cell));
}

TEST_F(CameraTest, FrustumPlanesFaceInwardAndAreNormalised) {
  Camera& camera = MakeCamera({0, 0, 0}, glm::quat(1, 0, 0, 0));
  for (const Plane& plane : camera.FrustumPlanes()) {
    EXPECT_NEAR(glm::length(plane.normal), 1.0f, 1e-5f);
    EXPECT_GT(plane.GetDistanceToPoint({0, 0, 10}), 0.0f);
  }
  // Near plane: 0.3 in front of the camera.
  EXPECT_NEAR(camera.FrustumPlanes()[4].GetDistanceToPoint({0, 0, 0}), -0.3f, kEps);
}

// ---- The main camera ----

TEST_F(CameraTest, MainIsFirstActiveEnabledCameraTaggedMainCamera) {
  EXPECT_EQ(Camera::Main(world), nullptr);
  Camera& untagged = MakeCamera({0, 0, 0}, glm::quat(1, 0, 0, 0));
  EXPECT_EQ(Camera::Main(world), nullptr);

  // Created first but woken later (its object starts inactive): still first.
  GameObject& lateObject = world.CreateObject("late", nullptr, false);
  lateObject.SetTag("MainCamera");
  Camera& late = lateObject.AddComponent<Camera>();
  Camera& second = MakeCamera({0, 0, 0}, glm::quat(1, 0, 0, 0));
  second.gameObject().SetTag("MainCamera");
  EXPECT_EQ(Camera::Main(world), &second);
  lateObject.SetActive(true);
  EXPECT_EQ(Camera::Main(world), &late);

  late.SetEnabled(false);
  EXPECT_EQ(Camera::Main(world), &second);
  late.SetEnabled(true);
  lateObject.SetActive(false);
  EXPECT_EQ(Camera::Main(world), &second);

  untagged.gameObject().SetTag("MainCamera");  // tags are read at lookup time
  EXPECT_EQ(Camera::Main(world), &untagged);

  world.Destroy(untagged.gameObject());
  EXPECT_EQ(Camera::Main(world), &second);  // a destroyed camera stops counting at once
  world.RunFrame(1.0f / 60);
  EXPECT_EQ(Camera::Main(world), &second);
}

TEST_F(CameraTest, MainOnlyLooksInItsOwnWorld) {
  World other;
  GameObject& go = other.CreateObject("camera");
  go.SetTag("MainCamera");
  Camera& elsewhere = go.AddComponent<Camera>();
  EXPECT_EQ(Camera::Main(world), nullptr);
  EXPECT_EQ(Camera::Main(other), &elsewhere);
}

// ---- Geometry types ----

TEST(GeometryTest, BoundsGrowAndContain) {
  Bounds box({1, 2, 3}, {2, 4, -6});  // a negative size counts by magnitude
  EXPECT_EQ(box.min(), glm::vec3(0, 0, 0));
  EXPECT_EQ(box.max(), glm::vec3(2, 4, 6));
  EXPECT_TRUE(box.Contains({2, 4, 6}));  // surface counts
  EXPECT_FALSE(box.Contains({2.01f, 4, 6}));

  box.Encapsulate(glm::vec3(-1, 5, 3));
  EXPECT_EQ(box.min(), glm::vec3(-1, 0, 0));
  EXPECT_EQ(box.max(), glm::vec3(2, 5, 6));
  box.Encapsulate(Bounds({10, 0, 0}, {2, 2, 2}));
  EXPECT_EQ(box.min(), glm::vec3(-1, -1, -1));
  EXPECT_EQ(box.max(), glm::vec3(11, 5, 6));

  Bounds grown({0, 0, 0}, {2, 2, 2});
  grown.Expand(1);  // size grows by 1: half on each side
  EXPECT_EQ(grown.size(), glm::vec3(3));
  grown.Expand(-10);  // shrinking past zero leaves an empty box, not an inside-out one
  EXPECT_EQ(grown.size(), glm::vec3(0));
  EXPECT_TRUE(grown.Contains({0, 0, 0}));
  EXPECT_FALSE(grown.Contains({0.1f, 0, 0}));
}

TEST(GeometryTest, BoundsIntersectsAndRay) {
  Bounds box({0, 0, 0}, {2, 2, 2});
  EXPECT_TRUE(box.Intersects(Bounds({2, 0, 0}, {2, 2, 2})));  // touching
  EXPECT_FALSE(box.Intersects(Bounds({2.1f, 0, 0}, {2, 2, 2})));
  float d = -1;
  EXPECT_TRUE(box.IntersectRay(Ray({-5, 0, 0}, {1, 0, 0}), d));
  EXPECT_NEAR(d, 4, 1e-5f);
  EXPECT_TRUE(box.IntersectRay(Ray({0, 0, 0}, {0, 1, 0}), d));
  EXPECT_EQ(d, 0);                                                 // starting inside
  EXPECT_FALSE(box.IntersectRay(Ray({-5, 0, 0}, {-1, 0, 0}), d));  // pointing away
  EXPECT_FALSE(box.IntersectRay(Ray({-5, 3, 0}, {1, 0, 0}), d));   // passing above
}

TEST(GeometryTest, RayNormalisesAndPlaneRaycasts) {
  Ray ray({0, 5, 0}, {0, -10, 0});
  EXPECT_EQ(ray.direction, glm::vec3(0, -1, 0));
  EXPECT_EQ(ray.GetPoint(2), glm::vec3(0, 3, 0));

  struct Case {
    const char* name;
    Ray ray;
    bool hit;
    float enter;
  } cases[] = {
      {"down onto the ground", Ray({0, 5, 0}, {0, -1, 0}), true, 5},
      {"slanted", Ray({0, 4, 0}, {3, -4, 0}), true, 5},
      {"parallel", Ray({0, 5, 0}, {1, 0, 0}), false, 0},
      {"pointing away", Ray({0, 5, 0}, {0, 1, 0}), false, -5},
      {"from below, up", Ray({0, -2, 0}, {0, 1, 0}), true, 2},
  };
  Plane ground(glm::vec3(0, 2, 0), glm::vec3(7, 0, 7));  // normal normalised, through y = 0
  EXPECT_EQ(ground.normal, glm::vec3(0, 1, 0));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    float enter = 99;
    EXPECT_EQ(ground.Raycast(c.ray, enter), c.hit);
    EXPECT_NEAR(enter, c.enter, 1e-5f);
  }
  Plane raised(glm::vec3(0, 1, 0), glm::vec3(0, 3, 0));
  EXPECT_NEAR(raised.GetDistanceToPoint({4, 5, 4}), 2, 1e-5f);
  EXPECT_EQ(raised.ClosestPointOnPlane({4, 5, 4}), glm::vec3(4, 3, 4));
}

}  // namespace
}  // namespace platform
