// The colour counter: number and tint when enabled, painted share every frame.
#include "player/backpack_color_ui.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game/game_manager.h"

void BackpackColorUI::OnEnable() {
  if (!ConnectedClass) return;
  if (ColorNumber) ColorNumber->text = std::to_string(ConnectedClass->id);
  if (Background) Background->color = ConnectedClass->Color;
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
