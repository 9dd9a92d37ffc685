// Printer: one colour's station. Standing still in it fills the backpack with that colour's
// paper. (Printing comes with the player; here: creation and the counter update.)
#pragma once

#include <string>

#include "level/pixel_art.h"
#include "platform/object.h"
#include "platform/render.h"
#include "platform/routine.h"
#include "platform/ui.h"

class Printer : public platform::Behaviour {
 public:
  PixelArt::ColorClass* ColorClass = nullptr;
  std::string PaperTile = "PaperTile";  ///< template name of the paper
  bool infield = false;
  float collectTimer = 0.02f;
  float timer = 0.0f;
  platform::Ref<platform::GameObject> PrinterMove;
  platform::Ref<platform::GameObject> Completed;
  platform::Ref<platform::MeshRenderer> PrinterColor;  ///< material 1 takes the colour
  platform::Ref<platform::TextLabel> Id;
  platform::Ref<platform::TextLabel> PercantageText;
  platform::Ref<platform::UIImage> Clockwise;
  platform::Ref<platform::GameObject> UI;
  float PitchCounter = 0.0f;
  platform::Ref<platform::GameObject> Unlocked;
  platform::Ref<platform::GameObject> Locked;
  bool Lock = false;
  bool Grabbing = false;
  platform::Ref<platform::GameObject> PrinterExit;

  /// Creation: colour on the body, number, tint, first counter update, remote interval.
  /// ColorClass must be set before the printer is activated.
  void Awake() override;
  /// Percantage from the colour's painted count, its "%N" text and the radial fill.
  void UpdateCounter();
};
