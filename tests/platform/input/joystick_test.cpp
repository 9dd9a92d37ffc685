// Joystick: it appears where a free press starts, follows its thumb within the range (scaled to
// the screen), honours the dead zone, ignores presses the interface took, falls back to the
// keyboard, and can be held by a scripted thumb; readers see the frame's stick in any order.
#include "platform/input/joystick.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/world.h"
#include "platform/input/input.h"

namespace {

using platform::Input;
using platform::Joystick;
using platform::Key;

void ExpectNear(glm::vec2 actual, glm::vec2 expected, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
}

class JoystickTest : public ::testing::Test {
 protected:
  JoystickTest() : stick(world.CreateObject("Joystick").AddComponent<Joystick>()) {}

  Input& input() { return world.Get<platform::Input>(); }
  void Frame() { world.RunFrame(platform::Time::kFixedStep); }

  platform::World world;
  Joystick& stick;
};

TEST_F(JoystickTest, AppearsWhereThePressStartsAndSteersByTheDrag) {
  EXPECT_FALSE(stick.IsHeld());
  input().SetTouch(1, {300.0f, 400.0f});
  Frame();
  EXPECT_TRUE(stick.IsHeld());
  EXPECT_EQ(stick.Origin(), glm::vec2(300.0f, 400.0f));
  EXPECT_EQ(stick.Direction(), glm::vec2(0.0f));

  input().SetTouch(1, {350.0f, 400.0f});  // half the 100-pixel range to the right
  Frame();
  ExpectNear(stick.Direction(), {0.5f, 0.0f}, "right");
  EXPECT_EQ(stick.Origin(), glm::vec2(300.0f, 400.0f));  // the centre stays put

  input().SetTouch(1, {300.0f, 330.0f});
  Frame();
  ExpectNear(stick.Direction(), {0.0f, -0.7f}, "down");

  input().ReleaseTouch(1);
  Frame();
  EXPECT_FALSE(stick.IsHeld());
  EXPECT_EQ(stick.Direction(), glm::vec2(0.0f));

  input().SetTouch(2, {100.0f, 900.0f});  // the next press places it anew
  Frame();
  EXPECT_EQ(stick.Origin(), glm::vec2(100.0f, 900.0f));
}

TEST_F(JoystickTest, DeadZoneAndRangeShapeTheDirection) {
  struct Case {
    glm::vec2 dragPixels;
    glm::vec2 direction;
    glm::vec2 handle;  // offset of the handle from the centre, pixels
  };
  const Case cases[] = {
      {{5, 0}, {0, 0}, {5, 0}},  // inside the dead zone (10 px)
      {{0, -9.9f}, {0, 0}, {0, -9.9f}},
      {{10, 0}, {0.1f, 0}, {10, 0}},       // at its edge it counts
      {{60, 80}, {0.6f, 0.8f}, {60, 80}},  // exactly the range
      {{-30, 40}, {-0.3f, 0.4f}, {-30, 40}},
      {{300, 400}, {0.6f, 0.8f}, {60, 80}},  // beyond: clamped to length 1
      {{-1000, 0}, {-1, 0}, {-100, 0}},
  };
  const glm::vec2 origin{360.0f, 300.0f};
  int id = 10;
  for (const Case& c : cases) {
    input().SetTouch(id, origin);
    Frame();
    input().SetTouch(id, origin + c.dragPixels);
    Frame();
    const glm::vec2 d = stick.Direction();
    EXPECT_NEAR(d.x, c.direction.x, 1e-4f) << "drag " << c.dragPixels.x << "," << c.dragPixels.y;
    EXPECT_NEAR(d.y, c.direction.y, 1e-4f) << "drag " << c.dragPixels.x << "," << c.dragPixels.y;
    EXPECT_LE(glm::length(d), 1.0f + 1e-6f);
    ExpectNear(stick.HandlePosition() - origin, c.handle, "handle");
    input().ReleaseTouch(id);
    Frame();
    ++id;
  }
}

TEST_F(JoystickTest, RangeScalesWithTheScreenWidth) {
  input().SetScreenSize({1440.0f, 2560.0f});  // twice the reference: 200 pixels of range
  EXPECT_FLOAT_EQ(stick.RangePixels(), 200.0f);
  input().SetTouch(1, {700.0f, 700.0f});
  Frame();
  input().SetTouch(1, {800.0f, 700.0f});
  Frame();
  ExpectNear(stick.Direction(), {0.5f, 0.0f}, "half range on a large screen");

  stick.deadZone = 0.6f;  // a scene's own dead zone
  EXPECT_EQ(stick.Direction(), glm::vec2(0.0f));
}

TEST_F(JoystickTest, PressTakenByTheInterfaceDoesNotSteer) {
  input().interfaceHitTest = [](glm::vec2 p) { return p.y < 150.0f; };  // buttons at the bottom
  input().SetTouch(1, {100.0f, 100.0f});
  Frame();
  input().SetTouch(1, {200.0f, 300.0f});  // dragged out of the button area
  Frame();
  EXPECT_FALSE(stick.IsHeld());
  EXPECT_EQ(stick.Direction(), glm::vec2(0.0f));

  // A second finger in the free area takes the stick while the first stays on its button.
  input().SetTouch(2, {400.0f, 600.0f});
  Frame();
  input().SetTouch(2, {400.0f, 650.0f});
  Frame();
  EXPECT_TRUE(stick.IsHeld());
  EXPECT_EQ(stick.Origin(), glm::vec2(400.0f, 600.0f));
  ExpectNear(stick.Direction(), {0.0f, 0.5f}, "free finger");

  // A mouse click the interface took does not steer either.
  input().ReleaseTouch(1);
  input().ReleaseTouch(2);
  Frame();
  Frame();
  input().SetPointer({300.0f, 100.0f}, true);
  Frame();
  input().SetPointer({300.0f, 400.0f}, true);
  Frame();
  EXPECT_FALSE(stick.IsHeld());
  EXPECT_EQ(stick.Direction(), glm::vec2(0.0f));
}

TEST_F(JoystickTest, MouseDragSteersLikeAFinger) {
  input().SetPointer({300.0f, 500.0f}, true);
  Frame();
  input().SetPointer({300.0f - 80.0f, 500.0f}, true);
  Frame();
  ExpectNear(stick.Direction(), {-0.8f, 0.0f}, "mouse");
  input().SetPointer({300.0f - 80.0f, 500.0f}, false);
  Frame();
  EXPECT_FALSE(stick.IsHeld());
}

TEST_F(JoystickTest, KeysSteerWhileNoThumbHoldsIt) {
  struct Case {
    std::vector<Key> keys;
    glm::vec2 direction;
  };
  const float diagonal = std::sqrt(0.5f);
  const Case cases[] = {
      {{Key::RightArrow}, {1, 0}},
      {{Key::A}, {-1, 0}},
      {{Key::W}, {0, 1}},
      {{Key::DownArrow}, {0, -1}},
      {{Key::UpArrow, Key::RightArrow}, {diagonal, diagonal}},  // no faster on a diagonal
      {{Key::S, Key::A}, {-diagonal, -diagonal}},
      {{}, {0, 0}},
  };
  for (const Case& c : cases) {
    for (Key k : {Key::LeftArrow, Key::RightArrow, Key::UpArrow, Key::DownArrow, Key::A, Key::D,
                  Key::W, Key::S})
      input().SetKey(k, false);
    for (Key k : c.keys) input().SetKey(k, true);
    Frame();
    ExpectNear(stick.Direction(), c.direction, "keys");
  }

  input().SetKey(Key::RightArrow, true);
  input().SetTouch(1, {300.0f, 300.0f});
  Frame();
  input().SetTouch(1, {300.0f, 360.0f});
  Frame();
  ExpectNear(stick.Direction(), {0.0f, 0.6f}, "a thumb wins over the keys");

  stick.keyboard = false;
  input().ReleaseTouch(1);
  Frame();
  EXPECT_EQ(stick.Direction(), glm::vec2(0.0f));
}

TEST_F(JoystickTest, SteerHoldsAScriptedThumbUntilReleased) {
  stick.Steer({0.05f, 0.0f});  // inside the dead zone, as a thumb barely moved
  EXPECT_TRUE(stick.IsHeld());
  EXPECT_EQ(stick.Direction(), glm::vec2(0.0f));
  stick.Steer({-0.3f, 0.4f});
  ExpectNear(stick.Direction(), {-0.3f, 0.4f}, "steer");
  stick.Steer({3.0f, 4.0f});
  ExpectNear(stick.Direction(), {0.6f, 0.8f}, "clamped");
  Frame();
  Frame();
  ExpectNear(stick.Direction(), {0.6f, 0.8f}, "held across frames");

  input().SetKey(Key::LeftArrow, true);  // the script wins over keys and fingers
  input().SetTouch(1, {100.0f, 100.0f});
  Frame();
  ExpectNear(stick.Direction(), {0.6f, 0.8f}, "script first");

  stick.Release();
  EXPECT_FALSE(stick.IsSteered());
  ExpectNear(stick.Direction(), {0.0f, 0.0f}, "the finger has not moved");
}

TEST_F(JoystickTest, DisabledStickReadsZeroAndDropsItsThumb) {
  input().SetTouch(1, {300.0f, 300.0f});
  Frame();
  input().SetTouch(1, {380.0f, 300.0f});
  Frame();
  stick.SetEnabled(false);
  EXPECT_EQ(stick.Direction(), glm::vec2(0.0f));
  stick.SetEnabled(true);
  Frame();
  EXPECT_FALSE(stick.IsHeld());  // the finger that was down before is not taken again
  EXPECT_EQ(stick.Direction(), glm::vec2(0.0f));
}

// A component ticking before the stick in the frame still reads this frame's direction.
class StickReader : public platform::Component {
 public:
  Joystick* stick = nullptr;
  std::vector<glm::vec2> seen;
  void Update() override { seen.push_back(stick->Direction()); }
};

TEST(JoystickOrder, ReaderBeforeTheStickSeesTheSameFrame) {
  platform::World world;
  auto& reader = world.CreateObject("Player").AddComponent<StickReader>();
  auto& stick = world.CreateObject("Joystick").AddComponent<Joystick>();
  reader.stick = &stick;
  world.Get<platform::Input>().SetTouch(1, {300.0f, 300.0f});
  world.RunFrame(platform::Time::kFixedStep);
  world.Get<platform::Input>().SetTouch(1, {300.0f, 350.0f});
  world.RunFrame(platform::Time::kFixedStep);
  world.Get<platform::Input>().ReleaseTouch(1);
  world.RunFrame(platform::Time::kFixedStep);
  ASSERT_EQ(reader.seen.size(), 3u);
  ExpectNear(reader.seen[0], {0.0f, 0.0f}, "press");
  ExpectNear(reader.seen[1], {0.0f, 0.5f}, "drag");
  ExpectNear(reader.seen[2], {0.0f, 0.0f}, "lift");
}

}  // namespace
