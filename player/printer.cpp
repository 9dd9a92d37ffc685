// Printer: its creation (colour, number, tint, first counter, print interval) and the counter
// that turns the colour's painted cells into a percentage.
#include "player/printer.h"

#include <cmath>
#include <string>

#include "platform/log.h"
#include "services/remote_settings.h"

void Printer::Awake() {
  if (!ColorClass) {
    platform::LogError("Printer: activated without a colour; it stays blank");
    return;
  }
  if (PrinterColor) PrinterColor->material(1).color = ColorClass->Color;
  if (Id) Id->text = std::to_string(ColorClass->id);
  if (Clockwise) Clockwise->color = ColorClass->Color;
  UpdateCounter();
  collectTimer = remote::Read(remote::kStackFillRatio);
}

void Printer::UpdateCounter() {
  if (!ColorClass) return;
  const size_t cells = ColorClass->Tiles.size();
  ColorClass->Percantage = cells == 0 ? 0.0f
                                      : static_cast<float>(ColorClass->paintedCount) /
                                            static_cast<float>(cells) * 100.0f;
  if (PercantageText)
    PercantageText->text =
        "%" + std::to_string(static_cast<long long>(std::floor(ColorClass->Percantage)));
  if (Clockwise) Clockwise->fillAmount = ColorClass->Percantage / 100.0f;
}
