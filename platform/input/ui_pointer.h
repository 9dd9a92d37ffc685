// UIPointer: pointer routing for screen-space interfaces. Finds the topmost element under a
// screen point, takes presses that start on one away from the game, and presses buttons.
#pragma once

#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/object.h"

namespace platform {

class World;
class UIButton;

/// Elements are active objects with a RectTransform and an enabled UIImage (raycastTarget) or
/// UIText (raycastTarget) on them, under a screen-space Canvas, with no CanvasGroup above them
/// (up to the canvas) that stops blocking raycasts. The topmost is the one drawn last: canvases
/// by sortingOrder, the highest first and, at equal order, the later one first; inside a canvas
/// the later in hierarchy order (children after their parent, later siblings after earlier).
///
/// A press (the mouse's left button or a finger) that starts on an element is consumed: the
/// joystick never starts there. When the element or one of its ancestors has a UIButton, that
/// button shows `pressed` while the press is held over it and is pressed (Press()) when the
/// press is lifted over it. A button that is not interactable, or under a CanvasGroup that is
/// not, takes the press without being pressed.
class UIPointer {
 public:
  /// The topmost element under `point` (screen pixels from the bottom-left), or null.
  static GameObject* HitTest(const World& world, glm::vec2 point);
  /// The button an element belongs to: its own UIButton or the nearest ancestor's, or null.
  static UIButton* ButtonOf(GameObject& element);
  /// Whether the button would take a press now: active, enabled, interactable, and under no
  /// CanvasGroup that is not interactable.
  static bool Interactable(const UIButton& button);

  /// Routes the world's pointers from now on: sets Input::interfaceHitTest and runs Track after
  /// each frame's input latch (wrapping World::inputStage). The router lives as long as the
  /// world's stages hold it; the returned handle is for looking at it.
  static std::shared_ptr<UIPointer> Install(World& world);

  /// Follows this frame's presses: starts, moves over and off buttons, releases.
  void Track(World& world);
  /// Presses being followed.
  int activePresses() const { return static_cast<int>(presses_.size()); }

 private:
  struct Press {
    int touchId = -1;  // the finger, or -1 for the mouse
    Ref<UIButton> button;
  };
  void Begin(World& world, int touchId, glm::vec2 point);
  void Move(World& world, Press& press, glm::vec2 point);
  void End(World& world, Press& press, glm::vec2 point);

  std::vector<Press> presses_;
};

}  // namespace platform
