// Interface rectangles: anchors, pivot and size to world corners, through nested, rotated and
// scaled parents; the canvas scaler; screen points against rectangles.
#include "platform/ui/ui_rect.h"

#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/world.h"
#include "platform/render/camera.h"

namespace platform {
namespace {

constexpr float kRectEps = 1e-3f;

#define EXPECT_VEC2_NEAR(a, b, eps) \
  do {                              \
    glm::vec2 a_ = (a), b_ = (b);   \
    EXPECT_NEAR(a_.x, b_.x, eps);   \
    EXPECT_NEAR(a_.y, b_.y, eps);   \
  } while (0)

#define EXPECT_VEC3_NEAR(a, b, eps) \
  do {                              \
    glm::vec3 a_ = (a), b_ = (b);   \
    EXPECT_NEAR(a_.x, b_.x, eps);   \
    EXPECT_NEAR(a_.y, b_.y, eps);   \
    EXPECT_NEAR(a_.z, b_.z, eps);   \
  } while (0)

struct Layout {
  glm::vec2 anchorMin{0.5f};
  glm::vec2 anchorMax{0.5f};
  glm::vec2 pivot{0.5f};
  glm::vec2 anchoredPosition{0.0f};
  glm::vec2 sizeDelta{100.0f};
};

// A 1080 x 1920 screen: the canvas is 720 x 1280 reference units at scale 1.5, and world units
// are screen pixels from the bottom-left corner.
class RectTest : public ::testing::Test {
 protected:
  static constexpr float kScale = 1.5f;

  void SetUp() override {
    GameObject& go = world.CreateObject("canvas");
    scaler = &go.AddComponent<CanvasScaler>();
    scaler->Apply({1080, 1920});
    canvas = go.GetComponent<RectTransform>();
  }

  RectTransform& MakeRect(Transform& parent, const Layout& layout) {
    GameObject& go = world.CreateObject("rect", &parent);
    RectTransform& rect = go.AddComponent<RectTransform>();
    rect.SetAnchorMin(layout.anchorMin);
    rect.SetAnchorMax(layout.anchorMax);
    rect.SetPivot(layout.pivot);
    rect.SetSizeDelta(layout.sizeDelta);
    rect.SetAnchoredPosition(layout.anchoredPosition);
    return rect;
  }
  RectTransform& MakeRect(const Layout& layout) { return MakeRect(canvas->transform(), layout); }

  // Checks the four world corners against a box given in canvas units by its bottom-left and
  // top-right corners, in the order bottom-left, top-left, top-right, bottom-right.
  static void ExpectCanvasBox(const RectTransform& rect, glm::vec2 bl, glm::vec2 tr) {
    glm::vec3 corners[4];
    rect.GetWorldCorners(corners);
    const glm::vec2 expected[4] = {bl, {bl.x, tr.y}, tr, {tr.x, bl.y}};
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      EXPECT_VEC3_NEAR(corners[i], glm::vec3(expected[i] * kScale, 0.0f), kRectEps);
    }
  }

  World world;
  CanvasScaler* scaler = nullptr;
  RectTransform* canvas = nullptr;
};

struct RectCornerCase {
  const char* name;
  Layout layout;
  glm::vec2 bottomLeft;  // canvas units
  glm::vec2 topRight;
};

TEST_F(RectTest, CornersFromAnchorsPivotAndSize) {
  const RectCornerCase cases[] = {
      {"centred point",
       {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}},
       {310, 615},
       {410, 665}},
      {"bottom-left point", {{0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}}, {10, 20}, {110, 70}},
      {"top-right point, pivot top-right",
       {{1, 1}, {1, 1}, {1, 1}, {-10, -20}, {100, 50}},
       {610, 1210},
       {710, 1260}},
      {"centred point, pivot bottom-left",
       {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {100, 50}},
       {360, 640},
       {460, 690}},
      {"centred point, pivot right-middle, moved",
       {{0.5f, 0.5f}, {0.5f, 0.5f}, {1, 0.5f}, {30, 0}, {100, 50}},
       {290, 615},
       {390, 665}},
      {"stretched over the parent",
       {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}},
       {0, 0},
       {720, 1280}},
      {"stretched, inset",
       {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -20}},
       {20, 10},
       {700, 1270}},
      {"top bar", {{0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 100}}, {0, 1180}, {720, 1280}},
      // Anchor region x 180..540, y 0..640; pivot at its bottom-left, moved by (5, 5).
      {"stretched region, pivot bottom-left",
       {{0.25f, 0}, {0.75f, 0.5f}, {0, 0}, {5, 5}, {10, 0}},
       {185, 5},
       {555, 645}},
  };
  for (const RectCornerCase& c : cases) {
    SCOPED_TRACE(c.name);
    RectTransform& rect = MakeRect(c.layout);
    ExpectCanvasBox(rect, c.bottomLeft, c.topRight);
    EXPECT_VEC2_NEAR(rect.size(), c.topRight - c.bottomLeft, kRectEps);
    EXPECT_VEC2_NEAR(rect.rect().min(), -c.layout.pivot * rect.size(), kRectEps);
    EXPECT_VEC2_NEAR(rect.anchoredPosition(), c.layout.anchoredPosition, kRectEps);
  }
}

