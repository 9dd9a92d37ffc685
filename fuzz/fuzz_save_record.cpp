// "Save_V2" as the game loads it: the map reads the completed list when it is created, the game
// manager's first frame reads money and upgrade levels, and the save that follows must write a
// record that reads back whole, keeping the ids that were read.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "platform/core/log.h"
#include "platform/storage/storage.h"
#include "platform/storage/stored_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::PrepareProcess();
  platform::LogCapture quiet;
  platform::KeyValueStore& store = platform::Store();
  store.DeleteAll();
  store.SetString(GameManager::kSaveKey, fuzz::Text(data, size));

  fuzz::LevelScene scene;
  scene.Start();
  const std::vector<std::string> read = scene.map->CompletedPixelArtIds;
  scene.gm->SaveGame();

  GameManager::Save saved;
  TESSERA_FUZZ_CHECK(
      platform::ReadRecord(store, GameManager::kSaveKey, saved) == platform::RecordRead::kWhole,
      "the record just saved does not read back whole");
  TESSERA_FUZZ_CHECK(saved.Levels.size() == read.size(), "the save lost completed pictures");
  TESSERA_FUZZ_CHECK(saved.Money == scene.map->TotalCurrency, "the save lost money");
  return 0;
}
