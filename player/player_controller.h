// PlayerController: the character, steered by the joystick. Moves and turns it each frame, and
// paints the cells it runs onto with the carried paper of their colour.
#pragma once

#include <glm/glm.hpp>

#include "platform/core/object.h"
#include "platform/core/routine.h"

class Backpack;
class PixelArt;
class Tile;
namespace platform {
class Animator;
class CharacterController;
class Collider;
class Joystick;
}  // namespace platform

class PlayerController : public platform::Behaviour {
 public:
  static platform::Ref<PlayerController> instance;
  /// The level's player: the game manager's when there is one, else the instance.
  static PlayerController* Current();
  /// The current player's backpack, or null.
  static ::Backpack* CurrentBackpack();
  /// Speed of the current player's capsule (exactly 0 while it stands still); 0 without one.
  static float CurrentSpeed();

  /// The capsule that moves the character; its velocity is exactly zero while it stands still.
  /// Taken from this object when the scene leaves it unset.
  platform::Ref<platform::CharacterController> CharacterController;
  /// Source of the steering direction; the scene's joystick is found when left unset.
  platform::Ref<platform::Joystick> Joystick;
  float speed = 0.0f;  ///< world units per second, from the speed upgrade
  /// Its object is the one turned toward the running direction; bool parameter "Run".
  platform::Ref<platform::Animator> Animator;
  platform::Ref<::Backpack> Backpack;
  bool InPrinterFilling = false;  ///< a printer is handing paper to the player

  /// Rotation blend rate of the figure toward the running direction, per second.
  static constexpr float kTurnRate = 7.0f;
  /// Capsule speeds up to this (world units per second) count as standing for the animation.
  static constexpr float kRunThreshold = 0.1f;

  void Awake() override;
  void OnDestroy() override;
  /// Movement: joystick to capsule, floor height, turn and run animation.
  void Update() override;
  /// Entering a cell of a picture's floor (the grid tagged "Tile") paints it if a paper of its
  /// colour is carried.
  void OnTriggerEnterCell(platform::Collider& grid, int column, int row) override;

  /// Lays the newest carried paper of the cell's colour on it and paints it; false (and nothing
  /// changes) when the cell is painted already or no paper of its colour is carried.
  bool PaintCell(PixelArt& art, Tile& tile);

 private:
  /// Coins for one painted cell: a small column above the cell's world position, the count
  /// read now (the triple-money powerup may have changed it during the flight). `owedCount`
  /// coins were owed when the cell was painted, so a save during the flight already counts
  /// them; a coin the pool cannot give is banked at once.
  void DropCoins(const glm::vec3& cellPosition, int owedCount);

  /// Coins owed for cells whose paper is still flying; banked if the flight never ends.
  int owedInFlight_ = 0;
};