TEST_F(RectTest, PivotChangeKeepsThePivotPointAndMovesTheRectangle) {
  RectTransform& rect = MakeRect({{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {20, 0}, {100, 50}});
  ExpectCanvasBox(rect, {330, 615}, {430, 665});
  rect.SetPivot({0, 1});  // the rectangle now hangs right and down from the same point
  EXPECT_VEC2_NEAR(rect.anchoredPosition(), glm::vec2(20, 0), kRectEps);
  ExpectCanvasBox(rect, {380, 590}, {480, 640});
}

TEST_F(RectTest, AnchorChangesKeepAnchoredPositionAndSizeDelta) {
  RectTransform& rect = MakeRect({{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {20, 10}, {100, 50}});
  // Pinned to the top-left corner instead: the same offset from the new anchor point.
  rect.SetAnchorMin({0, 1});
  rect.SetAnchorMax({0, 1});
  ExpectCanvasBox(rect, {-30, 1265}, {70, 1315});
  // Stretched along the top edge: the width gains the parent's, the pivot rides the middle.
  rect.SetAnchorMax({1, 1});
  ExpectCanvasBox(rect, {-30, 1265}, {790, 1315});
  // On a stretched rectangle the pivot also picks the reference point along the anchors.
  rect.SetPivot({0, 0.5f});
  ExpectCanvasBox(rect, {20, 1265}, {840, 1315});
  EXPECT_VEC2_NEAR(rect.anchoredPosition(), glm::vec2(20, 10), kRectEps);
  EXPECT_VEC2_NEAR(rect.sizeDelta(), glm::vec2(100, 50), kRectEps);
}

TEST_F(RectTest, NestedRectanglesFollowTheirParentsSize) {
  RectTransform& panel =
      MakeRect({{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {50, 100}, {400, 600}});
  RectTransform& inner =
      MakeRect(panel.transform(), {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20}});
  RectTransform& badge = MakeRect(inner.transform(), {{1, 1}, {1, 1}, {1, 1}, {0, 0}, {30, 30}});
  // Panel 210..610 x 440..1040; inner inset by 10; badge in inner's top-right corner.
  ExpectCanvasBox(panel, {210, 440}, {610, 1040});
  ExpectCanvasBox(inner, {220, 450}, {600, 1030});
  ExpectCanvasBox(badge, {570, 1000}, {600, 1030});

  // Resizing the panel stretches the inner rectangle and carries the badge with its corner;
  // their own anchored positions stay as set.
  panel.SetSizeDelta({200, 300});
  ExpectCanvasBox(panel, {310, 590}, {510, 890});
  ExpectCanvasBox(inner, {320, 600}, {500, 880});
  ExpectCanvasBox(badge, {470, 850}, {500, 880});
  EXPECT_VEC2_NEAR(badge.anchoredPosition(), glm::vec2(0, 0), kRectEps);

  // So does moving the panel's pivot, which shifts the panel and everything in it.
  panel.SetPivot({0, 0});
  ExpectCanvasBox(panel, {410, 740}, {610, 1040});
  ExpectCanvasBox(badge, {570, 1000}, {600, 1030});
}

TEST_F(RectTest, PlainObjectBetweenRectanglesStartsANewRoot) {
  GameObject& holder = world.CreateObject("holder", &canvas->transform());
  holder.transform().SetLocalPosition({-360, -640, 0});  // the canvas's bottom-left corner
  GameObject& go = world.CreateObject("free", &holder.transform());
  RectTransform& free = go.AddComponent<RectTransform>();
  free.SetAnchorMin({1, 1});  // anchors mean nothing without a parent rectangle
  free.SetAnchorMax({1, 1});
  free.SetPivot({0, 0});
  free.SetSizeDelta({40, 30});
  free.SetAnchoredPosition({5, 6});
  EXPECT_EQ(free.parentRect(), nullptr);
  EXPECT_VEC2_NEAR(free.size(), glm::vec2(40, 30), kRectEps);
  ExpectCanvasBox(free, {5, 6}, {45, 36});
  canvas->SetSizeDelta({100, 100});  // and the canvas's size does not reach it
  EXPECT_VEC3_NEAR(go.transform().localPosition(), glm::vec3(5, 6, 0), kRectEps);
}

TEST_F(RectTest, RotatedAndScaledParentCarryTheCorners) {
  // Panel centred on the canvas (360, 640), turned 90 degrees about z: its +x points up.
  RectTransform& panel = MakeRect({{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}});
  panel.transform().SetLocalRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1)));
  // Child pinned to the panel's right-middle edge, growing outward: local x 100..140, y -10..10.
  RectTransform& tab =
      MakeRect(panel.transform(), {{1, 0.5f}, {1, 0.5f}, {0, 0.5f}, {0, 0}, {40, 20}});

  glm::vec3 corners[4];
  tab.GetWorldCorners(corners);
  // Local (x, y) turns to (-y, x) around the panel's pivot.
  const glm::vec2 rotated[4] = {{370, 740}, {350, 740}, {350, 780}, {370, 780}};
  for (int i = 0; i < 4; ++i) EXPECT_VEC3_NEAR(corners[i], glm::vec3(rotated[i] * kScale, 0), kRectEps);

  // Doubling the panel's scale doubles the distances from its pivot; the layout is unchanged.
  panel.transform().SetLocalScale({2, 2, 1});
  tab.GetWorldCorners(corners);
  const glm::vec2 scaled[4] = {{380, 840}, {340, 840}, {340, 920}, {380, 920}};
  for (int i = 0; i < 4; ++i) EXPECT_VEC3_NEAR(corners[i], glm::vec3(scaled[i] * kScale, 0), kRectEps);
  EXPECT_VEC2_NEAR(tab.size(), glm::vec2(40, 20), kRectEps);
}

