// Pointer routing onto world-space canvases lying flat in the x-z plane: hits along the main
// camera's ray (perspective and orthographic), the nearest element first, screen-space interface
// over the world, taps that leave the press to the map, and drags that are not taps.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/input/joystick.h"
#include "platform/input/ui_pointer.h"
#include "platform/render/camera.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_rect.h"

namespace platform {
namespace {

enum class Lens { TiltedPerspective, Orthographic };

// One world with a router, an optional main camera and world-space canvases lying on the ground.
struct WorldTapRig {
  World world;
  std::shared_ptr<UIPointer> router = UIPointer::Install(world);
  Camera* camera = nullptr;

  Input& input() { return world.Get<Input>(); }

  Camera& AddMainCamera(Lens lens) {
    GameObject& go = world.CreateObject("main camera");
    go.SetTag("MainCamera");
    camera = &go.AddComponent<Camera>();
    if (lens == Lens::Orthographic) {
      camera->orthographic = true;
      camera->orthographicSize = 8.0f;
      go.transform().SetPosition({1.0f, 20.0f, -5.0f});
    } else {
      go.transform().SetPosition({1.0f, 10.0f, -7.0f});  // looks down at about 55 degrees
    }
    go.transform().LookAt({0.0f, 0.0f, 0.0f});
    return *camera;
  }
  // A 10 x 10 canvas lying flat at `at`, its local y along world +z.
  GameObject& MakeWorldCanvas(glm::vec3 at, int sortingOrder = 0, const char* name = "canvas") {
    GameObject& go = world.CreateObject(name);
    Canvas& canvas = go.AddComponent<Canvas>();
    canvas.mode = Canvas::Mode::WorldSpace;
    canvas.sortingOrder = sortingOrder;
    go.AddComponent<RectTransform>().SetSizeDelta({10.0f, 10.0f});
    go.transform().SetPositionAndRotation(
        at, glm::angleAxis(glm::radians(90.0f), glm::vec3(1.0f, 0.0f, 0.0f)));
    return go;
  }
  // An image with its centre `centre` units from its parent rectangle's centre.
  GameObject& MakeElement(GameObject& parent, glm::vec2 centre, glm::vec2 size,
                          const char* name = "element") {
    GameObject& go = world.CreateObject(name, &parent.transform());
    RectTransform& rect = go.AddComponent<RectTransform>();
    rect.SetSizeDelta(size);
    rect.SetAnchoredPosition(centre);
    go.AddComponent<UIImage>();
    return go;
  }
  UIButton& MakeButton(GameObject& parent, glm::vec2 centre, glm::vec2 size, int& clicks,
                       const char* name = "button") {
    UIButton& button = MakeElement(parent, centre, size, name).AddComponent<UIButton>();
    button.onClick = [&clicks] { ++clicks; };
    return button;
  }

  // The screen point showing the point of `element`'s rectangle at `fraction` across it
  // ((0, 0) its bottom-left corner, (1, 1) its top-right).
  glm::vec2 ScreenAt(const GameObject& element, glm::vec2 fraction = {0.5f, 0.5f}) const {
    const RectTransform& rect = *element.GetComponent<RectTransform>();
    const Rect r = rect.rect();
    const glm::vec3 local(r.xMin() + r.width * fraction.x, r.yMin() + r.height * fraction.y, 0);
    const glm::vec3 onWorld(element.transform().localToWorldMatrix() * glm::vec4(local, 1.0f));
    return glm::vec2(camera->WorldToScreenPoint(onWorld));
  }
  std::string WorldHitName(glm::vec2 at) const {
    GameObject* hit = UIPointer::HitTestWorld(world, camera, at);
    return hit ? hit->name() : "";
  }

