// MapManager: the map's creation (instance, survival across scene loads, the completed list
// from "Save_V2") and the money kept under "Currency".
#include "map/map_manager.h"

#include <climits>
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

void MapManager::SetStoredMoney(int stored) {
  if (stored >= UnbankedCoins) {
    TotalCurrency = stored - UnbankedCoins;
  } else {
    // A record older than the coins owed: what it stores is the money, nothing is owed.
    TotalCurrency = stored;
    UnbankedCoins = 0;
  }
}

void MapManager::Save() {
  // As in the save record: the coins still owed are the player's money too.
  platform::Store().SetInt(kCurrencyKey, StoredMoney());
}

void MapManager::LoadSave() {
  // A missing key (or one holding text) leaves the money as it is.
  platform::KeyValueStore& store = platform::Store();
  constexpr int kMissing = INT_MIN;
  const int stored = store.GetInt(kCurrencyKey, kMissing);
  // A second read with another default tells a stored lowest int from a missing key.
  if (stored == kMissing && store.GetInt(kCurrencyKey, 0) == 0) return;
  SetStoredMoney(stored);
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
