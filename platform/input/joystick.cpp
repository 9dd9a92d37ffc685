// Joystick: taking a free press, following its thumb, the keyboard fallback, and the shaping of
// a deflection by the dead zone and the range.
#include "platform/input/joystick.h"

#include <algorithm>

#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/ui/ui_rect.h"

namespace platform {

namespace {

// Reference layout the range is given in; the stick scales with the screen's width.
constexpr glm::vec2 kReferenceResolution{720.0f, 1280.0f};

// Shortens v to maxLength and keeps its direction: (1, 1) with limit 1 becomes about (0.71, 0.71).
glm::vec2 ClampLength(glm::vec2 v, float maxLength) {
  const float length = glm::length(v);
  return length > maxLength && length > 0.0f ? v * (maxLength / length) : v;
}

}  // namespace

// The lower bound keeps the divisions by this range finite when handleRange is zero or negative.
float Joystick::RangePixels() const {
  const float scale =
      CanvasScaler::ScaleFactor(world().Get<Input>().screenSize(), kReferenceResolution, 0.0f);
  return std::max(handleRange * scale, 1e-3f);
}

// Inside the dead zone the result is zero; beyond it the length is kept, not rescaled, and capped
// at 1, so (3, 4) gives (0.6, 0.8). The negated comparison also turns a NaN length into zero.
glm::vec2 Joystick::Shape(glm::vec2 deflection) const {
  const float length = glm::length(deflection);
  if (!(length >= deadZone) || length == 0.0f) return glm::vec2(0.0f);
  return length > 1.0f ? deflection / length : deflection;
}

void Joystick::FollowThumb(const Input& input) const {
  if (touchId_ >= 0) {
    const Touch* touch = input.FindTouch(touchId_);
    if (touch && touch->phase != TouchPhase::Ended) {
      thumb_ = touch->position;
      return;
    }
  } else if (input.GetPointer() && input.pointerTouchId() < 0) {
    thumb_ = input.pointerPosition();
    return;
  }
  held_ = false;
  touchId_ = -1;
}

void Joystick::TakeNewPress(const Input& input) const {
  for (const Touch& touch : input.touches()) {
    if (touch.phase != TouchPhase::Began || touch.consumed) continue;
    held_ = true;
    touchId_ = touch.id;
    // The origin is wherever the press lands, so the deflection starts at zero.
    origin_ = thumb_ = touch.position;
    return;
  }
  if (input.GetPointerDown() && input.pointerTouchId() < 0 && !input.pointerConsumed()) {
    held_ = true;
    touchId_ = -1;
    origin_ = thumb_ = input.pointerPosition();
  }
}

// Runs once per frame, on whichever query or Update comes first; later calls in that frame reuse
// the result.
void Joystick::Refresh() const {
  const int frame = world().time().frameCount;
  if (refreshedFrame_ == frame) return;
  refreshedFrame_ = frame;
  const Input& input = world().Get<Input>();
  if (held_) FollowThumb(input);
  // Tested again after FollowThumb, so a press can be taken in the same frame the old one ended.
  if (!held_) TakeNewPress(input);
  keys_ = keyboard ? ClampLength({input.GetAxis("Horizontal"), input.GetAxis("Vertical")}, 1.0f)
                   : glm::vec2(0.0f);
}

// Steer overrides the device, and a held stick overrides the keys even while its thumb rests in
// the dead zone.
glm::vec2 Joystick::Direction() const {
  if (!isActiveAndEnabled()) return glm::vec2(0.0f);
  if (steered_) return Shape(steer_);
  Refresh();
  if (held_) return Shape((thumb_ - origin_) / RangePixels());
  return keys_;
}

bool Joystick::IsHeld() const {
  if (steered_) return true;
  Refresh();
  return held_;
}

glm::vec2 Joystick::Origin() const {
  Refresh();
  return origin_;
}

// Skips the dead zone, so the handle follows small movements for which Direction still gives zero.
glm::vec2 Joystick::HandlePosition() const {
  Refresh();
  const float range = RangePixels();
  const glm::vec2 deflection =
      steered_ ? steer_ : (held_ ? (thumb_ - origin_) / range : glm::vec2(0.0f));
  return origin_ + ClampLength(deflection, 1.0f) * range;
}

void Joystick::Steer(glm::vec2 deflection) {
  steered_ = true;
  steer_ = deflection;
}

void Joystick::Release() {
  steered_ = false;
  steer_ = glm::vec2(0.0f);
}

// Refreshing each frame catches a press in its Began frame even if nothing queries the stick then.
void Joystick::Update() {
  Refresh();
}

// Forgetting the refreshed frame lets the next query read the input again, even within the same
// frame.
void Joystick::OnDisable() {
  held_ = false;
  touchId_ = -1;
  refreshedFrame_ = -1;
}

}  // namespace platform