  void Frame() { world.RunFrame(Time::kFixedStep); }
  void Mouse(glm::vec2 at, bool held) {
    input().SetPointer(at, held);
    Frame();
  }
  void Tap(glm::vec2 at) {
    Mouse(at, true);
    Mouse(at, false);
  }
};

TEST(WorldCanvasPointerTest, ButtonsAreHitInsideTheirCornersAndMissedJustOutside) {
  for (Lens lens : {Lens::TiltedPerspective, Lens::Orthographic}) {
    SCOPED_TRACE(lens == Lens::Orthographic ? "orthographic" : "perspective");
    WorldTapRig rig;
    rig.AddMainCamera(lens);
    GameObject& block = rig.MakeWorldCanvas({2.0f, 0.0f, 1.0f});
    int clicks = 0;
    UIButton& play = rig.MakeButton(block, {1.0f, -2.0f}, {4.0f, 2.0f}, clicks, "play");
    // A canvas nested in the block, left at its default mode, lies on the ground with it.
    GameObject& nested = rig.world.CreateObject("nested", &block.transform());
    nested.AddComponent<RectTransform>().SetSizeDelta({10.0f, 10.0f});
    nested.AddComponent<Canvas>();
    rig.MakeElement(nested, {-3.0f, 3.0f}, {2.0f, 2.0f}, "badge");

    const float in = 0.03f, out = -0.03f;
    struct Case {
      glm::vec2 fraction;
      bool hit;
    } cases[] = {
        {{0.5f, 0.5f}, true},     {{in, in}, true},
        {{in, 1 - in}, true},     {{1 - in, 1 - in}, true},
        {{1 - in, in}, true},     {{out, out}, false},
        {{out, 1 - out}, false},  {{1 - out, 1 - out}, false},
        {{1 - out, out}, false},  {{0.5f, out}, false},
        {{1 - out, 0.5f}, false},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.fraction.x << "," << c.fraction.y);
      EXPECT_EQ(rig.WorldHitName(rig.ScreenAt(play.gameObject(), c.fraction)), c.hit ? "play" : "");
    }
    EXPECT_EQ(rig.WorldHitName(rig.ScreenAt(*rig.world.Find("badge"))), "badge");
    EXPECT_EQ(UIPointer::HitTest(rig.world, rig.ScreenAt(play.gameObject())), nullptr);

    rig.Tap(rig.ScreenAt(play.gameObject(), {in, in}));
    rig.Tap(rig.ScreenAt(play.gameObject(), {out, out}));
    EXPECT_EQ(clicks, 1);
  }
}

TEST(WorldCanvasPointerTest, TheNearestElementTakesThePressThenSortingOrderThenLaterOnes) {
  WorldTapRig rig;
  rig.AddMainCamera(Lens::TiltedPerspective);
  // Raised a unit towards the camera, made first and sorted lowest: still nearest.
  GameObject& raised = rig.MakeWorldCanvas({0.0f, 1.0f, 0.0f}, -1, "raised");
  rig.MakeElement(raised, {0.0f, 0.0f}, {2.0f, 2.0f}, "near");
  GameObject& ground = rig.MakeWorldCanvas({0.0f, 0.0f, 0.0f}, 3, "ground");
  rig.MakeElement(ground, {0.0f, 0.0f}, {8.0f, 8.0f}, "far");
  // On the ground too, side by side: canvases of equal and higher order, siblings, children.
  GameObject& low = rig.MakeWorldCanvas({0.0f, 0.0f, 10.0f}, 0, "low");
  GameObject& under = rig.MakeElement(low, {0.0f, 0.0f}, {8.0f, 8.0f}, "under");
  rig.MakeElement(under, {0.0f, 0.0f}, {1.0f, 1.0f}, "child");
  rig.MakeElement(low, {3.0f, 3.0f}, {1.0f, 1.0f}, "early");
  rig.MakeElement(low, {3.0f, 3.0f}, {1.0f, 1.0f}, "late");
  GameObject& high = rig.MakeWorldCanvas({0.0f, 0.0f, 10.0f}, 2, "high");
  rig.MakeElement(high, {-3.0f, -3.0f}, {1.0f, 1.0f}, "highTop");
  GameObject& twin = rig.MakeWorldCanvas({0.0f, 0.0f, 10.0f}, 0, "twin");
  rig.MakeElement(twin, {3.0f, -3.0f}, {1.0f, 1.0f}, "twinTop");  // equal order, made later
  rig.camera->transform().SetPosition({1.0f, 18.0f, -6.0f});      // sees both groups
  rig.camera->transform().LookAt({0.0f, 0.0f, 5.0f});

  auto at = [&](const char* name) { return rig.ScreenAt(*rig.world.Find(name)); };
  struct Case {
    const char* aimedAt;
    std::string expected;
  } cases[] = {
      {"near", "near"},       {"child", "child"},     {"late", "late"},
      {"highTop", "highTop"}, {"twinTop", "twinTop"},
  };
  for (const Case& c : cases) EXPECT_EQ(rig.WorldHitName(at(c.aimedAt)), c.expected) << c.aimedAt;
  const glm::vec2 onNear = at("near");
  raised.SetActive(false);
  EXPECT_EQ(rig.WorldHitName(onNear), "far");  // the two did overlap there
  const glm::vec2 onTwin = at("twinTop");
  twin.SetActive(false);
  EXPECT_EQ(rig.WorldHitName(onTwin), "under");
}

TEST(WorldCanvasPointerTest, APressOnAWorldButtonIsATapLeftUnconsumedForTheMap) {
  WorldTapRig rig;
  rig.AddMainCamera(Lens::TiltedPerspective);
  int clicks = 0;
  UIButton& play = rig.MakeButton(rig.MakeWorldCanvas({0, 0, 0}), {0, 0}, {6, 4}, clicks);
  Joystick& stick = rig.world.CreateObject("stick").AddComponent<Joystick>();
  const glm::vec2 centre = rig.ScreenAt(play.gameObject());
  const glm::vec2 off = rig.ScreenAt(play.gameObject(), {1.3f, 0.5f});

  rig.Mouse(centre, true);
  EXPECT_FALSE(rig.input().pointerConsumed());
  EXPECT_TRUE(stick.IsHeld());  // what is not consumed reaches the game
  EXPECT_TRUE(play.pressed);
  EXPECT_EQ(rig.router->worldPresses(), 1);
  rig.Mouse(centre + glm::vec2(4, -3), true);  // a wobble within the tap distance
  EXPECT_TRUE(play.pressed);
  rig.Mouse(centre + glm::vec2(4, -3), false);
  EXPECT_FALSE(play.pressed);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(rig.router->activePresses(), 0);

  // A finger: its touch stays unconsumed, and a press that starts off the button clicks nothing.
  rig.input().SetTouch(4, centre);
  rig.Frame();
  ASSERT_NE(rig.input().FindTouch(4), nullptr);
  EXPECT_FALSE(rig.input().FindTouch(4)->consumed);
  EXPECT_TRUE(play.pressed);
  rig.input().ReleaseTouch(4);
  rig.Frame();
  EXPECT_EQ(clicks, 2);
  rig.input().SetTouch(5, off);
  rig.Frame();
  rig.input().SetTouch(5, centre);
  rig.Frame();
  EXPECT_FALSE(play.pressed);
  rig.input().ReleaseTouch(5);
  rig.Frame();
  EXPECT_EQ(clicks, 2);
}

TEST(WorldCanvasPointerTest, ADragBeyondTheTapDistanceLetsTheWorldButtonGo) {
  struct Case {
    glm::vec2 screen;
    float stray;  // reference pixels of the 720-wide layout
    bool clicks;
  } cases[] = {
      {{720, 1280}, 9.0f, true},    {{720, 1280}, 11.0f, false}, {{1080, 1920}, 9.0f, true},
      {{1080, 1920}, 11.0f, false}, {{360, 640}, 9.0f, true},    {{360, 640}, 11.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.screen.x << " wide, " << c.stray);
    WorldTapRig rig;
    Camera& camera = rig.AddMainCamera(Lens::TiltedPerspective);
    camera.pixelWidth = static_cast<int>(c.screen.x);
    camera.pixelHeight = static_cast<int>(c.screen.y);
    rig.input().SetScreenSize(c.screen);
    EXPECT_FLOAT_EQ(UIPointer::TapDistance(c.screen), 10.0f * c.screen.x / 720.0f);
    int clicks = 0;
    UIButton& play = rig.MakeButton(rig.MakeWorldCanvas({0, 0, 0}), {0, 0}, {6, 4}, clicks);
    const glm::vec2 start = rig.ScreenAt(play.gameObject());
    const glm::vec2 strayed = start + glm::vec2(c.stray * c.screen.x / 720.0f, 0.0f);

    rig.Mouse(start, true);
    rig.Mouse(strayed, true);  // still over the button either way
    EXPECT_EQ(play.pressed, c.clicks);
    rig.Mouse(start, true);  // back where it started: a drag stays a drag
    EXPECT_EQ(play.pressed, c.clicks);
    EXPECT_EQ(rig.router->worldPresses(), c.clicks ? 1 : 0);
    rig.Mouse(start, false);
    EXPECT_EQ(clicks, c.clicks ? 1 : 0);
    EXPECT_FALSE(rig.input().pointerConsumed());
    // Lifted where it strayed to, with no frame in between.
    rig.Mouse(start, true);
    rig.Mouse(strayed, false);
    EXPECT_EQ(clicks, c.clicks ? 2 : 0);
  }
}

TEST(WorldCanvasPointerTest, ScreenInterfaceOverAWorldButtonTakesThePressFirst) {
  WorldTapRig rig;
  rig.AddMainCamera(Lens::TiltedPerspective);
  int worldClicks = 0, screenClicks = 0;
  UIButton& play = rig.MakeButton(rig.MakeWorldCanvas({0, 0, 0}), {0, 0}, {6, 4}, worldClicks);
  const glm::vec2 left = rig.ScreenAt(play.gameObject(), {0.25f, 0.5f});
  const glm::vec2 right = rig.ScreenAt(play.gameObject(), {0.75f, 0.5f});
  GameObject& hud = rig.world.CreateObject("hud");
  hud.AddComponent<Canvas>();
  hud.AddComponent<CanvasScaler>().Apply({720, 1280});
  auto screenElement = [&](glm::vec2 centre, const char* name) -> GameObject& {
    GameObject& go = rig.world.CreateObject(name, &hud.transform());
    RectTransform& rect = go.AddComponent<RectTransform>();
    rect.SetAnchorMin({0, 0});
    rect.SetAnchorMax({0, 0});
    rect.SetSizeDelta({40, 40});
    rect.SetAnchoredPosition(centre);
    go.AddComponent<UIImage>();
    return go;
  };
  UIButton& menu = screenElement(left, "menu").AddComponent<UIButton>();
  menu.onClick = [&screenClicks] { ++screenClicks; };
  screenElement(right, "panel");  // no button: takes the press all the same

  rig.Mouse(left, true);
  EXPECT_TRUE(rig.input().pointerConsumed());
  EXPECT_TRUE(menu.pressed);
  EXPECT_FALSE(play.pressed);
  rig.Mouse(left, false);
  rig.Tap(right);
  EXPECT_TRUE(rig.input().pointerConsumed());
  EXPECT_EQ(screenClicks, 1);
  EXPECT_EQ(worldClicks, 0);

  // A world press that slides under the panel (within the tap distance) is not over its button.
  const glm::vec2 beside = right + glm::vec2(26, 0);
  rig.Mouse(beside, true);
  EXPECT_FALSE(rig.input().pointerConsumed());
  EXPECT_TRUE(play.pressed);
  rig.Mouse(right + glm::vec2(18, 0), true);
  EXPECT_FALSE(play.pressed);
  rig.Mouse(right + glm::vec2(18, 0), false);
  EXPECT_EQ(worldClicks, 0);
  rig.Tap(beside);
  EXPECT_EQ(worldClicks, 1);
}

TEST(WorldCanvasPointerTest, ElementsThatCannotTakePressesAreSkipped) {
  // A button raised over another one on the ground, the two overlapping under the pointer.
  struct Case {
    const char* name;
    std::function<void(GameObject& raised, UIButton& front)> setUp;
    int frontClicks;
    int backClicks;
  } cases[] = {
      {"as made", [](GameObject&, UIButton&) {}, 1, 0},
      {"inactive", [](GameObject&, UIButton& f) { f.gameObject().SetActive(false); }, 0, 1},
      {"canvas inactive", [](GameObject& r, UIButton&) { r.SetActive(false); }, 0, 1},
      {"no raycast target",
       [](GameObject&, UIButton& f) {
         f.gameObject().GetComponent<UIImage>()->raycastTarget = false;
       },
       0, 1},
      {"group lets pointers through",
       [](GameObject&, UIButton& f) {
         f.gameObject().AddComponent<CanvasGroup>().blocksRaycasts = false;
       },
       0, 1},
      {"group above the canvas lets them through",
       [](GameObject& r, UIButton&) {
         r.transform().parent()->gameObject().AddComponent<CanvasGroup>().blocksRaycasts = false;
       },
       0, 1},
      // Hit, so it covers the one below, but not pressed.
      {"not interactable", [](GameObject&, UIButton& f) { f.interactable = false; }, 0, 0},
      {"group not interactable",
       [](GameObject& r, UIButton&) { r.AddComponent<CanvasGroup>().interactable = false; }, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorldTapRig rig;
    rig.AddMainCamera(Lens::TiltedPerspective);
    int front = 0, back = 0;
    UIButton& behind = rig.MakeButton(rig.MakeWorldCanvas({0, 0, 0}), {0, 0}, {8, 8}, back);
    GameObject& holder = rig.world.CreateObject("holder");
    GameObject& raised = rig.MakeWorldCanvas({0, 0.5f, 0}, 0, "raised");
    raised.transform().SetParent(&holder.transform());
    UIButton& ahead = rig.MakeButton(raised, {0, 0}, {3, 3}, front);
    const glm::vec2 at = rig.ScreenAt(ahead.gameObject());
    c.setUp(raised, ahead);

    rig.Mouse(at, true);
    EXPECT_FALSE(rig.input().pointerConsumed());
    EXPECT_EQ(ahead.pressed, c.frontClicks == 1);
    EXPECT_EQ(behind.pressed, c.backClicks == 1);
    rig.Mouse(at, false);
    EXPECT_EQ(front, c.frontClicks);
    EXPECT_EQ(back, c.backClicks);
  }
}

TEST(WorldCanvasPointerTest, WithoutAMainCameraWorldButtonsTakeNoPresses) {
  WorldTapRig rig;
  int clicks = 0;
  UIButton& play = rig.MakeButton(rig.MakeWorldCanvas({0, 0, 0}), {0, 0}, {6, 4}, clicks);
  Camera& untagged = rig.world.CreateObject("camera").AddComponent<Camera>();
  untagged.transform().SetPosition({0, 10, -7});
  untagged.transform().LookAt({0, 0, 0});
  rig.camera = &untagged;  // where the button would be seen, had it a main camera
  const glm::vec2 centre = rig.ScreenAt(play.gameObject());
  ASSERT_EQ(rig.WorldHitName(centre), "button");  // the ray itself would meet it

  EXPECT_EQ(UIPointer::HitTestWorld(rig.world, nullptr, centre), nullptr);
  EXPECT_EQ(UIPointer::HitTestAll(rig.world, centre), nullptr);
  rig.Tap(centre);
  rig.input().SetTouch(2, centre);
  rig.Frame();
  EXPECT_FALSE(play.pressed);
  rig.input().ReleaseTouch(2);
  rig.Frame();
  EXPECT_EQ(clicks, 0);

  // The main camera going away in the middle of a press ends it without a click.
  untagged.gameObject().SetTag("MainCamera");
  rig.Mouse(centre, true);
  EXPECT_TRUE(play.pressed);
  rig.world.Destroy(untagged.gameObject());
  rig.Frame();
  rig.Frame();
  EXPECT_FALSE(play.pressed);
  rig.Mouse(centre, false);
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(rig.router->activePresses(), 0);
}

}  // namespace
}  // namespace platform
