// MapManager: the map's creation (instance, survival across scene loads, the completed list
// from "Save_V2") and the money kept under "Currency".
#include "map/map_manager.h"

#include "game/game_manager.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/storage/json.h"
#include "platform/storage/storage.h"
#include "platform/storage/stored_record.h"

platform::Ref<MapManager> MapManager::instance;

namespace {

// The part of "Save_V2" the map reads: the completed list alone.
struct MapSavedLevels {
  std::vector<std::string> Levels;
  TESSERA_JSON_RECORD(MapSavedLevels, Levels)
};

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

void MapManager::Save() {
  platform::WriteStoredInt(platform::Store(), kCurrencyKey, TotalCurrency);
}

void MapManager::LoadSave() {
  // The current value is the default: a missing key (or one holding text) leaves it.
  TotalCurrency = platform::ReadStoredInt(platform::Store(), kCurrencyKey, TotalCurrency);
}

bool MapManager::ReadCompletedList() {
  // A list of the wrong type leaves the list as it was; elements that are not ids are left out.
  MapSavedLevels saved;
  saved.Levels = CompletedPixelArtIds;
  const platform::RecordRead read = platform::ReadRecord(platform::Store(), GameManager::kSaveKey,
                                                         saved, "Faulty save or old save");
  if (read == platform::RecordRead::kMissing || read == platform::RecordRead::kUnreadable)
    return false;
  CompletedPixelArtIds = std::move(saved.Levels);
  return read == platform::RecordRead::kWhole;
}
