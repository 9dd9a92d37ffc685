// PanZoom: the map's camera rig. It looks straight down on the map (the x-z plane); its height
// is its zoom. The framing moves of the map target it; dragging and pinching come with the
// map's own input.
#pragma once

#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/render/render.h"

class PanZoom : public platform::Behaviour {
 public:
  float zoomOutMin = 1.0f;  ///< lowest rig height (closest zoom)
  float zoomOutMax = 8.0f;  ///< highest rig height (widest zoom)
  platform::Ref<platform::VirtualCamera> VirtualCamera;
  float ZoomAmount = 1.0f;  ///< the rig's height; starts at zoomOutMin
  /// A drag or zoom is under way: blocks cannot be played.
  bool moving = false;

  /// Sets the zoom limits; the zoom starts at its closest. (The scene sets them before the map
  /// is built, so the map's first framing is not undone when the rig starts.)
  void SetZoomLimits(float closest, float widest) {
    zoomOutMin = closest;
    zoomOutMax = widest;
    ZoomAmount = closest;
  }
};
