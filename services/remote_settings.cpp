// Remote-setting lookups: the typed keys of remote_settings.h read through RemoteConfig.
#include "services/remote_settings.h"

#include "publisher/remote_config.h"

namespace remote {

// The result refers to a namespace-scope constant, so a caller may keep the reference. The match
// is exact and case-sensitive: "ios" or an empty string selects the Android setting.
const BoolSetting& BannerEnabledSetting(std::string_view phonePlatform) {
  return phonePlatform == "iOS" ? kIsBannerEnabledIOS : kIsBannerEnabledANDROID;
}

// The name goes in unchanged, spaces and case included: "Paint Bomb" gives "Paint Bomb_Timer".
std::string PowerupTimerKey(const std::string& powerupName) {
  return powerupName + "_Timer";
}

float Read(const FloatSetting& setting) {
  return ReadFloat(setting.key, setting.def);
}
int Read(const IntSetting& setting) {
  return ReadInt(setting.key, setting.def);
}
bool Read(const BoolSetting& setting) {
  return ReadBool(setting.key, setting.def);
}
// Both C strings become std::string here, so neither the key nor the default may be null.
std::string Read(const StringSetting& setting) {
  return ReadString(setting.key, setting.def);
}

float ReadFloat(const std::string& key, float def) {
  return RemoteConfig::GetInstance().GetFloat(key, def);
}

int ReadInt(const std::string& key, int def) {
  return RemoteConfig::GetInstance().GetInt(key, def);
}

bool ReadBool(const std::string& key, bool def) {
  return RemoteConfig::GetInstance().GetBool(key, def);
}

std::string ReadString(const std::string& key, const std::string& def) {
  return RemoteConfig::GetInstance().Get(key, def);
}

// The upgrade's name is itself the key, so renaming an upgrade detaches its remote record. An
// override stored as empty text looks the same as none.
std::string ReadUpgradeOverride(const std::string& upgradeName) {
  return ReadString(upgradeName, "");
}

int ReadPowerupTimer(const std::string& powerupName, int configuredTimer) {
  return ReadInt(PowerupTimerKey(powerupName), configuredTimer);
}

float ReadPaintBombRadius(float configuredRadius) {
  return ReadFloat(kPaintBombRadiusKey, configuredRadius);
}

}  // namespace remote
