// The remote upgrade texts ("Speed", "Stack Size", "Zoom Out") as the game manager's first frame
// reads them over the configured table; the input holds the three texts split by newlines.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/core/log.h"
#include "platform/storage/storage.h"
#include "platform/storage/stored_record.h"
#include "publisher/remote_config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::PrepareProcess();
  platform::LogCapture quiet;
  platform::Store().DeleteAll();
  RemoteConfig& config = RemoteConfig::GetInstance();
  config.ClearForTesting();
  const std::string input = fuzz::Text(data, size);
  std::size_t from = 0;
  for (const char* key : {"Speed", "Stack Size", "Zoom Out"}) {
    const std::size_t end = std::min(input.find('\n', from), input.size());
    config.SetForTesting(key,
                         input.substr(std::min(from, input.size()), end - std::min(from, end)));
    from = end + 1;
  }

  fuzz::LevelScene scene;
  scene.Start();  // first run: the record is written before the remote texts apply
  scene.gm->SaveGame();
  scene.gm->OnSpeedUpgrade();
  scene.gm->OnStackUpgrade();
  scene.gm->IsZoomUnlocked();
  for (GameManager::Upgrade& upgrade : scene.gm->upgrades) {
    (void)upgrade.Cost();
    (void)upgrade.LevelValue();
  }
  GameManager::Save saved;
  TESSERA_FUZZ_CHECK(platform::ReadRecord(platform::Store(), GameManager::kSaveKey, saved) ==
                         platform::RecordRead::kWhole,
                     "the record just saved does not read back whole");
  config.ClearForTesting();
  return 0;
}
