// Printer: one colour's station. Standing still in it fills the backpack with that colour's
// paper, one sheet per interval; it also shows and computes the colour's progress.
#pragma once

#include <string>

#include "level/pixel_art.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

class Printer final : public platform::Behaviour {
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
  /// Completion and lock markers, then printing while the player stands (or has stood) in the
  /// volume: at most one paper a frame, one per collectTimer seconds.
  void Update() override;
  /// The player (tag "Player") entering and leaving the volume.
  void OnTriggerEnter(platform::Collider& other) override;
  void OnTriggerExit(platform::Collider& other) override;

  /// One paper into the backpack: opens the colour's group if needed, sounds, and flies a new
  /// sheet from the printer into its stack slot. Runs its work at once, then ends a frame later.
  platform::Routine Print();

  /// Pitch added to the print sound per paper of a visit (the pitch is 1 + PitchCounter).
  static constexpr float kPitchStep = 0.01f;
};
