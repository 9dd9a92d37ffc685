// Joystick: the floating on-screen stick. It appears under the thumb where a press starts in
// the free screen area, follows the drag within its range, and reports a direction.
#pragma once

#include <glm/glm.hpp>

#include "platform/core/object.h"

namespace platform {

class Input;

/// Reads the World's Input. A press that starts while the stick is idle and that the interface
/// did not take (not consumed) places the stick's centre under it; the stick then follows that
/// finger (or the mouse) until it lifts. While no thumb holds it, the keyboard arrows and WASD
/// steer it. Steer() holds a scripted thumb that takes precedence over both.
class Joystick : public Component {
 public:
  /// Distance from the centre at which the handle stops, in reference pixels of the 720-wide
  /// portrait layout; scaled to the screen's width (RangePixels).
  float handleRange = 100.0f;
  /// Deflections shorter than this fraction of the range read as zero. Usual values 0 to 0.2.
  float deadZone = 0.1f;
  /// Whether the keyboard steers while no thumb holds the stick.
  bool keyboard = true;

  /// x to the right, y up, each in [-1, 1] with length at most 1; zero inside the dead zone.
  glm::vec2 Direction() const;
  float Horizontal() const { return Direction().x; }
  float Vertical() const { return Direction().y; }

  /// A thumb (finger, mouse or Steer) holds the stick: it is shown.
  bool IsHeld() const;
  /// Screen pixels from the bottom-left: the stick's centre where the press started, and the
  /// handle, which follows the thumb but stays within the range.
  glm::vec2 Origin() const;
  glm::vec2 HandlePosition() const;
  float RangePixels() const;

  /// Holds a thumb at this deflection (range units: length 1 is the edge of the range) until
  /// Release; the dead zone and the range clamp apply as to a real thumb. For bots and tests.
  void Steer(glm::vec2 deflection);
  /// Lifts the scripted thumb.
  void Release();
  bool IsSteered() const { return steered_; }

  void Update() override;
  void OnDisable() override;

 private:
  // Follows the thumb for this frame; runs once per frame, from Update or from the first
  // reading, whichever comes first, so readers see this frame's stick in any order.
  void Refresh() const;
  void FollowThumb(const Input& input) const;
  void TakeNewPress(const Input& input) const;
  glm::vec2 Shape(glm::vec2 deflection) const;

  bool steered_ = false;
  glm::vec2 steer_{0.0f};

  mutable int refreshedFrame_ = -1;
  mutable bool held_ = false;
  mutable int touchId_ = -1;  // the finger holding the stick, or -1 for the mouse
  mutable glm::vec2 origin_{0.0f};
  mutable glm::vec2 thumb_{0.0f};
  mutable glm::vec2 keys_{0.0f};
};

}  // namespace platform
