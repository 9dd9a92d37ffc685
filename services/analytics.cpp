// The game's analytics events: names and parameters as the publisher's dashboards expect them.
#include "services/analytics.h"

#include <exception>

#include "platform/core/log.h"
#include "publisher/quorvane.h"

namespace analytics {

namespace {

constexpr int kNoLevel = 0;  // the SDK reads level 0 as "this event carries no level"

Params LevelId(const std::string& artName) {
  return Params::New().Set("Level_Id", artName);
}

}  // namespace

void MapStarted(int level, const std::string& artName) {
  const Params params = LevelId(artName);
  Quorvane::LevelStarted(level, params);
  Quorvane::Event("Map_Started", level, params);
}

void MapCompleted(int level, const std::string& artName) {
  const Params params = LevelId(artName);
  Quorvane::LevelCompleted(level, params);
  Quorvane::Event("Map_Completed", level, params);
}

void ZoomOut(const std::string& artId) {
  Quorvane::Event("Zoom Out", kNoLevel, Params::New().Set("PixelArt", artId));
}

void UpgradeUsed(int level, const std::string& upgradeName, const std::string& artId) {
  Quorvane::CustomEvent("upgrade_used", level,
                        Params::New().Set("upgrade_type", upgradeName).Set("level_id", artId));
}

// The rewarded flow must go on whatever happens here, so building the events is guarded too.
void RewardedRequested(const std::string& placement, const std::string& artName) {
  try {
    Quorvane::Event("rw_" + placement, kNoLevel, LevelId(artName));
    Quorvane::Event("rw_TOTAL", kNoLevel);
  } catch (const std::exception& e) {
    platform::LogError(std::string("Analytics: rewarded events not sent: ") + e.what());
  }
}

void InterstitialScheduled(const std::string& artName) {
  Quorvane::Event("Interstitial", kNoLevel, LevelId(artName));
}

void InterstitialImpression(int level) {
  Quorvane::Event("int_ad_impression", level);
}
void InterstitialTapped(int level) {
  Quorvane::Event("int_ad_tapped", level);
}
void RewardedImpression(int level) {
  Quorvane::Event("rw_ad_impression", level);
}
void RewardedTapped(int level) {
  Quorvane::Event("rw_ad_tapped", level);
}

}  // namespace analytics
