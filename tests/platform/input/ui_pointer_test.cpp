// Pointer routing: the topmost element across canvases and groups, presses taken from the
// joystick, a button's pressed state while held over it, clicks on release over it only, and
// buttons that take presses without being pressed. Every case runs real frames.
#include "platform/input/ui_pointer.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/input/joystick.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_rect.h"

namespace platform {
namespace {

// A 720 x 1280 screen, so interface units are pixels.
class UIPointerTest : public ::testing::Test {
 protected:
  // The world is already built when this runs, so every test body starts with a router in place.
  // The handle kept here is read only for its count of active presses.
  void SetUp() override { router = UIPointer::Install(world); }

  // The scaler is applied by hand because the hit-test case queries positions without running a
  // frame first. The canvas mode is left at its default, which the screen hit test covers.
  GameObject& MakeCanvas(int sortingOrder, const char* name = "canvas") {
    GameObject& go = world.CreateObject(name);
    go.AddComponent<Canvas>().sortingOrder = sortingOrder;
    go.AddComponent<CanvasScaler>().Apply({720, 1280});
    return go;
  }
  // An image centred at `centre` (pixels) of `size`, under `parent`.
  GameObject& MakeImage(GameObject& parent, glm::vec2 centre, glm::vec2 size,
                        const char* name = "image") {
    // Both anchors sit on the parent's bottom-left corner, so `centre` counts from that corner,
    // not from the parent's middle. With a parent spanning 100 to 300 on both axes, a child at
    // (100, 100) is centred on screen point (200, 200).
    GameObject& go = world.CreateObject(name, &parent.transform());
    RectTransform& rect = go.AddComponent<RectTransform>();
    rect.SetAnchorMin({0.0f, 0.0f});
    rect.SetAnchorMax({0.0f, 0.0f});
    rect.SetSizeDelta(size);
    rect.SetAnchoredPosition(centre);
    go.AddComponent<UIImage>();
    return go;
  }
  // The callback keeps a reference to the caller's counter, so no click may be delivered after
  // that local has gone out of scope.
  UIButton& MakeButton(GameObject& parent, glm::vec2 centre, glm::vec2 size, int& clicks) {
    GameObject& go = MakeImage(parent, centre, size, "button");
    UIButton& button = go.AddComponent<UIButton>();
    button.onClick = [&clicks] { ++clicks; };
    return button;
  }
  void Frame() { world.RunFrame(Time::kFixedStep); }
  // One call is one frame. Presses, drags and releases come from how `held` and `at` differ
  // between successive calls, so the order of calls is the gesture.
  void Mouse(glm::vec2 at, bool held) {
    world.Get<platform::Input>().SetPointer(at, held);
    Frame();
  }
  // A miss reads as an empty name, which lets one table hold hits and misses alike.
  std::string HitName(glm::vec2 at) {
    GameObject* hit = UIPointer::HitTest(world, at);
    return hit ? hit->name() : "";
  }

