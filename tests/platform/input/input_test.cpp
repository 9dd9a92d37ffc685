// Input: pointer edges (mouse and first touch), touch phases and deltas, keyboard keys and
// axes, the wheel, the reset for the rest of a frame, and presses taken by the interface. Every
// case runs real frames, so the World's input stage does the latching.
#include "platform/input/input.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/world.h"

namespace {

using platform::Input;
using platform::Key;
using platform::Touch;
using platform::TouchPhase;

// Tests alternate between feeding device events through calls such as SetTouch, SetKey and
// SetPointer and reading the result after Frame() has run one step of the World. Whatever was fed
// since the last frame shows up together in the next one, as edges, phases, deltas and sums.
// ResetInputAxes is the exception, as it changes what the current frame reads. Googletest builds a
// new fixture, and so a new World, for every test, but state carries over between the rows of a
// step table, so the order of those rows matters.
class InputTest : public ::testing::Test {
 protected:
  Input& input() { return world.Get<platform::Input>(); }
  void Frame() { world.RunFrame(platform::Time::kFixedStep); }

  struct Edges {
    bool down, held, up;
  };
  // The braces fill Edges in declaration order, so the calls here and the rows of the tables must
  // stay in the order down, held, up.
  Edges Pointer() {
    return {input().GetPointerDown(), input().GetPointer(), input().GetPointerUp()};
  }

