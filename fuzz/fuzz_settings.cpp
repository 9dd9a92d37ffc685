// "Settings" as the settings object reads it when it starts, then a switch flipped and stored:
// the stored record must read back whole with the new value.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "platform/audio/haptics.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/storage/storage.h"
#include "platform/storage/stored_record.h"
#include "stations/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::PrepareProcess();
  platform::LogCapture quiet;
  platform::KeyValueStore& store = platform::Store();
  store.DeleteAll();
  store.SetString(Settings::kKey, fuzz::Text(data, size));

  platform::World world;
  Settings& settings = world.CreateObject("Settings").AddComponent<Settings>();
  world.RunFrame(platform::Time::kFixedStep);  // Start reads the record
  const bool sound = settings.settings.sound;
  settings.ChangeSound();
  Settings::Setting stored;
  TESSERA_FUZZ_CHECK(
      platform::ReadRecord(store, Settings::kKey, stored) == platform::RecordRead::kWhole,
      "the stored settings do not read back whole");
  TESSERA_FUZZ_CHECK(stored.sound == !sound, "the flipped switch was not stored");
  platform::Haptics::ResetForTesting();
  return 0;
}
