// Small interface components of the level's layout: the joystick's drawn stick, a row that lays
// out its shown children, the knob of a two-position switch, the fade-in of a screen and a
// notice that hides itself.
#pragma once

#include <vector>

#include "platform/core/object.h"
#include "platform/input/joystick.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_rect.h"

namespace app {

/// Draws the floating joystick: a base ring under the press and a knob under the thumb, shown
/// only while a thumb holds the stick. Screen-space canvas: world units are screen pixels. A
/// scripted thumb (Joystick::Steer) has no press point: it is drawn low in the screen's middle.
class JoystickVisual : public platform::Component {
 public:
  platform::Ref<platform::Joystick> stick;
  platform::Ref<platform::GameObject> base;
  platform::Ref<platform::GameObject> knob;

  void LateUpdate() override;
};

/// Lays out the shown children of its object side by side (or, `vertical`, one under another),
/// centred on its pivot, each `cellWidth` apart; hidden children take no room. Runs after the
/// frame's ticks, so children shown or hidden this frame are placed before they are drawn.
class UIRowLayout : public platform::Component {
 public:
  float cellWidth = 120.0f;  ///< reference pixels from one child's centre to the next
  bool vertical = false;
  /// From the start of its own rectangle (the top of a column, the left of a row) instead of
  /// centred.
  bool fromStart = false;

  void LateUpdate() override;
  /// Places the children now.
  void Arrange();
};

/// Slides the knob of a two-position switch to its slider's value: the left end at 0, the
/// right end at 1, `travel` reference pixels either side of the track's centre.
class SwitchKnob : public platform::Component {
 public:
  platform::Ref<platform::UISlider> slider;
  platform::Ref<platform::RectTransform> knob;
  float travel = 30.0f;

  void LateUpdate() override;
};

/// Keeps screens that cover the others (a banner, a dialog) the last children of their
/// canvas, in the listed order, so they draw on top of elements other code adds to the canvas
/// later (the recyclers' arrows, for one).
class KeepOnTop : public platform::Component {
 public:
  std::vector<platform::Ref<platform::GameObject>> screens;

  void LateUpdate() override;
};

/// Fades a screen in each time it is shown: its CanvasGroup from transparent to opaque over
/// `seconds`, and its `pop` rectangle (a card) growing from `popFrom` of its size to full.
class FadeIn : public platform::Component {
 public:
  platform::Ref<platform::CanvasGroup> group;
  platform::Ref<platform::GameObject> pop;
  float seconds = 0.25f;
  float popFrom = 0.9f;
  /// Reference pixels below its place the `pop` card starts, sliding up into it (0: no slide).
  float slideFrom = 0.0f;

  void OnEnable() override;

 private:
  bool restKnown_ = false;
  glm::vec2 rest_{0.0f};
};

/// Shows its object for `seconds` of real time (the game clock may stand still), then switches
/// it off: a notice said once.
class HideAfter : public platform::Component {
 public:
  float seconds = 6.0f;

  void OnEnable() override { shown_ = 0.0f; }
  void Update() override;

 private:
  float shown_ = 0.0f;
};

/// Pops its `items` in one after another each time it is shown: each grows from nothing with a
/// little overshoot, `stagger` seconds after the one before.
class PopInTurn : public platform::Component {
 public:
  std::vector<platform::Ref<platform::GameObject>> items;
  float delay = 0.25f;    ///< before the first, seconds
  float stagger = 0.18f;  ///< between two, seconds
  float seconds = 0.35f;  ///< each one's pop

  void OnEnable() override;
};

/// Counts the number shown in `text` up from 0 each time it is shown, over `seconds` (eased), to
/// the value the text holds when it starts; the text ends on exactly that value.
class CountUp : public platform::Component {
 public:
  platform::Ref<platform::UIText> text;
  float delay = 0.3f;
  float seconds = 0.8f;

  void OnEnable() override;
  void Update() override;

 private:
  long long target_ = 0;
  float elapsed_ = 0.0f;
  bool running_ = false;
};

/// Each time its screen opens, the level's character shrinks away (the finished picture is
/// seen whole, nobody standing on it).
class StepAside : public platform::Component {
 public:
  float seconds = 0.3f;

  void OnEnable() override;
};

/// The first picture's "hold and drag" hint: a hand drawing a stick to and fro low on the screen
/// while the player may move, until the stick first turns (then it is gone for the level). Not
/// shown once a picture is completed.
class DragHint : public platform::Component {
 public:
  platform::Ref<platform::Joystick> stick;  ///< the level's stick: its first turn ends the hint
  platform::Ref<platform::GameObject> hand;  ///< swings along the drag, with its ring
  platform::Ref<platform::GameObject> shown;  ///< what shows (the hand, ring and text)
  float periodSeconds = 1.6f;  ///< one swing there and back
  float sway = 110.0f;         ///< reference pixels each side

  void Start() override;
  void Update() override;

 private:
  bool Wanted() const;
  float time_ = 0.0f;
  glm::vec3 rest_{0.0f};
  bool done_ = false;
};

}  // namespace app
