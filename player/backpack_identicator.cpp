// The backpack gauge: fill and colour from the carried papers, or the unlimited sign.
#include "player/backpack_identicator.h"

#include <algorithm>

#include "game/game_manager.h"
#include "player/backpack.h"
#include "player/player_controller.h"

namespace {
constexpr platform::Color kFullColor{1.0f, 0.0f, 0.0f, 1.0f};
}

void BackpackIdenticator::Show() {
  if (UI) UI->SetActive(true);
}

void BackpackIdenticator::Close() {
  if (UI) UI->SetActive(false);
}

void BackpackIdenticator::Start() {
  if (Fill) defcolor = Fill->color;
}

void BackpackIdenticator::Update() {
  GameManager* gm = GameManager::instance.get();
  if (!gm || !gm->PlayerController || !gm->PlayerController->Backpack) return;
  const Backpack& backpack = *gm->PlayerController->Backpack;
  const bool unlimited = backpack.BackpackCapacity >= kUnlimitedCapacity;
  if (Unlimited) Unlimited->SetActive(unlimited);
  if (Limited) Limited->SetActive(!unlimited);
  if (unlimited) {
    Show();  // every frame, whatever Close did
    return;
  }
  if (!Fill) return;
  const float papers = static_cast<float>(backpack.PaperTiles.size());
  const float capacity = static_cast<float>(backpack.BackpackCapacity);
  // A backpack that can hold nothing reads as full (printers add nothing to it).
  const float fill =
      capacity > 0.0f ? ExtensionMethods::Remap(papers, 0.0f, capacity, 0.0f, 1.0f) : 1.0f;
  Fill->fillAmount = std::clamp(fill, 0.0f, 1.0f);
  const bool full = Fill->fillAmount == 1.0f;
  Fill->color = full ? kFullColor : defcolor;
  if (Max) Max->SetActive(full);
}
