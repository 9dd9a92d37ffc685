// platform/input: the frame's touches, pointer, keys and axes, the floating joystick and the
// pointer routing to the interface. Uses ui (and what it uses).

// Input: touches, the primary pointer, the scroll wheel, keyboard keys and axes, as one frame
// sees them. Backends and tests feed the device's state through the setters; the frame latches it.
#pragma once

#include <array>
#include <functional>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/world.h"

namespace platform {

/// Keys the game reads. Letters are the physical keys of a QWERTY layout.
enum class Key {
  Space,
  Return,
  Escape,
  Backspace,
  Tab,
  LeftArrow,
  RightArrow,
  UpArrow,
  DownArrow,
  LeftControl,
  RightControl,
  A,
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z,
  Count  ///< number of keys, not a key
};

enum class TouchPhase {
  Began,       ///< first frame of the touch
  Moved,       ///< moved since the previous frame
  Stationary,  ///< held without moving since the previous frame
  Ended,       ///< lifted: its last frame, at the position where it was lifted
};

/// One finger on the screen in the current frame.
struct Touch {
  int id = 0;                     ///< the backend's finger id; stable while the finger is down
  glm::vec2 position{0.0f};       ///< pixels from the bottom-left corner of the screen
  glm::vec2 deltaPosition{0.0f};  ///< pixels moved since the previous frame; 0 when it began
  TouchPhase phase = TouchPhase::Began;
  bool consumed = false;  ///< an interface element took it when it began
};

/// The device's input as seen by one frame (World::Get<Input>()). Readings stay fixed from the
/// frame's input stage (World::inputStage calls BeginFrame) until the next one, so every component
/// of a frame sees the same edges and deltas. The setters record the device's state at any moment;
/// a press and a release between two frames still reach the next frame as a down and an up.
///
/// The primary pointer is the first touch (the finger that went down while no other was down)
/// and, while no such touch is down, the left mouse button.
class Input : public WorldService {
 public:
  /// Sets the World's input stage to BeginFrame.
  explicit Input(World& world);

  // ---- Reading: the current frame ----

  /// Touches of this frame in the order they began, including those that ended this frame.
  const std::vector<Touch>& touches() const { return touches_; }
  int touchCount() const { return static_cast<int>(touches_.size()); }
  const Touch& GetTouch(int index) const { return touches_.at(static_cast<size_t>(index)); }
  /// The touch with this finger id in this frame, or null.
  const Touch* FindTouch(int id) const;

  /// Pixels from the bottom-left corner; where it was last seen while nothing is pressed.
  glm::vec2 pointerPosition() const { return pointer_.position; }
  /// The primary pointer went down in this frame / is held / went up in this frame.
  bool GetPointerDown() const { return !reset_ && pointer_.down; }
  bool GetPointer() const { return !reset_ && pointer_.held; }
  bool GetPointerUp() const { return !reset_ && pointer_.up; }
  /// Whether the current (or last) press of the primary pointer was taken by the interface.
  bool pointerConsumed() const { return pointer_.consumed; }
  /// The finger that is the primary pointer, or -1 while it is the mouse.
  int pointerTouchId() const { return pointer_.touchId; }

  bool GetKey(Key key) const;
  bool GetKeyDown(Key key) const;
  bool GetKeyUp(Key key) const;

  /// "Horizontal" (Left/A -1, Right/D +1) and "Vertical" (Down/S -1, Up/W +1), raw: -1, 0 or 1,
  /// with no smoothing; "Mouse ScrollWheel": this frame's scroll, 0.1 per notch, positive away
  /// from the user. Any other name reads 0.
  float GetAxis(std::string_view name) const;

  /// Makes keys, axes, the wheel and the pointer read as released and zero for the rest of this
  /// frame (touches are left as they are). The next frame reads the device again.
  void ResetInputAxes() { reset_ = true; }

  /// Size of the screen in pixels, kept current by the backend; the portrait reference size by
  /// default, as headless runs see a phone.
  glm::vec2 screenSize() const { return screenSize_; }
  void SetScreenSize(glm::vec2 pixels) { screenSize_ = pixels; }

  // ---- Feed: backends and tests ----

  /// A finger goes down at `position` (pixels from the bottom-left), or moves there.
  void SetTouch(int id, glm::vec2 position);
  /// The finger is lifted (at its last position). Unknown ids are ignored.
  void ReleaseTouch(int id);
  /// Marks a finger as taken by the interface: it never steers or drags.
  void ConsumeTouch(int id);
  /// Left mouse button and mouse position (pixels from the bottom-left).
  void SetMouseButton(bool held);
  void SetMousePosition(glm::vec2 position);
  /// Both at once: the mouse at `position`, its left button held or not.
  void SetPointer(glm::vec2 position, bool held);
  /// Marks the current press of the primary pointer as taken by the interface.
  void ConsumePointer();
  void SetKey(Key key, bool held);
  /// Scroll for the next frame: Set replaces what has gathered, Add accumulates (one backend
  /// event at a time). Units as GetAxis("Mouse ScrollWheel").
  void SetWheel(float value) { pendingWheel_ = value; }
  void AddWheel(float value) { pendingWheel_ += value; }
  /// Lifts every finger, key and button (the window lost focus).
  void ReleaseAll();

  /// Asked at the input stage for every new press (a touch that began, the mouse going down)
  /// with its screen point: true when an interface element takes it, which marks it consumed.
  /// Elements on world-space canvases do not: a press on one still reaches the game.
  std::function<bool(glm::vec2 screenPoint)> interfaceHitTest;

  // ---- Frame ----

  /// Latches the fed state into this frame's readings: edges, phases, deltas, wheel. Called
  /// once per frame at the input stage.
  void BeginFrame();

 private:
  struct RawTouch {
    int id = 0;
    glm::vec2 position{0.0f};
    glm::vec2 lastFramePosition{0.0f};
    bool reported = false;  // has been seen by a frame
    bool released = false;
    bool endReported = false;  // a frame has seen it end: dropped at the next latch
    bool consumed = false;
  };
  struct Button {
    bool held = false;
    bool pressed = false;   // went down since the last frame
    bool released = false;  // went up since the last frame
  };
  struct FrameButton {
    bool held = false;
    bool down = false;
    bool up = false;
  };
  struct Pointer {
    glm::vec2 position{0.0f};
    bool held = false;
    bool down = false;
    bool up = false;
    bool consumed = false;
    int touchId = -1;  // the touch that is the pointer, or -1 for the mouse
  };

  static void Press(Button& button, bool held);
  static FrameButton Latch(Button& button);
  RawTouch* FindRaw(int id);
  void LatchTouches();
  void LatchPointer();
  float KeyAxis(Key negative, Key negativeAlt, Key positive, Key positiveAlt) const;

  std::vector<RawTouch> rawTouches_;
  std::vector<Touch> touches_;
  std::array<Button, static_cast<size_t>(Key::Count)> rawKeys_{};
  std::array<FrameButton, static_cast<size_t>(Key::Count)> keys_{};
  Button rawMouse_;
  glm::vec2 mousePosition_{0.0f};
  bool mouseMoved_ = false;
  bool consumeMousePress_ = false;
  Pointer pointer_;
  float pendingWheel_ = 0.0f;
  float wheel_ = 0.0f;
  bool reset_ = false;
  glm::vec2 screenSize_{720.0f, 1280.0f};
};

}  // namespace platform
