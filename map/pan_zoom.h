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
  float ZoomAmount = 0.0f;
  /// A drag or zoom is under way: blocks cannot be played.
  bool moving = false;

  void Start() override { ZoomAmount = zoomOutMin; }
};
