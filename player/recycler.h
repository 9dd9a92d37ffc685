// Recycler: the trash can where the player gets rid of carried paper. Standing still in it takes
// the top paper off the stack once per interval; the tenth single removal of a visit takes the
// rest of the stack at once. Owns the trash-can arrow of the HUD that points at it.
#pragma once

#include "platform/core/object.h"
#include "platform/core/routine.h"

class ColorDirection;
class PaperTile;
namespace platform {
class Collider;
}

class Recycler final : public platform::Behaviour {
 public:
  /// Single removals in a visit after which the rest of the backpack goes at once.
  static constexpr int kSingleRemovals = 10;
  /// Pitch taken off the removal sound per paper of a visit (the pitch is 1 - PitchCounter).
  static constexpr float kPitchStep = 0.001f;

  bool infield = false;  ///< the player is inside the trigger volume
  /// Seconds between two single removals; set by the scene.
  float collectTimer = 0.1f;
  float timer = 0.0f;  ///< toward the next removal; 0 after each one, kept across visits
  /// The floating interface; grows while the player is inside.
  platform::Ref<platform::GameObject> UI;
  int trashCounter = 0;  ///< single removals in this visit since the last emptying
  float PitchCounter = 0.0f;

  /// The trash-can arrow, made (inactive) on the first tick.
  ColorDirection* TrashArrow = nullptr;

  /// Creates the trash-can arrow under the HUD manager.
  void Start() override;
  /// One removal per interval while the player stands still inside with paper.
  void Update() override;
  /// One removal step: the top paper into the can; after the tenth, the rest of the stack.
  void Remover();
  /// The player (tag "Player") entering and leaving the volume.
  void OnTriggerEnter(platform::Collider& other) override;
  void OnTriggerExit(platform::Collider& other) override;

 private:
  /// Takes the top paper off the stack and flies it into the can; closes its group if emptied.
  void Discard(bool withSound);
};
