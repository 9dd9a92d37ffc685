// MapManager: the map's creation (instance, survival across scene loads, the completed list and
// the money from "Save_V2", then the build) and the money kept under "Currency".
#include "map/map_manager.h"

#include "game/game_manager.h"
#include "game/money.h"
#include "level/art_database.h"
#include "map/map_description.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/storage/json.h"
#include "platform/storage/storage.h"
#include "platform/storage/stored_record.h"
#include "services/remote_settings.h"

platform::Ref<MapManager> MapManager::instance;

namespace {

// The part of "Save_V2" the map reads besides the completed list: the money, when it is created.
struct MapSavedMoney {
  int Money = 0;
  TESSERA_JSON_RECORD(MapSavedMoney, Money)
};

}  // namespace

void MapManager::Awake() {
  if (platform::HeldByAnotherLive(*this, instance)) {
    world().Destroy(gameObject());
    return;
  }
  instance = this;
  world().DontDestroyOnLoad(gameObject());
  ReadCompletedList();
  // A returning player sees their coins on the map before any level has loaded the record.
  ReadStoredMoney();
  if (BuildMap) LoadCanvases();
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
  platform::WriteStoredInt(platform::Store(), kCurrencyKey, StoredMoney());
}

void MapManager::LoadSave() {
  // The current value is the default: a missing key (or one holding text) leaves it.
  SetStoredMoney(platform::ReadStoredInt(platform::Store(), kCurrencyKey, StoredMoney()));
}

std::optional<MapManager::CanvasCluster> MapManager::ChooseDescription() const {
  if (!ArtDatabase::instance) {
    platform::LogError("MapManager: no picture database to build the map from");
    return std::nullopt;
  }
  return ChooseMapDescription(remote::Read(remote::kRemoteCanvas), *ArtDatabase::instance,
                              StartLevel ? StartLevel->ArtId : std::string());
}

bool MapManager::ReadCompletedList() {
  // A list of the wrong type leaves the list as it was; elements that are not ids are left out.
  SavedLevels saved;
  saved.Levels = CompletedPixelArtIds;
  const platform::RecordRead read = platform::ReadRecord(platform::Store(), GameManager::kSaveKey,
                                                         saved, "Faulty save or old save");
  if (read == platform::RecordRead::kMissing || read == platform::RecordRead::kUnreadable)
    return false;
  CompletedPixelArtIds = std::move(saved.Levels);
  return read == platform::RecordRead::kWhole;
}

void MapManager::ReadStoredMoney() {
  platform::KeyValueStore& store = platform::Store();
  if (!store.HasKey(GameManager::kSaveKey)) return;
  // Quietly: a record that cannot be read was logged (and noted) by the list's read just now;
  // money that cannot be read stays as it is.
  MapSavedMoney saved;
  saved.Money = StoredMoney();
  try {
    platform::FromJsonLenient(store.GetString(GameManager::kSaveKey), saved);
  } catch (const platform::JsonError&) {
    return;
  }
  SetStoredMoney(saved.Money);
}
