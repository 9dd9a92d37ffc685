// Input: the fed device state and the latch that turns it into one frame's touches, pointer,
// keys, axes and wheel.
#include "platform/input/input.h"

#include <algorithm>

namespace platform {

// The stage callback captures this, so the Input must outlive every run of it. Touches, buttons
// and wheel fed through the setters reach the readers only once that stage has run.
Input::Input(World& world) {
  world.inputStage = [this] { BeginFrame(); };
}

namespace {

size_t Index(Key key) {
  return static_cast<size_t>(key);
}

}  // namespace

const Touch* Input::FindTouch(int id) const {
  for (const Touch& t : touches_)
    if (t.id == id) return &t;
  return nullptr;
}

// A reset masks the latched state instead of clearing it, so BeginFrame can simply lift it. The
// at() call throws for an index outside the array, Key::Count included.
bool Input::GetKey(Key key) const {
  return !reset_ && keys_.at(Index(key)).held;
}
bool Input::GetKeyDown(Key key) const {
  return !reset_ && keys_.at(Index(key)).down;
}
bool Input::GetKeyUp(Key key) const {
  return !reset_ && keys_.at(Index(key)).up;
}

// Each side is one on-or-off flag, so A together with LeftArrow still gives -1, while A together
// with D cancels out: 1 - 1 = 0.
float Input::KeyAxis(Key negative, Key negativeAlt, Key positive, Key positiveAlt) const {
  const bool minus = GetKey(negative) || GetKey(negativeAlt);
  const bool plus = GetKey(positive) || GetKey(positiveAlt);
  return (plus ? 1.0f : 0.0f) - (minus ? 1.0f : 0.0f);
}

float Input::GetAxis(std::string_view name) const {
  if (reset_) return 0.0f;
  if (name == "Horizontal") return KeyAxis(Key::LeftArrow, Key::A, Key::RightArrow, Key::D);
  if (name == "Vertical") return KeyAxis(Key::DownArrow, Key::S, Key::UpArrow, Key::W);
  if (name == "Mouse ScrollWheel") return wheel_;
  return 0.0f;
}

Input::RawTouch* Input::FindRaw(int id) {
  for (RawTouch& t : rawTouches_)
    if (t.id == id) return &t;
  return nullptr;
}

void Input::SetTouch(int id, glm::vec2 position) {
  if (RawTouch* t = FindRaw(id); t && !t->endReported) {
    t->position = position;
    t->released = false;  // lifted and put down again before a frame saw it lift
    return;
  }
  RawTouch t;
  t.id = id;
  t.position = position;
  t.lastFramePosition = position;
  rawTouches_.push_back(t);
}

// Only flags the finger; it stays in rawTouches_ until LatchTouches has reported it as Ended.
void Input::ReleaseTouch(int id) {
  if (RawTouch* t = FindRaw(id)) t->released = true;
}

// Marks every copy: the raw touch carries the flag into later frames, while touches_ and pointer_
// show it to readers of the current one.
void Input::ConsumeTouch(int id) {
  if (RawTouch* t = FindRaw(id)) t->consumed = true;
  for (Touch& t : touches_)
    if (t.id == id) t.consumed = true;
  if (pointer_.touchId == id) pointer_.consumed = true;
}

// Only a change of state records an edge, so repeated calls with the same value add none. Both
// edges can be pending at once: a tap between frames latches as held false, down true, up true.
void Input::Press(Button& button, bool held) {
  if (held && !button.held) button.pressed = true;
  if (!held && button.held) button.released = true;
  button.held = held;
}

// Clears the edges but keeps held, so an edge lasts one frame while a held button goes on reading
// as held.
Input::FrameButton Input::Latch(Button& button) {
  FrameButton out{button.held, button.pressed, button.released};
  button.pressed = false;
  button.released = false;
  return out;
}

void Input::SetMouseButton(bool held) {
  Press(rawMouse_, held);
}

void Input::SetMousePosition(glm::vec2 position) {
  mousePosition_ = position;
  mouseMoved_ = true;
}

void Input::SetPointer(glm::vec2 position, bool held) {
  SetMousePosition(position);
  SetMouseButton(held);
}

void Input::ConsumePointer() {
  pointer_.consumed = true;
  if (pointer_.touchId >= 0) {
    ConsumeTouch(pointer_.touchId);
  } else if (rawMouse_.pressed) {
    consumeMousePress_ = true;  // a click fed before the frame that will see it
  }
}

void Input::SetKey(Key key, bool held) {
  Press(rawKeys_.at(Index(key)), held);
}

void Input::ReleaseAll() {
  for (RawTouch& t : rawTouches_) t.released = true;
  for (Button& key : rawKeys_) Press(key, false);
  Press(rawMouse_, false);
}

// A touch is reported Began in the first frame that sees it and Ended in the first frame after
// it was lifted, so a tap between two frames still gives one frame of each.
void Input::LatchTouches() {
  // Dropping ended touches here, not when they are reported, keeps them readable for the whole
  // frame of their Ended phase.
  rawTouches_.erase(std::remove_if(rawTouches_.begin(), rawTouches_.end(),
                                   [](const RawTouch& t) { return t.endReported; }),
                    rawTouches_.end());
  touches_.clear();
  for (RawTouch& raw : rawTouches_) {
    Touch t;
    t.id = raw.id;
    t.position = raw.position;
    if (!raw.reported) {
      raw.reported = true;
      t.phase = TouchPhase::Began;
      // Asked once per touch, at its first report; one already taken through ConsumeTouch skips
      // the question.
      if (!raw.consumed && interfaceHitTest) raw.consumed = interfaceHitTest(raw.position);
    } else {
      // Movement since the last latch, also for a lifted finger: from x 100 to 130 gives 30, even
      // if the phase is Ended.
      t.deltaPosition = raw.position - raw.lastFramePosition;
      if (raw.released) {
        t.phase = TouchPhase::Ended;
        raw.endReported = true;
      } else {
        t.phase = t.deltaPosition != glm::vec2(0.0f) ? TouchPhase::Moved : TouchPhase::Stationary;
      }
    }
    t.consumed = raw.consumed;
    raw.lastFramePosition = raw.position;
    touches_.push_back(t);
  }
}

void Input::LatchPointer() {
  // Latched before the early returns below, so clicks made while a finger is the pointer are
  // dropped instead of surfacing later as stale edges.
  const FrameButton mouse = Latch(rawMouse_);
  const bool mouseMoved = mouseMoved_;
  mouseMoved_ = false;
  pointer_.down = false;
  pointer_.up = false;

  if (pointer_.touchId >= 0) {
    const Touch* t = FindTouch(pointer_.touchId);
    if (t) pointer_.position = t->position;
    if (!t || t->phase == TouchPhase::Ended) {
      pointer_.held = false;
      pointer_.up = true;
      pointer_.touchId = -1;
    }
    return;
  }
  // No finger is the pointer: a finger that went down while none was down becomes it.
  bool otherFingerDown = false;
  // Relies on touches_ being in order of beginning: an older finger still down is met first and
  // keeps a newer one from becoming the pointer.
  for (const Touch& t : touches_) {
    if (t.phase == TouchPhase::Began && !otherFingerDown) {
      pointer_ = Pointer{t.position, true, true, false, t.consumed, t.id};
      return;
    }
    if (t.phase != TouchPhase::Ended) otherFingerDown = true;
  }
  if (otherFingerDown) {
    pointer_.held = false;
    return;
  }
  // An idle mouse leaves the position alone, so the pointer stays where a lifted finger left it.
  if (mouseMoved || mouse.held || mouse.down || mouse.up) pointer_.position = mousePosition_;
  pointer_.held = mouse.held;
  pointer_.down = mouse.down;
  pointer_.up = mouse.up;
  // Decided only on a press, so the flag holds through the drag and the release.
  if (mouse.down) {
    pointer_.consumed =
        consumeMousePress_ || (interfaceHitTest && interfaceHitTest(mousePosition_));
    consumeMousePress_ = false;
  }
}

// Touches must be latched before the pointer, which reads their phases and consumed flags from
// touches_.
void Input::BeginFrame() {
  reset_ = false;
  for (size_t i = 0; i < rawKeys_.size(); ++i) keys_[i] = Latch(rawKeys_[i]);
  LatchTouches();
  LatchPointer();
  wheel_ = pendingWheel_;
  pendingWheel_ = 0.0f;
}

}  // namespace platform
