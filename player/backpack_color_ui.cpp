// The colour counter: number and tint when enabled, painted share every frame.
#include "player/backpack_color_ui.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game/game_manager.h"

bool BackpackColorUI::IsLight(const platform::Color& color) {
  // Rec. 709 weights on the stored values: enough to tell a pastel from a saturated colour.
  const float luminance = 0.2126f * color.r + 0.7152f * color.g + 0.0722f * color.b;
  return luminance > 0.62f;
}

void BackpackColorUI::OnEnable() {
  if (!ConnectedClass) return;
  if (ColorNumber) ColorNumber->text = std::to_string(ConnectedClass->id);
  if (Background) Background->color = ConnectedClass->Color;
  // The template's own ink is remembered once, so a copy re-enabled for another colour keeps it.
  if (!templateInkKnown_) {
    templateInkKnown_ = true;
    if (ColorNumber) numberInk_ = ColorNumber->color;
    if (ColorPercentageClock) ringInk_ = ColorPercentageClock->color;
  }
  const bool light = IsLight(ConnectedClass->Color);
  if (ColorNumber) ColorNumber->color = light ? InkOnLight : numberInk_;
  if (ColorPercentageClock) ColorPercentageClock->color = light ? InkOnLight : ringInk_;
}

void BackpackColorUI::Update() {
  if (!ConnectedClass) return;
  const float percentage = ConnectedClass->Percantage;
  if (ColorPercentageClock) {
    const float fill = ExtensionMethods::Remap(percentage, 0.0f, 100.0f, 0.0f, 1.0f);
    ColorPercentageClock->fillAmount = std::clamp(fill, 0.0f, 1.0f);
  }
  // Sign first, as on the printer: "%45".
  if (ColorPercentage)
    ColorPercentage->text = "%" + std::to_string(static_cast<long long>(std::floor(percentage)));
}
