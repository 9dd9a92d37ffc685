// ColorComplete: the banner that announces a completed colour ("Color 3 Completed").
#pragma once

#include "level/pixel_art.h"
#include "platform/audio/audio.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/ui/ui.h"

class ColorComplete : public platform::Behaviour {
 public:
  /// The panel that grows, waits and shrinks; this component's object when unset.
  platform::Ref<platform::GameObject> Panel;
  platform::Ref<platform::UIText> ColorText;
  /// Optional accent of the banner (a ribbon, a badge) tinted with the colour as well.
  platform::Ref<platform::UIImage> Accent;
  /// Optional: the panel's image, given `LightCard` behind a saturated colour's text and
  /// `DarkCard` behind a pale one, so that the text in the colour reads either way.
  platform::Ref<platform::UIImage> Card;
  platform::Color LightCard{1.0f, 1.0f, 1.0f, 1.0f};
  platform::Color DarkCard{0.16f, 0.17f, 0.22f, 1.0f};
  /// Optional: the mark drawn on the accent, white on a saturated colour and `DarkCard`'s ink on
  /// a pale one, so that it never vanishes.
  platform::Ref<platform::UIImage> Tick;
  /// Optional: sounds once as the banner shows (a short chime), with a success haptic.
  platform::Ref<platform::AudioSource> CompleteSound;

  /// Shows the banner for the colour: scale 0 -> 1 over 0.5 s, 1 s later back to 0 over 0.5 s,
  /// then the panel is hidden. The chime and the haptic mark the moment.
  void Show(const PixelArt::ColorClass& colorClass);
  /// Takes the banner off at once (the end screen opens over it).
  void Hide();
};
