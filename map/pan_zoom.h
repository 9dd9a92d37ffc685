// PanZoom: the map's camera rig. It looks straight down on the map (the x-z plane); its height
// is its zoom. One finger (or the mouse) drags the map, keeping the ground point first touched
// under the finger; two fingers, the wheel, or ctrl + mouse drag zoom. The framing moves of the
// map target it too.
#pragma once

#include <glm/glm.hpp>

#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/render/render.h"

class PanZoom : public platform::Behaviour {
 public:
  float zoomOutMin = 1.0f;  ///< lowest rig height (closest zoom)
  float zoomOutMax = 8.0f;  ///< highest rig height (widest zoom)
  platform::Ref<platform::VirtualCamera> VirtualCamera;
  float ZoomAmount = 1.0f;  ///< the rig's height; starts at zoomOutMin
  /// A drag or a pinch is under way: blocks cannot be played.
  bool moving = false;
  /// How far a press may wander, in reference pixels of the 720-wide portrait layout, before it
  /// is a drag and no longer a tap.
  float tapSlop = 12.0f;

  /// Sets the zoom limits; the zoom starts at its closest. (The scene sets them before the map
  /// is built, so the map's first framing is not undone when the rig starts.)
  void SetZoomLimits(float closest, float widest) {
    zoomOutMin = closest;
    zoomOutMax = widest;
    ZoomAmount = closest;
  }

  void Update() override;

  /// Where the ray from the main camera through the primary pointer meets the plane y = `z`
  /// (world space); `fallback` when it does not (a ray parallel to the plane or pointing away).
  glm::vec3 GetWorldPosition(float z, const glm::vec3& fallback = glm::vec3(0.0f)) const;
  /// Lowers the rig by `increment` (clamped to the limits) and marks a move under way.
  void zoom(float increment);

 private:
  /// Drags the rig so that `touchStart` (in the map's space) lies under the pointer again,
  /// kept inside the map's canvases.
  void Drag();
  /// Starts (or restarts, after a pinch) a drag at the pointer.
  void Anchor();
  /// The box the rig's ground point keeps to, in the map's own space: every canvas's bounds.
  bool MapBox(glm::vec3& lo, glm::vec3& hi) const;

  glm::vec3 touchStart{0.0f};  ///< map space
  glm::vec2 pressPoint_{0.0f};  // screen pixels where the press (or the re-anchor) began
  glm::vec2 lastPointer_{0.0f};
  bool anchored_ = false;
  bool pinching_ = false;
};