  platform::World world;
};

// ---- Primary pointer ------------------------------------------------------------------------

TEST_F(InputTest, MouseButtonGivesOneDownAndOneUpAroundTheHeldFrames) {
  struct Step {
    bool held;
    Edges expected;
  };
  // The button is down for three frames: the down edge shows only in the first, and the up edge
  // comes in the first frame without the button, when held is already false.
  const Step steps[] = {
      {false, {false, false, false}}, {true, {true, true, false}},   {true, {false, true, false}},
      {true, {false, true, false}},   {false, {false, false, true}}, {false, {false, false, false}},
  };
  int frame = 0;
  for (const Step& step : steps) {
    // The state is fed again every frame, so repeating true must not count as a new press.
    input().SetPointer({100.0f, 200.0f}, step.held);
    Frame();
    const Edges e = Pointer();
    EXPECT_EQ(e.down, step.expected.down) << "frame " << frame;
    EXPECT_EQ(e.held, step.expected.held) << "frame " << frame;
    EXPECT_EQ(e.up, step.expected.up) << "frame " << frame;
    ++frame;
  }
  EXPECT_EQ(input().pointerPosition(), glm::vec2(100.0f, 200.0f));
}

TEST_F(InputTest, ClickBetweenTwoFramesStillGivesDownAndUp) {
  input().SetPointer({5.0f, 5.0f}, true);
  // By the time the frame runs the button is up again, so held reads false, yet both edges have
  // been kept and show together. The following frame clears them.
  input().SetMouseButton(false);
  Frame();
  const Edges e = Pointer();
  EXPECT_TRUE(e.down);
  EXPECT_TRUE(e.up);
  EXPECT_FALSE(e.held);
  Frame();
  EXPECT_FALSE(input().GetPointerDown());
  EXPECT_FALSE(input().GetPointerUp());
}

TEST_F(InputTest, PointerFollowsTheFirstFingerOnlyUntilItLifts) {
  input().SetTouch(1, {10.0f, 20.0f});
  Frame();
  EXPECT_TRUE(input().GetPointerDown());
  EXPECT_EQ(input().pointerTouchId(), 1);

  input().SetTouch(2, {300.0f, 400.0f});  // a second finger is no new press
  input().SetTouch(1, {12.0f, 25.0f});
  Frame();
  EXPECT_FALSE(input().GetPointerDown());
  EXPECT_TRUE(input().GetPointer());
  EXPECT_EQ(input().pointerPosition(), glm::vec2(12.0f, 25.0f));

  // Finger 2 is still down at this point, but the pointer belongs to finger 1 and ends with it.
  input().ReleaseTouch(1);
  Frame();
  EXPECT_TRUE(input().GetPointerUp());
  EXPECT_FALSE(input().GetPointer());

  input().SetTouch(2, {310.0f, 400.0f});  // the finger left behind does not take over
  Frame();
  EXPECT_FALSE(input().GetPointer());
  EXPECT_FALSE(input().GetPointerDown());

  // Once the last finger has lifted and a frame has passed, the next touch becomes the pointer
  // again and brings its own id.
  input().ReleaseTouch(2);
  Frame();
  input().SetTouch(3, {50.0f, 60.0f});
  Frame();
  EXPECT_TRUE(input().GetPointerDown());
  EXPECT_EQ(input().pointerTouchId(), 3);
  EXPECT_EQ(input().pointerPosition(), glm::vec2(50.0f, 60.0f));
}

// ---- Touches --------------------------------------------------------------------------------

TEST_F(InputTest, TouchPhasesAndDeltasFrameByFrame) {
  struct Step {
    std::vector<glm::vec2> movesBeforeFrame;  // SetTouch calls fed before the frame
    bool release;
    TouchPhase phase;
    glm::vec2 position, delta;
  };
  // A delta is measured from the position of the previous frame: going from (15, 30) through (20,
  // 30) to (25, 10) gives (10, -20). Feeding an unchanged position leaves the touch Stationary, so
  // the phase follows the movement and not the call. A lifted touch keeps the delta of its last
  // move.
  const Step steps[] = {
      {{{10, 10}}, false, TouchPhase::Began, {10, 10}, {0, 0}},
      {{{15, 30}}, false, TouchPhase::Moved, {15, 30}, {5, 20}},
      {{}, false, TouchPhase::Stationary, {15, 30}, {0, 0}},
      {{{20, 30}, {25, 10}}, false, TouchPhase::Moved, {25, 10}, {10, -20}},  // summed
      {{{25, 10}}, false, TouchPhase::Stationary, {25, 10}, {0, 0}},
      {{{30, 12}}, true, TouchPhase::Ended, {30, 12}, {5, 2}},  // moved, then lifted
  };
  int frame = 0;
  for (const Step& step : steps) {
    for (glm::vec2 p : step.movesBeforeFrame) input().SetTouch(7, p);
    if (step.release) input().ReleaseTouch(7);
    Frame();
    // This holds for the row with the release too: an ended touch stays in the list for the one
    // frame that reports Ended.
    ASSERT_EQ(input().touchCount(), 1) << "frame " << frame;
    const Touch& t = input().GetTouch(0);
    EXPECT_EQ(t.id, 7);
    EXPECT_EQ(t.phase, step.phase) << "frame " << frame;
    EXPECT_EQ(t.position, step.position) << "frame " << frame;
    EXPECT_EQ(t.deltaPosition, step.delta) << "frame " << frame;
    ++frame;
  }
  // One more frame removes the ended touch, and looking up its id then gives null.
  Frame();
  EXPECT_EQ(input().touchCount(), 0);
  EXPECT_EQ(input().FindTouch(7), nullptr);
}

TEST_F(InputTest, TapBetweenTwoFramesBeginsInOneFrameAndEndsInTheNext) {
  input().SetTouch(4, {100.0f, 100.0f});
  // A touch has a single phase per frame, so the release waits for the second frame. The pointer
  // follows the touch, which spreads its edges over two frames as well, unlike a mouse click of
  // the same length.
  input().ReleaseTouch(4);
  Frame();
  ASSERT_EQ(input().touchCount(), 1);
  EXPECT_EQ(input().GetTouch(0).phase, TouchPhase::Began);
  EXPECT_TRUE(input().GetPointerDown());
  Frame();
  ASSERT_EQ(input().touchCount(), 1);
  EXPECT_EQ(input().GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_TRUE(input().GetPointerUp());
  Frame();
  EXPECT_EQ(input().touchCount(), 0);
}

TEST_F(InputTest, TouchesKeepTheOrderTheyBeganIn) {
  // The higher id begins first, so a list sorted by id would fail here.
  input().SetTouch(9, {1.0f, 1.0f});
  Frame();
  input().SetTouch(3, {2.0f, 2.0f});
  Frame();
  ASSERT_EQ(input().touchCount(), 2);
  EXPECT_EQ(input().GetTouch(0).id, 9);
  EXPECT_EQ(input().GetTouch(1).id, 3);
  EXPECT_EQ(input().GetTouch(1).phase, TouchPhase::Began);
  EXPECT_EQ(input().GetTouch(0).phase, TouchPhase::Stationary);
}

// ---- Keyboard -------------------------------------------------------------------------------

TEST_F(InputTest, KeyboardAxesFromArrowsAndWasd) {
  struct Case {
    std::vector<Key> held;
    float horizontal, vertical;
  };
  const Case cases[] = {
      {{}, 0, 0},
      {{Key::RightArrow}, 1, 0},
      {{Key::D}, 1, 0},
      {{Key::LeftArrow}, -1, 0},
      {{Key::A}, -1, 0},
      {{Key::UpArrow}, 0, 1},
      {{Key::W}, 0, 1},
      {{Key::DownArrow}, 0, -1},
      {{Key::S}, 0, -1},
      {{Key::LeftArrow, Key::RightArrow}, 0, 0},  // opposite keys cancel
      {{Key::A, Key::RightArrow}, 0, 0},
      {{Key::DownArrow, Key::S}, 0, -1},  // the two keys of one side do not add up
      {{Key::D, Key::W}, 1, 1},
      {{Key::Space, Key::Q}, 0, 0},  // other keys move nothing
  };
  for (const Case& c : cases) {
    // Keys stay down until they are released, so each row first clears those of the row before.
    // The loop relies on the Key values running from 0 up to Count without gaps.
    for (int k = 0; k < static_cast<int>(Key::Count); ++k)
      input().SetKey(static_cast<Key>(k), false);
    for (Key k : c.held) input().SetKey(k, true);
    Frame();
    std::string keys;
    for (Key k : c.held) keys += std::to_string(static_cast<int>(k)) + " ";
    EXPECT_EQ(input().GetAxis("Horizontal"), c.horizontal) << "keys " << keys;
    EXPECT_EQ(input().GetAxis("Vertical"), c.vertical) << "keys " << keys;
  }
  // Space and Q are still held from the last row, and this axis name reads 0 all the same.
  EXPECT_EQ(input().GetAxis("Jump"), 0.0f);
}

TEST_F(InputTest, KeyDownAndUpLastOneFrame) {
  input().SetKey(Key::Space, true);
  Frame();
  EXPECT_TRUE(input().GetKeyDown(Key::Space));
  EXPECT_TRUE(input().GetKey(Key::Space));
  EXPECT_FALSE(input().GetKeyDown(Key::Return));
  // The key is not fed again, yet it stays held and gives no second down edge.
  Frame();
  EXPECT_FALSE(input().GetKeyDown(Key::Space));
  EXPECT_TRUE(input().GetKey(Key::Space));
  input().SetKey(Key::Space, false);
  Frame();
  EXPECT_TRUE(input().GetKeyUp(Key::Space));
  EXPECT_FALSE(input().GetKey(Key::Space));
  Frame();
  EXPECT_FALSE(input().GetKeyUp(Key::Space));

  // Pressed and released between two frames: both edges in the next frame.
  input().SetKey(Key::Return, true);
  input().SetKey(Key::Return, false);
  Frame();
  EXPECT_TRUE(input().GetKeyDown(Key::Return));
  EXPECT_TRUE(input().GetKeyUp(Key::Return));
  EXPECT_FALSE(input().GetKey(Key::Return));
}

// ---- Wheel, reset, release ------------------------------------------------------------------

TEST_F(InputTest, WheelGathersUntilTheNextFrameOnly) {
  input().AddWheel(0.1f);
  input().AddWheel(0.1f);
  Frame();
  // The two steps of 0.1 add up within one frame, and the next frame starts again from zero.
  EXPECT_FLOAT_EQ(input().GetAxis("Mouse ScrollWheel"), 0.2f);
  Frame();
  EXPECT_EQ(input().GetAxis("Mouse ScrollWheel"), 0.0f);
  input().AddWheel(0.5f);
  input().SetWheel(-0.1f);  // replaces what gathered
  Frame();
  // Had SetWheel added to the 0.5 gathered before it, this would read 0.4.
  EXPECT_FLOAT_EQ(input().GetAxis("Mouse ScrollWheel"), -0.1f);
}

TEST_F(InputTest, ResetInputAxesSilencesTheRestOfTheFrameOnly) {
  input().SetKey(Key::D, true);
  input().SetKey(Key::Space, true);
  input().SetPointer({1.0f, 1.0f}, true);
  input().AddWheel(0.1f);
  input().SetTouch(1, {3.0f, 3.0f});
  Frame();
  // Called after the frame has latched its input, because it silences values that are already
  // readable. None of the devices is released here, which is why the keys are back one frame
  // later.
  input().ResetInputAxes();
  EXPECT_EQ(input().GetAxis("Horizontal"), 0.0f);
  EXPECT_EQ(input().GetAxis("Mouse ScrollWheel"), 0.0f);
  EXPECT_FALSE(input().GetKeyDown(Key::Space));
  EXPECT_FALSE(input().GetKey(Key::Space));
  EXPECT_FALSE(input().GetPointerDown());
  EXPECT_FALSE(input().GetPointer());
  EXPECT_EQ(input().touchCount(), 1);  // touches stay as they are

  Frame();  // the device is read again; no second down edge
  EXPECT_EQ(input().GetAxis("Horizontal"), 1.0f);
  EXPECT_TRUE(input().GetKey(Key::Space));
  EXPECT_FALSE(input().GetKeyDown(Key::Space));
}

TEST_F(InputTest, ReleaseAllLiftsEverythingWithUpEdges) {
  input().SetKey(Key::W, true);
  input().SetTouch(1, {3.0f, 3.0f});
  Frame();
  // The keys and touches are not dropped at once: the next frame still reports an up edge and an
  // Ended phase, so code waiting for the end of a press gets it.
  input().ReleaseAll();
  Frame();
  EXPECT_TRUE(input().GetKeyUp(Key::W));
  EXPECT_EQ(input().GetAxis("Vertical"), 0.0f);
  ASSERT_EQ(input().touchCount(), 1);
  EXPECT_EQ(input().GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_TRUE(input().GetPointerUp());
}

// ---- Presses the interface takes ------------------------------------------------------------

TEST_F(InputTest, InterfaceHitTestMarksNewPressesConsumedForTheirWholeLife) {
  // A button strip along the bottom 100 pixels.
  int asked = 0;
  // The counter is captured by reference, so the test can see how often the hit test ran.
  input().interfaceHitTest = [&](glm::vec2 p) {
    ++asked;
    return p.y < 100.0f;
  };
  // At y = 50 finger 1 lies inside the strip, and at y = 500 finger 2 lies outside it.
  input().SetTouch(1, {50.0f, 50.0f});
  input().SetTouch(2, {50.0f, 500.0f});
  Frame();
  ASSERT_EQ(input().touchCount(), 2);
  EXPECT_TRUE(input().GetTouch(0).consumed);
  EXPECT_FALSE(input().GetTouch(1).consumed);
  EXPECT_TRUE(input().pointerConsumed());  // finger 1 is the pointer

  input().SetTouch(1, {50.0f, 600.0f});  // dragged out of the strip: still the interface's
  Frame();
  EXPECT_TRUE(input().GetTouch(0).consumed);
  EXPECT_EQ(asked, 2);  // asked once per press, not per frame

  input().ReleaseTouch(1);
  input().ReleaseTouch(2);
  // The first frame reports both touches as ended and the second removes them, so the mouse press
  // that follows starts without fingers.
  Frame();
  Frame();
  input().SetPointer({10.0f, 10.0f}, true);
  Frame();
  EXPECT_TRUE(input().GetPointerDown());
  EXPECT_TRUE(input().pointerConsumed());
  input().SetPointer({10.0f, 500.0f}, false);
  Frame();
  // A new press is judged afresh: y = 500 is outside the strip, so the mark left by the earlier
  // click does not carry over.
  input().SetPointer({10.0f, 500.0f}, true);
  Frame();
  EXPECT_FALSE(input().pointerConsumed());
}

TEST_F(InputTest, ConsumeBeforeTheFrameThatSeesThePress) {
  input().SetTouch(5, {200.0f, 200.0f});
  // No hit test is set in this test, so the mark comes from this call alone. It must survive until
  // the frame in which the touch begins, and it must not spread to finger 6.
  input().ConsumeTouch(5);
  input().SetTouch(6, {300.0f, 300.0f});
  Frame();
  EXPECT_TRUE(input().FindTouch(5)->consumed);
  EXPECT_FALSE(input().FindTouch(6)->consumed);
  input().ReleaseTouch(5);
  input().ReleaseTouch(6);
  Frame();
  Frame();

  input().SetPointer({1.0f, 1.0f}, true);
  input().ConsumePointer();
  Frame();
  // A consumed press still gives its down edge, so code that acts on the pointer has to look at
  // pointerConsumed as well.
  EXPECT_TRUE(input().GetPointerDown());
  EXPECT_TRUE(input().pointerConsumed());
}

}  // namespace
