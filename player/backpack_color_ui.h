// BackpackColorUI: the heads-up counter of one carried colour: its number and how much of it
// is painted. Created (inactive) by the backpack with ConnectedClass set, then activated.
#pragma once

#include "level/pixel_art.h"
#include "platform/object.h"
#include "platform/routine.h"
#include "platform/ui.h"

class BackpackColorUI : public platform::Behaviour {
 public:
  PixelArt::ColorClass* ConnectedClass = nullptr;  ///< must be set before the counter is enabled
  platform::Ref<platform::UIText> ColorNumber;
  platform::Ref<platform::UIText> ColorPercentage;
  platform::Ref<platform::UIImage> ColorPercentageClock;  ///< radial fill, 0..1
  platform::Ref<platform::UIImage> Background;

  /// Shows the colour's number and tints the background with the colour.
  void OnEnable() override;
  /// Fill and "%N" label from the colour's Percantage.
  void Update() override;
};
