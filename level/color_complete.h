// ColorComplete: the banner that announces a completed colour ("Color 3 Completed").
#pragma once

#include "level/pixel_art.h"
#include "platform/object.h"
#include "platform/routine.h"
#include "platform/ui.h"

class ColorComplete : public platform::Behaviour {
 public:
  /// The panel that grows, waits and shrinks; this component's object when unset.
  platform::Ref<platform::GameObject> Panel;
  platform::Ref<platform::UIText> ColorText;
  /// Optional accent of the banner (a ribbon, a badge) tinted with the colour as well.
  platform::Ref<platform::UIImage> Accent;

  /// Shows the banner for the colour: scale 0 -> 1 over 0.5 s, 1 s later back to 0 over 0.5 s,
  /// then the panel is hidden.
  void Show(const PixelArt::ColorClass& colorClass);
};
