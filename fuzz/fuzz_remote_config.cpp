// remote_config.json as the publisher stand-in loads it at start, then every remote setting the
// game reads, through the typed lookups.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "platform/core/log.h"
#include "platform/storage/storage.h"
#include "publisher/remote_config.h"
#include "services/remote_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::PrepareProcess();
  platform::LogCapture quiet;
  // Written before Reload so that this input is what gets loaded. A failed write stops the run, or
  // an earlier input's file could be read instead.
  TESSERA_FUZZ_CHECK(
      platform::files::WriteAllText(RemoteConfig::FilePath(), fuzz::Text(data, size)),
      "cannot write remote_config.json");
  RemoteConfig& config = RemoteConfig::GetInstance();
  config.Reload();
  // Each key goes through all four lookups, whatever type the game expects of it. The results are
  // dropped: the loop looks for crashes, not for particular values.
  for (const char* key :
       {"Speed", "Stack Size", "Zoom Out", "RemoteCanvas", "StackFillRatio", "NoThanksTimer",
        "ZoomOutButtonShowLevel", "DelayBetweenPopups", "PowerupsOnGroundActivated",
        "PopHapticTime", "AdTimeout", "IsBannerEnabledANDROID", "BannerShowLevel", "a", ""}) {
    (void)config.Get(key, "");
    (void)config.GetInt(key, 1);
    (void)config.GetBool(key, true);
    (void)config.GetFloat(key, 0.5f);
  }
  (void)remote::ReadUpgradeOverride("Speed");
  return 0;
}
