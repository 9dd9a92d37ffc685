// UIPointer: pointer routing to the interface. Finds the topmost element under a screen point,
// takes presses that start on screen-space ones away from the game, and presses buttons, on
// world-space canvases too.
#pragma once

#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/object.h"

namespace platform {

class Camera;
class World;
class UIButton;

/// Elements are active objects with a RectTransform and an enabled UIImage (raycastTarget) or
/// UIText (raycastTarget) on them, under a Canvas, with no CanvasGroup above them (up to the
/// canvas) that stops blocking raycasts. A nested canvas takes the mode of the outermost one.
///
/// Screen-space elements: the topmost is the one drawn last: canvases by sortingOrder, the
/// highest first and, at equal order, the later one first; inside a canvas the later in
/// hierarchy order (children after their parent, later siblings after earlier). They lie over
/// the world, so they take a press before any world-space element.
///
/// World-space elements are hit by the main camera's pointer ray (Camera::Main, the camera that
/// draws them) meeting their rectangle: the nearest along the ray first and, at equal distance
/// (elements lying in one plane), the same order as on screen. Without a main camera there are
/// none to hit.
///
/// A press (the mouse's left button or a finger) that starts on a screen-space element is
/// consumed: the joystick and the map never take it. When the element or one of its ancestors
/// has a UIButton, that button shows `pressed` while the press is held over it and is pressed
/// (Press()) when the press is lifted over it. A button that is not interactable, or under a
/// CanvasGroup that is not, takes the press without being pressed.
///
/// A press that starts on a world-space element is left unconsumed, so the map still drags with
/// it. Its button shows `pressed` while the press is held over it and is pressed when it is
/// lifted over it, as a tap: once the pointer has strayed more than TapDistance from where it
/// went down, the press is a drag and the button lets it go for good.
class UIPointer {
 public:
  /// The topmost screen-space element under `point` (screen pixels from the bottom-left), or
  /// null.
  static GameObject* HitTest(const World& world, glm::vec2 point);
  /// The world-space element that `camera`'s pointer ray through `point` meets first, or null
  /// (always null without a camera).
  static GameObject* HitTestWorld(const World& world, const Camera* camera, glm::vec2 point);
  /// The element a press at `point` lands on: screen-space first, then world-space through the
  /// world's main camera; null when none. `onWorld` tells which of the two it is.
  static GameObject* HitTestAll(World& world, glm::vec2 point, bool* onWorld = nullptr);
  /// The button an element belongs to: its own UIButton or the nearest ancestor's, or null.
  static UIButton* ButtonOf(GameObject& element);
  /// Whether the button would take a press now: active, enabled, interactable, and under no
  /// CanvasGroup that is not interactable.
  static bool Interactable(const UIButton& button);

  /// How far, in screen pixels, a press on a world-space button may stray and still be a tap:
  /// kTapDistance reference pixels of the 720-wide portrait layout, scaled to the screen's width.
  static float TapDistance(glm::vec2 screenSize);
  static constexpr float kTapDistance = 10.0f;

  /// Routes the world's pointers from now on: sets Input::interfaceHitTest and runs Track after
  /// each frame's input latch (wrapping World::inputStage). The router lives as long as the
  /// world's stages hold it; the returned handle is for looking at it.
  static std::shared_ptr<UIPointer> Install(World& world);

  /// Follows this frame's presses: starts, moves over and off buttons, releases, and drags that
  /// let a world-space button go.
  void Track(World& world);
  /// Presses on buttons being followed (screen and world).
  int activePresses() const { return static_cast<int>(presses_.size()); }
  /// Of those, the ones on world-space buttons: taps that have not turned into a drag yet.
  int worldPresses() const;

 private:
  struct Press {
    int touchId = -1;  // the finger, or -1 for the mouse
    Ref<UIButton> button;
    bool world = false;     // on a world-space button: unconsumed, a tap until it strays
    glm::vec2 start{0.0f};  // where it went down, screen pixels
  };
  void Begin(World& world, int touchId, glm::vec2 point, bool onWorld);
  // A world press that has gone further than the tap distance from where it started.
  static bool Strayed(World& world, const Press& press, glm::vec2 point);
  static bool Over(World& world, const Press& press, glm::vec2 point);
  // False when a world press has strayed beyond the tap distance and was let go.
  bool Move(World& world, Press& press, glm::vec2 point);
  void End(World& world, Press& press, glm::vec2 point);

  std::vector<Press> presses_;
};

}  // namespace platform
