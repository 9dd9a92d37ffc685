// Coin: a pooled coin that falls where it is dropped, waits until the character has passed it
// (or movement stops), flies into the character and banks one unit of money.
#pragma once

#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/motion/tween.h"

namespace platform {
class Rigidbody;
}

class Coin : public platform::Behaviour {
 public:
  /// The coin's body: falls and bounces on the floor; kinematic while it flies.
  platform::Ref<platform::Rigidbody> Rigidbody;
  /// The coin's look; back at the coin's origin each time the coin is enabled.
  platform::Ref<platform::GameObject> CoinMesh;

  /// Seconds the pick-up flight takes.
  static constexpr float kFlightSeconds = 0.5f;
  /// How far (world units, along +z) the character must have gone past the coin.
  static constexpr float kPassDistance = 0.2f;

  /// Taken from the pool and activated by the dropper: start falling.
  void OnEnable() override;
  /// Switched off (back to the pool) before it was banked while carrying an owed coin: the
  /// coin is the player's all the same, so it is banked without its flight or sound. A coin
  /// that only goes dark with a hidden parent is still in play and keeps its debt. A pick-up
  /// cut short in its pause starts again once the coin is back; a flight under way still banks.
  void OnDisable() override;
  /// Destroyed before it was banked (its level went away): banked as in OnDisable.
  void OnDestroy() override;
  /// Starts the pick-up once the character has passed or movement is off: a random pause,
  /// then the flight. Counted here rather than in a routine: a level drops coins by the
  /// hundred, and a routine each would allocate whenever more fly at once than ever before.
  void Update() override;

  /// The pick-up flight has started and the coin is not banked yet.
  bool isCollected() const { return collected; }

  /// Set by the dropper: this coin carries one of the coins owed for a painted cell
  /// (MapManager::UnbankedCoins) until it is banked.
  bool owed = false;

 private:
  /// The flight into the character (after the pause), then Bank.
  void Fly();
  /// Back to the scene root and the pool; one unit of money and the coin sound.
  void Bank();
  /// An owed coin leaves play unbanked: its unit of money is banked without a sound.
  void SettleOwed();

  bool collected = false;
  bool flying_ = false;     ///< the flight into the character has started
  float pauseLeft_ = 0.0f;  ///< seconds of the pause before the flight, once collected
  platform::Tween flight_;  ///< the flight's tween: it calls back this component
};
