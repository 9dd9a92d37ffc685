// The coin's fall, its wait for the character, its flight along a raised path and its banking.
#include "player/coin.h"

#include <vector>

#include <glm/glm.hpp>

#include "game/game_manager.h"
#include "game/money.h"
#include "map/map_manager.h"
#include "platform/core/random.h"
#include "platform/motion/tween.h"
#include "platform/physics/physics.h"
#include "player/player_controller.h"
#include "stations/audio_manager.h"

namespace {

constexpr float kMaxPauseSeconds = 0.1f;
constexpr float kPauseSlackSeconds = 1e-5f;  ///< as a routine's wait: float sums fall short
constexpr float kFlightHeight = 3.0f;  ///< the path's middle point, above the floor
/// The path's end, in the character's space: just above its origin.
constexpr glm::vec3 kFlightEnd{0.0f, 0.5f, 0.0f};
constexpr int kCoinPathResolution = 10;

}  // namespace

void Coin::OnEnable() {
  if (CoinMesh) CoinMesh->transform().SetLocalPosition(glm::vec3(0.0f));
  if (Rigidbody) Rigidbody->isKinematic = false;
}

void Coin::OnDisable() {
  if (collected && !flying_) collected = false;
  if (owed && !gameObject().activeSelf()) SettleOwed();
}

void Coin::OnDestroy() {
  flight_.Kill();  // its end must not call back a component that is gone
  if (owed) SettleOwed();
}

void Coin::SettleOwed() {
  owed = false;
  if (MapManager::instance) MapManager::instance->BankCoins(1);
}

void Coin::Update() {
  if (flying_) return;
  if (collected) {
    // The pause before the flight, counted as a routine's wait is: from the next frame on.
    pauseLeft_ -= world().time().deltaTime;
    if (pauseLeft_ <= kPauseSlackSeconds) Fly();
    return;
  }
  PlayerController* player = PlayerController::instance.get();
  GameManager* gm = GameManager::instance.get();
  if (!player || !gm) return;
  const float characterZ = player->transform().position().z;
  if (transform().position().z < characterZ - kPassDistance || !gm->CanMove) {
    collected = true;
    pauseLeft_ = platform::random::Range(0.0f, kMaxPauseSeconds);
  }
}

void Coin::Fly() {
  PlayerController* player = PlayerController::instance.get();
  if (!player) {  // the level is going away: stay put, the next character may collect
    collected = false;
    return;
  }
  transform().SetParent(&player->transform());
  const glm::vec3 p0 = transform().localPosition();
  const glm::vec3 p1{p0.x * 0.5f, kFlightHeight, p0.z * 0.5f};
  if (Rigidbody) Rigidbody->isKinematic = true;
  flying_ = true;
  // The tween's target is this coin's object, and OnDestroy kills it: `this` outlives it, and
  // the callback fits in std::function without a heap block.
  flight_ =
      platform::DoLocalPath(transform(), {p0, p1, kFlightEnd}, kFlightSeconds, kCoinPathResolution)
          .OnComplete([this] { Bank(); });
}

void Coin::Bank() {
  // Settled before switching off, so OnDisable does not bank it a second time.
  const bool wasOwed = owed;
  owed = false;
  transform().SetParent(nullptr);
  flying_ = false;
  collected = false;
  gameObject().SetActive(false);
  if (AudioManager::instance) AudioManager::instance->CollectCoinSound();
  if (MapManager* map = MapManager::instance.get()) {
    if (wasOwed)
      map->BankCoins(1);
    else
      map->TotalCurrency = money::Add(map->TotalCurrency, 1);
  }
  GameManager* gm = GameManager::instance.get();
  if (gm && gm->CurrentLevel)
    gm->CurrentLevel->TotalEarningInLevel = money::Add(gm->CurrentLevel->TotalEarningInLevel, 1);
}