TEST_F(RectTest, MovingTheTransformMovesTheRectangle) {
  // A tween or a re-parenting moves the Transform; the rectangle reads its position from it.
  RectTransform& panel = MakeRect({{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-200, -200}});
  RectTransform& button = MakeRect(panel.transform(), {{0, 0}, {0, 0}, {0, 0}, {10, 10}, {50, 50}});
  button.transform().SetLocalPosition(button.transform().localPosition() + glm::vec3(30, 0, 0));
  EXPECT_VEC2_NEAR(button.anchoredPosition(), glm::vec2(40, 10), kRectEps);
  ExpectCanvasBox(button, {140, 110}, {190, 160});
  // A later layout change of the parent keeps the moved position.
  panel.SetSizeDelta({-100, -100});
  ExpectCanvasBox(button, {90, 60}, {140, 110});

  // Re-parented keeping the world placement: same corners, anchored position re-read.
  button.transform().SetParent(&canvas->transform(), true);
  ExpectCanvasBox(button, {90, 60}, {140, 110});
  EXPECT_VEC2_NEAR(button.anchoredPosition(), glm::vec2(90, 60), kRectEps);
}

TEST_F(RectTest, OffsetsMoveOneEdgeEach) {
  RectTransform& rect = MakeRect({{0, 0}, {1, 1}, {0.25f, 0.75f}, {0, 0}, {0, 0}});
  rect.SetOffsetMin({10, 20});
  ExpectCanvasBox(rect, {10, 20}, {720, 1280});
  rect.SetOffsetMax({-30, -40});
  ExpectCanvasBox(rect, {10, 20}, {690, 1240});
  EXPECT_VEC2_NEAR(rect.offsetMin(), glm::vec2(10, 20), kRectEps);
  EXPECT_VEC2_NEAR(rect.offsetMax(), glm::vec2(-30, -40), kRectEps);
  EXPECT_VEC2_NEAR(rect.sizeDelta(), glm::vec2(-40, -60), kRectEps);
}

// ---- Canvas scaling ----

TEST(CanvasScalerTest, ScaleMatchesWidthOfThePortraitReference) {
  struct Case {
    glm::vec2 screen;
    float match;
    float scale;
  } cases[] = {
      {{720, 1280}, 0, 1},
      {{1080, 1920}, 0, 1.5f},
      {{1440, 2560}, 0, 2},
      {{1080, 1280}, 0, 1.5f},  // only the width counts
      {{360, 2000}, 0, 0.5f},
      {{1080, 2560}, 1, 2},                   // matching height
      {{1440, 1280}, 0.5f, std::sqrt(2.0f)},  // half-way, in log space
      {{0, 1280}, 0, 1},                      // a screen not yet sized
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.screen.x << "x" << c.screen.y << " match " << c.match);
    EXPECT_NEAR(CanvasScaler::ScaleFactor(c.screen, {720, 1280}, c.match), c.scale, 1e-5f);
  }
}

