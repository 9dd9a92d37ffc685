// BackpackColorUI: the heads-up counter of one carried colour: its number and how much of it
// is painted. Created (inactive) by the backpack with ConnectedClass set, then activated.
#pragma once

#include "level/pixel_art.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/ui/ui.h"

class BackpackColorUI : public platform::Behaviour {
 public:
  PixelArt::ColorClass* ConnectedClass = nullptr;  ///< must be set before the counter is enabled
  platform::Ref<platform::UIText> ColorNumber;
  platform::Ref<platform::UIText> ColorPercentage;
  platform::Ref<platform::UIImage> ColorPercentageClock;  ///< radial fill, 0..1
  platform::Ref<platform::UIImage> Background;

  /// Ink of the number and the ring over a light colour (a pale pink, a yellow), where the
  /// template's white would not read.
  platform::Color InkOnLight{0.16f, 0.17f, 0.22f, 1.0f};

  /// Shows the colour's number and tints the background with the colour; over a light colour
  /// the number and the ring take InkOnLight.
  void OnEnable() override;
  /// Whether a colour is light enough that white on it does not read (relative luminance).
  static bool IsLight(const platform::Color& color);
  /// Fill and "%N" label from the colour's Percantage.
  void Update() override;

 private:
  bool templateInkKnown_ = false;
  platform::Color numberInk_{1.0f};
  platform::Color ringInk_{1.0f};
};
