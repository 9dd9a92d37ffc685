// ColorComplete: grows the banner in, holds it for a second and shrinks it away.
#include "level/color_complete.h"

#include <string>

#include "platform/audio/haptics.h"
#include "platform/core/world.h"
#include "platform/motion/tween.h"

namespace {

// Pale colours (relative luminance, Rec. 709 weights) do not read on a white card.
bool IsPale(const platform::Color& color) {
  return 0.2126f * color.r + 0.7152f * color.g + 0.0722f * color.b > 0.62f;
}

}  // namespace

void ColorComplete::Show(const PixelArt::ColorClass& colorClass) {
  platform::GameObject& panel = Panel ? *Panel : gameObject();
  // A banner still on screen restarts for the newer colour.
  world().Get<platform::TweenManager>().Kill(panel.transform());
  panel.transform().SetLocalScale(glm::vec3(0.0f));
  if (platform::UIText* text = ColorText.get()) {
    text->text = "Color " + std::to_string(colorClass.id) + " Completed";
    text->color = colorClass.Color;
  }
  if (Accent) Accent->color = colorClass.Color;
  if (Tick) Tick->color = IsPale(colorClass.Color) ? DarkCard : platform::kWhite;
  if (Card) Card->color = IsPale(colorClass.Color) ? DarkCard : LightCard;
  panel.SetActive(true);
  if (CompleteSound) CompleteSound->Play();
  platform::Haptics::PlayPreset(platform::HapticPreset::Success);

  platform::Ref<platform::GameObject> ref(panel);
  platform::DoScale(panel.transform(), 1.0f, 0.5f).SetDecorative().OnComplete([ref] {
    if (!ref) return;
    platform::DoScale(ref->transform(), 0.0f, 0.5f)
        .SetDelay(1.0f)
        .SetDecorative()
        .OnComplete([ref] {
          if (ref) ref->SetActive(false);
        });
  });
}

void ColorComplete::Hide() {
  platform::GameObject& panel = Panel ? *Panel : gameObject();
  world().Get<platform::TweenManager>().Kill(panel.transform());
  panel.SetActive(false);
}
