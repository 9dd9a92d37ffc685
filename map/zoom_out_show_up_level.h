// ZoomOutShowUpLevel: shows the level's zoom-out button once the player has completed as many
// pictures as the remote threshold asks, then stops ticking.
#pragma once

#include "platform/core/object.h"
#include "platform/core/routine.h"

class ZoomOutShowUpLevel : public platform::Behaviour {
 public:
  platform::Ref<platform::GameObject> ZoomOutButton;
  /// Completed pictures needed; read from the remote settings each time this is enabled.
  int ShowUpLevel = 0;

  void OnEnable() override;
  void Update() override;
};
