// The game's analytics events, one function each, sent through the publisher SDK.
// `level` is the player's level (completed pictures + 1), computed by the caller at sending time.
#pragma once

#include <string>

namespace analytics {

/// A picture opened with no stored progress: LevelStarted, then Event "Map_Started";
/// both with "Level_Id" = the picture's ArtName.
void MapStarted(int level, const std::string& artName);
/// The last cell painted: LevelCompleted, then Event "Map_Completed"; both with "Level_Id".
void MapCompleted(int level, const std::string& artName);
/// The view switched to the whole picture: Event "Zoom Out", no level, "PixelArt" = ArtId.
void ZoomOut(const std::string& artId);
/// An upgrade bought with money: CustomEvent "upgrade_used" with "upgrade_type" = the upgrade's
/// name and "level_id" = the ArtId of the picture being played.
void UpgradeUsed(int level, const std::string& upgradeName, const std::string& artId);
/// A rewarded video requested for `placement`: Event "rw_<placement>" (no level, "Level_Id" =
/// ArtName of the current level), then Event "rw_TOTAL" (no level, no parameters).
void RewardedRequested(const std::string& placement, const std::string& artName);
/// An interstitial scheduled: Event "Interstitial", no level, "Level_Id" = current ArtName.
void InterstitialScheduled(const std::string& artName);
/// Ad notifications, each an Event with the player's level and no parameters.
void InterstitialImpression(int level);  // "int_ad_impression"
void InterstitialTapped(int level);      // "int_ad_tapped"
void RewardedImpression(int level);      // "rw_ad_impression"
void RewardedTapped(int level);          // "rw_ad_tapped"

}  // namespace analytics