TEST(CanvasScalerTest, CanvasCoversTheScreenInPixels) {
  World world;
  GameObject& go = world.CreateObject("canvas");
  CanvasScaler& scaler = go.AddComponent<CanvasScaler>();
  const glm::vec2 screens[] = {{1080, 1920}, {1080, 2400}, {720, 1280}};
  for (const glm::vec2& screen : screens) {
    SCOPED_TRACE(testing::Message() << screen.x << "x" << screen.y);
    scaler.Apply(screen);
    RectTransform* rect = go.GetComponent<RectTransform>();
    ASSERT_NE(rect, nullptr);
    // Width is always 720 units; a taller screen gets a taller canvas.
    EXPECT_VEC2_NEAR(rect->size(), glm::vec2(720, 720 * screen.y / screen.x), kRectEps);
    glm::vec3 corners[4];
    rect->GetWorldCorners(corners);
    EXPECT_VEC3_NEAR(corners[0], glm::vec3(0, 0, 0), kRectEps);
    EXPECT_VEC3_NEAR(corners[2], glm::vec3(screen, 0), kRectEps);
  }
  EXPECT_EQ(go.GetComponents<RectTransform>().size(), 1u);  // re-applying adds no second one
}

// ---- Screen points against rectangles ----

TEST_F(RectTest, ScreenPointOnScreenSpaceCanvas) {
  // Canvas units (10, 20)..(110, 70) are pixels (15, 30)..(165, 105).
  RectTransform& rect = MakeRect({{0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}});
  struct Case {
    glm::vec2 screen;
    bool inside;
  } cases[] = {{{16, 31}, true}, {{164.9f, 104.9f}, true}, {{14, 31}, false}, {{100, 106}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.screen.x << "," << c.screen.y);
    EXPECT_EQ(rect.ContainsScreenPoint(c.screen, nullptr), c.inside);
  }
  glm::vec2 local;
  ASSERT_TRUE(rect.ScreenPointToLocalPoint({90, 60}, nullptr, local));
  EXPECT_VEC2_NEAR(local, glm::vec2(50, 20),
                   kRectEps);  // (90, 60) px = (60, 40) units from pivot (10, 20)
}

TEST(WorldCanvasTest, ScreenPointThroughCameraOntoGroundCanvas) {
  // A world-space canvas lying in the x-z plane (local y along world +z), seen from above.
  World world;
  GameObject& canvasObject = world.CreateObject("map canvas");
  canvasObject.transform().SetLocalRotation(
      glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0)));
  RectTransform& canvas = canvasObject.AddComponent<RectTransform>();
  canvas.SetSizeDelta({10, 10});

  GameObject& cameraObject = world.CreateObject("camera");
  cameraObject.transform().SetPositionAndRotation(
      {1, 10, -6}, glm::angleAxis(glm::radians(60.0f), glm::vec3(1, 0, 0)));
  Camera& camera = cameraObject.AddComponent<Camera>();

  struct Case {
    glm::vec3 ground;
    bool inside;
  } cases[] = {{{0, 0, 0}, true},
               {{4, 0, 4.5f}, true},
               {{-4.9f, 0, -4.9f}, true},
               {{6, 0, 0}, false},
               {{0, 0, -5.5f}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ground.x << "," << c.ground.z);
    glm::vec2 screen(camera.WorldToScreenPoint(c.ground));
    EXPECT_EQ(canvas.ContainsScreenPoint(screen, &camera), c.inside);
    glm::vec2 local;
    ASSERT_TRUE(canvas.ScreenPointToLocalPoint(screen, &camera, local));
    EXPECT_VEC2_NEAR(local, glm::vec2(c.ground.x, c.ground.z), 0.01f);
  }
  // Looking away from the canvas, nothing is under the pointer.
  cameraObject.transform().SetRotation(glm::angleAxis(glm::radians(-60.0f), glm::vec3(1, 0, 0)));
  glm::vec2 local;
  EXPECT_FALSE(canvas.ScreenPointToLocalPoint({360, 640}, &camera, local));
}

}  // namespace
}  // namespace platform
