// Every remote-setting key the game reads, with its type and code default, in one place.
// Read each through Read(...) where the reading object starts, and keep the value in a field.
#pragma once

#include <string>
#include <string_view>

namespace remote {

struct FloatSetting {
  const char* key;
  float def;
};
struct IntSetting {
  const char* key;
  int def;
};
struct BoolSetting {
  const char* key;
  bool def;
};
struct StringSetting {
  const char* key;
  const char* def;
};

// Printer (each printer at creation): seconds between two paper tiles handed to the player.
inline constexpr FloatSetting kStackFillRatio{"StackFillRatio", 0.02f};

// Map (when built): JSON description of the canvases; empty means the built-in map.
inline constexpr StringSetting kRemoteCanvas{"RemoteCanvas", ""};

// Upgrades (when the save record is loaded): an upgrade record as JSON text under the upgrade's
// name; empty keeps the configured upgrade. The three configured names:
inline constexpr StringSetting kSpeedUpgrade{"Speed", ""};
inline constexpr StringSetting kStackSizeUpgrade{"Stack Size", ""};
inline constexpr StringSetting kZoomOutUpgrade{"Zoom Out", ""};

// End-of-level screen: seconds before the decline button shows. One key, two defaults.
inline constexpr const char* kNoThanksTimerKey = "NoThanksTimer";
inline constexpr FloatSetting kNoThanksTimerOnOpen{kNoThanksTimerKey, 2.0f};
inline constexpr FloatSetting kNoThanksTimerAfterFailedVideo{kNoThanksTimerKey, 1.0f};

// Camera control: completed-picture count from which the zoom-out button shows.
inline constexpr IntSetting kZoomOutButtonShowLevel{"ZoomOutButtonShowLevel", 1};

// Powerups. A powerup's duration is read under PowerupTimerKey(name), default its `Timer`.
inline constexpr IntSetting kDelayBetweenPopups{"DelayBetweenPopups", 30};  // seconds
inline constexpr BoolSetting kPowerupsOnGroundActivated{"PowerupsOnGroundActivated", false};
inline constexpr IntSetting kPopupLevelStartDelay{"PopupLevelStartDelay", 10};  // seconds
inline constexpr IntSetting kPowerupOfferStartLevel{"PowerupOfferStartLevel", 3};
inline constexpr IntSetting kPowerupOfferDelay{"PowerupOfferDelay", 45};     // seconds
inline constexpr IntSetting kPowerupTimeout{"PowerupTimeout", 60};           // seconds
inline constexpr IntSetting kFillAgainStackSize{"FillAgainStackSize", 300};  // paper tiles
inline constexpr const char* kPaintBombRadiusKey = "PaintBombRadius";  // default: `PaintRadius`
inline constexpr FloatSetting kPopupTimer{"PopupTimer", 5.0f};         // seconds

// Audio and haptics (when the audio manager is created). Times in seconds.
inline constexpr FloatSetting kPopHapticTime{"PopHapticTime", 0.1f};
inline constexpr FloatSetting kPopAudioTime{"PopAudioTime", 0.05f};
inline constexpr FloatSetting kPopHapticIntensityDRD{"popHapticIntensityDRD", 1.0f};
inline constexpr FloatSetting kPopHapticSharpnesDRD{"popHapticSharpnesDRD", 0.25f};
inline constexpr FloatSetting kPopHapticIntensityIOS{"popHapticIntensityIOS", 1.0f};
inline constexpr FloatSetting kPopHapticSharpnesIOS{"popHapticSharpnesIOS", 0.25f};
inline constexpr FloatSetting kCoinSoundTime{"CoinSoundTime", 0.05f};

// Ads service (when it starts).
inline constexpr IntSetting kAdTimeout{"AdTimeout", 30};  // seconds of play
inline constexpr IntSetting kIntersitialStartLevel{"intersitialStartLevel", 2};
inline constexpr BoolSetting kCallIntersitialInRecycle{"CallIntersitialInRecycle", true};
inline constexpr BoolSetting kCallIntersitialInTimeoutFinish{"CallIntersitialInTimeoutFinish",
                                                             false};
inline constexpr BoolSetting kResetTimerOnLevelStart{"ResetTimerOnLevelStart", true};
inline constexpr BoolSetting kCallIntersitialInLevelEnd{"CallIntersitialInLevelEnd", true};
inline constexpr BoolSetting kInterInStackEnabled{"InterInStackEnabled", false};
inline constexpr IntSetting kInterInStackStartLevel{"InterInStackStartLevel", 3};
inline constexpr BoolSetting kCallIntersitialInZoomOut{"CallIntersitialInZoomOut", false};
inline constexpr BoolSetting kIsBannerEnabledIOS{"IsBannerEnabledIOS", true};
inline constexpr BoolSetting kIsBannerEnabledANDROID{"IsBannerEnabledANDROID", true};
inline constexpr IntSetting kBannerShowLevel{"BannerShowLevel", 2};
// The ad network's application key (9 hexadecimal characters), read when the service is created.
inline constexpr StringSetting kAdAppKey{"AdAppKey", "3fa8c20d7"};

/// The banner switch for a phone platform: the iOS key on "iOS", the Android key elsewhere.
const BoolSetting& BannerEnabledSetting(std::string_view phonePlatform);

/// "<powerupName>_Timer", the key of a powerup's duration.
std::string PowerupTimerKey(const std::string& powerupName);

// Lookups through RemoteConfig::GetInstance(); a missing or malformed value yields the default.
float Read(const FloatSetting& setting);
int Read(const IntSetting& setting);
bool Read(const BoolSetting& setting);
std::string Read(const StringSetting& setting);

// For keys whose default comes from configuration rather than code.
float ReadFloat(const std::string& key, float def);
int ReadInt(const std::string& key, int def);
bool ReadBool(const std::string& key, bool def);
std::string ReadString(const std::string& key, const std::string& def = "");

/// The remote override of an upgrade, by its configured name; empty when none.
std::string ReadUpgradeOverride(const std::string& upgradeName);
/// A powerup's duration in seconds; `configuredTimer` when not set remotely.
int ReadPowerupTimer(const std::string& powerupName, int configuredTimer);
/// The paint bomb's radius; `configuredRadius` (its `PaintRadius`) when not set remotely.
float ReadPaintBombRadius(float configuredRadius);

}  // namespace remote
