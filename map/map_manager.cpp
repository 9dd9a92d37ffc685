// MapManager: the map's creation (instance, survival across scene loads, the completed list
// from "Save_V2") and the money kept under "Currency".
#include "map/map_manager.h"

#include <exception>

#include "game/game_manager.h"
#include "game/money.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/storage/json.h"
#include "platform/storage/storage.h"

platform::Ref<MapManager> MapManager::instance;

namespace {

// An instance whose destruction is already queued (end of this frame) no longer counts.
bool HeldByAnotherLiveMap(const MapManager& self) {
  MapManager* held = MapManager::instance.get();
  if (!held || held == &self) return false;
  for (MapManager* live : self.world().FindObjectsOfType<MapManager>(true))
    if (live == held) return true;
  return false;
}

}  // namespace

void MapManager::Awake() {
  if (HeldByAnotherLiveMap(*this)) {
    world().Destroy(gameObject());
    return;
  }
  instance = this;
  world().DontDestroyOnLoad(gameObject());
  ReadCompletedList();
  // Building the map from its description follows here.
}

void MapManager::OnDestroy() {
  if (instance == this) instance.Reset();
}

void MapManager::OweCoins(int count) {
  if (count > 0) UnbankedCoins = money::Add(UnbankedCoins, count);
}

void MapManager::BankCoins(int count) {
  if (count <= 0) return;
  TotalCurrency = money::Add(TotalCurrency, count);
  UnbankedCoins = UnbankedCoins > count ? UnbankedCoins - count : 0;
}

int MapManager::StoredMoney() const {
  return money::Add(TotalCurrency, UnbankedCoins);
}

void MapManager::SetStoredMoney(int money) {
  if (money >= UnbankedCoins) {
    TotalCurrency = money - UnbankedCoins;
  } else {
    // A record older than the coins owed: what it stores is the money, nothing is owed.
    TotalCurrency = money;
    UnbankedCoins = 0;
  }
}

void MapManager::Save() {
  platform::Store().SetInt(kCurrencyKey, TotalCurrency);
}

void MapManager::LoadSave() {
  // The current value is the default: a missing key (or one holding text) leaves it.
  TotalCurrency = platform::Store().GetInt(kCurrencyKey, TotalCurrency);
}

bool MapManager::ReadCompletedList() {
  platform::KeyValueStore& store = platform::Store();
  if (!store.HasKey(GameManager::kSaveKey)) return false;
  try {
    CompletedPixelArtIds =
        platform::FromJson<GameManager::Save>(store.GetString(GameManager::kSaveKey)).Levels;
    return true;
  } catch (const std::exception& error) {
    platform::LogError(std::string("Faulty save or old save: ") + error.what());
    return false;
  }
}