  World world;
  std::shared_ptr<UIPointer> router;
};

TEST_F(UIPointerTest, TopmostElementAcrossCanvasesHierarchyAndGroups) {
  GameObject& low = MakeCanvas(0, "low");
  GameObject& back = MakeImage(low, {200, 200}, {200, 200}, "back");
  MakeImage(back, {100, 100}, {50, 50}, "child");  // child of back: drawn after it
  MakeImage(low, {400, 400}, {100, 100}, "early");
  MakeImage(low, {400, 400}, {100, 100}, "late");  // later sibling, same spot
  GameObject& high = MakeCanvas(5, "high");
  MakeImage(high, {600, 600}, {100, 100}, "highTop");
  GameObject& lowTwin = MakeCanvas(5, "highTwin");  // same order, made later: on top
  MakeImage(lowTwin, {600, 600}, {100, 100}, "highTwinTop");
  // Added last and spanning 450 to 750, it also covers (600, 600), yet canvas order outranks
  // creation order, so it is hit only where the higher canvases have nothing, as at (700, 700).
  MakeImage(low, {600, 600}, {300, 300}, "under");

  GameObject& glass = MakeImage(low, {100, 1000}, {200, 200}, "glass");
  glass.GetComponent<UIImage>()->raycastTarget = false;
  GameObject& label = MakeImage(low, {500, 1000}, {100, 100}, "label");
  label.GetComponent<UIImage>()->SetEnabled(false);
  // With the image disabled, the text alone has to make the object a target.
  label.AddComponent<UIText>().raycastTarget = true;
  GameObject& see = MakeImage(low, {300, 1000}, {100, 100}, "seeThrough");
  MakeImage(see, {50, 50}, {100, 100}, "seeChild");
  // The group sits on the parent, but the child covers the same point (250 + 50, 950 + 50) = (300,
  // 1000), so the expected miss shows that the flag reaches descendants.
  see.AddComponent<CanvasGroup>().blocksRaycasts = false;
  GameObject& faded = MakeImage(low, {700, 1000}, {40, 40}, "faded");
  faded.AddComponent<CanvasGroup>().alpha = 0.0f;  // invisible still blocks
  // It lies on the corner of "back", which spans 100 to 300. The expected "back" at (300, 300)
  // therefore also shows that a point exactly on the edge counts as inside.
  GameObject& hidden = MakeImage(low, {300, 300}, {40, 40}, "hidden");
  hidden.SetActive(false);
  GameObject& world3d = world.CreateObject("worldCanvas");
  world3d.AddComponent<Canvas>().mode = Canvas::Mode::WorldSpace;
  MakeImage(world3d, {50, 50}, {100, 100}, "worldImage");

  struct Case {
    glm::vec2 at;
    std::string expected;
  } cases[] = {
      {{150, 150}, "back"},        {{200, 200}, "child"}, {{400, 400}, "late"},
      {{600, 600}, "highTwinTop"}, {{700, 700}, "under"}, {{100, 1000}, ""},
      {{500, 1000}, "label"},      {{300, 1000}, ""},     {{700, 1000}, "faded"},
      {{300, 300}, "back"},        {{50, 50}, ""},        {{1000, 1000}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(HitName(c.at), c.expected) << c.at.x << "," << c.at.y;

  // With the later twin gone, the other canvas of order 5 comes next, still ahead of "under".
  lowTwin.SetActive(false);
  EXPECT_EQ(HitName({600, 600}), "highTop");
  label.GetComponent<UIText>()->raycastTarget = false;
  EXPECT_EQ(HitName({500, 1000}), "");
}

TEST_F(UIPointerTest, PressOnTheInterfaceIsConsumedAndTheJoystickStaysIdle) {
  GameObject& canvas = MakeCanvas(0);
  MakeImage(canvas, {360, 100}, {720, 200}, "bar");
  Joystick& stick = world.CreateObject("stick").AddComponent<Joystick>();

  Mouse({360, 100}, true);
  EXPECT_TRUE(world.Get<platform::Input>().pointerConsumed());
  EXPECT_FALSE(stick.IsHeld());
  // A press belongs to whatever it began on. The release two lines further down is needed before a
  // later press can count as new.
  Mouse({360, 600}, true);  // dragging off the bar does not start it either
  EXPECT_FALSE(stick.IsHeld());
  Mouse({360, 600}, false);

  // The bar reaches up to y = 200, so this finger lands on it and must be consumed just like the
  // mouse.
  world.Get<platform::Input>().SetTouch(7, {360, 150});
  Frame();
  EXPECT_TRUE(world.Get<platform::Input>().FindTouch(7)->consumed);
  EXPECT_FALSE(stick.IsHeld());
  world.Get<platform::Input>().ReleaseTouch(7);
  Frame();

  Mouse({360, 700}, true);  // the free floor
  EXPECT_FALSE(world.Get<platform::Input>().pointerConsumed());
  EXPECT_TRUE(stick.IsHeld());
}

TEST_F(UIPointerTest, ButtonShowsPressedWhileHeldOverItAndClicksOnReleaseOverIt) {
  GameObject& canvas = MakeCanvas(0);
  int clicks = 0;
  // The button spans 260 to 460 by 590 to 690, and its icon is centred on (360, 640). The point
  // (300, 620) used below is on the button but beside the icon, while (600, 640) is off both.
  UIButton& button = MakeButton(canvas, {360, 640}, {200, 100}, clicks);
  GameObject& icon = MakeImage(button.gameObject(), {100, 50}, {40, 40}, "icon");
  (void)icon;

  struct Step {
    glm::vec2 at;
    bool held;
    bool pressed;
    int clicks;
  };
  // Down on the icon (the button's child), off, back on, released on it: one click.
  const std::vector<Step> steps = {
      {{360, 640}, true, true, 0},   {{600, 640}, true, false, 0},  {{300, 620}, true, true, 0},
      {{300, 620}, false, false, 1}, {{300, 620}, false, false, 1},
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    Mouse(steps[i].at, steps[i].held);
    EXPECT_EQ(button.pressed, steps[i].pressed) << "step " << i;
    EXPECT_EQ(clicks, steps[i].clicks) << "step " << i;
  }

  // Released outside: no click. Pressed outside and released over it: no click either.
  Mouse({360, 640}, true);
  Mouse({700, 100}, false);
  EXPECT_FALSE(button.pressed);
  // This press starts on nothing, so sliding onto the button must neither light it nor click it.
  Mouse({700, 100}, true);
  Mouse({360, 640}, true);
  EXPECT_FALSE(button.pressed);
  Mouse({360, 640}, false);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(router->activePresses(), 0);

  // A tap of a finger between two frames clicks once.
  world.Get<platform::Input>().SetTouch(3, {360, 640});
  // Down and up both happen before any frame, so the router never sees the finger held. The extra
  // frames show that the click is not repeated.
  world.Get<platform::Input>().ReleaseTouch(3);
  Frame();
  Frame();
  Frame();
  EXPECT_EQ(clicks, 2);
}

TEST_F(UIPointerTest, ButtonsThatCannotBePressedStillTakeThePress) {
  GameObject& canvas = MakeCanvas(0);
  int clicks = 0;
  UIButton& off = MakeButton(canvas, {200, 640}, {100, 100}, clicks);
  off.interactable = false;
  GameObject& panel = MakeImage(canvas, {500, 640}, {200, 200}, "panel");
  // The group is on the panel, and the button inside it is centred on (400 + 100, 540 + 100) =
  // (500, 640), the second point tried below.
  panel.AddComponent<CanvasGroup>().interactable = false;
  UIButton& grouped = MakeButton(panel, {100, 100}, {100, 100}, clicks);
  Joystick& stick = world.CreateObject("stick").AddComponent<Joystick>();

  for (glm::vec2 at : {glm::vec2(200, 640), glm::vec2(500, 640)}) {
    Mouse(at, true);
    EXPECT_TRUE(world.Get<platform::Input>().pointerConsumed());
    EXPECT_FALSE(off.pressed);
    EXPECT_FALSE(grouped.pressed);
    EXPECT_FALSE(stick.IsHeld());
    Mouse(at, false);
  }
  EXPECT_EQ(clicks, 0);

  // This climbs from the button to the panel and lifts the group's block. The click that follows
  // shows that nothing else was holding the button back.
  grouped.gameObject()
      .transform()
      .parent()
      ->gameObject()
      .GetComponent<CanvasGroup>()
      ->interactable = true;
  Mouse({500, 640}, true);
  Mouse({500, 640}, false);
  EXPECT_EQ(clicks, 1);
}

TEST_F(UIPointerTest, AClickThatDestroysItsButtonEndsThePressCleanly) {
  GameObject& canvas = MakeCanvas(0);
  int clicks = 0;
  UIButton& button = MakeButton(canvas, {360, 640}, {200, 100}, clicks);
  GameObject* object = &button.gameObject();
  // This replaces the counting callback with one that also destroys the button while the router is
  // still handling the release.
  button.onClick = [&] {
    ++clicks;
    world.Destroy(*object);
  };
  Mouse({360, 640}, true);
  world.Get<platform::Input>().SetTouch(1, {360, 640});  // a second finger on the same button
  Frame();
  // Both releases reach the router in the same frame. The first one handled clicks and destroys
  // the button, so the second must add no click and leave no press behind.
  world.Get<platform::Input>().ReleaseTouch(1);
  Mouse({360, 640}, false);
  Frame();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(router->activePresses(), 0);
}

}  // namespace
}  // namespace platform
