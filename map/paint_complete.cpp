// PaintComplete: opening (texts, decline timer), the bonus video and its answer, the decline,
// and leaving the level.
#include "map/paint_complete.h"

#include <string>

#include "game/game_manager.h"
#include "game/money.h"
#include "level/color_complete.h"
#include "level/pixel_art.h"
#include "level/pixel_art_image.h"
#include "map/camera_fit.h"
#include "map/map_manager.h"
#include "map/pixel_art_block.h"
#include "map/ui_manager.h"
#include "platform/audio/haptics.h"
#include "platform/core/app_info.h"
#include "services/kestav_ads_service.h"
#include "services/remote_settings.h"

std::function<void()> PaintComplete::onLevelFinished;

namespace {

GameManager::Level* PlayedLevel() {
  GameManager* gm = GameManager::instance.get();
  return gm ? gm->CurrentLevel : nullptr;
}

}  // namespace

void PaintComplete::OnEnable() {
  left_ = false;
  // A colour's banner still showing would lie over the screen.
  if (UIManager* ui = UIManager::instance.get())
    if (ui->ColorComplete) ui->ColorComplete->Hide();
  GameManager::Level* level = PlayedLevel();
  Earnings = level ? level->TotalEarningInLevel : 0;
  if (EarnedInRound) EarnedInRound->text = std::to_string(Earnings);
  if (PaintingName)
    PaintingName->text = level && level->PixelArt ? level->PixelArt->ArtName : std::string();
  if (doubledmoney) doubledmoney->text = std::to_string(money::Times(Earnings, kBonusFactor));
  if (RewardedButton) RewardedButton->interactable = true;
  if (Nothanks) Nothanks->gameObject().SetActive(false);
  Invoke("EnableNoThanks", remote::Read(remote::kNoThanksTimerOnOpen));
}

void PaintComplete::BonusMoneyRewarded() {
  if (RewardedButton) RewardedButton->interactable = false;
  CancelInvoke("EnableNoThanks");
  if (KestavAdsService* ads = KestavAdsService::instance.get()) {
    ads->ShowRewarded(kRewardedPlacement, platform::Ref<platform::Component>(this),
                      "RewardedCallback");
  } else {
    RewardedCallback(false);  // no service: nothing can be watched
  }
}

void PaintComplete::RewardedCallback(bool result) {
  if (left_) return;  // a late answer after the player declined
  if (result) {
    GameManager::Level* level = PlayedLevel();
    if (level && MapManager::instance) {
      MapManager& map = *MapManager::instance;
      map.TotalCurrency =
          money::Add(map.TotalCurrency, money::Times(level->TotalEarningInLevel, kBonusFactor));
    }
    platform::Haptics::PlayPreset(platform::HapticPreset::Success);
    NextLevel();
    return;
  }
  platform::Haptics::PlayPreset(platform::HapticPreset::Failure);
  Invoke("EnableNoThanks", remote::Read(remote::kNoThanksTimerAfterFailedVideo));
  if (RewardedButton) RewardedButton->interactable = true;
}

void PaintComplete::EnableNoThanks() {
  if (Nothanks) Nothanks->gameObject().SetActive(true);
}

void PaintComplete::NoThanks() {
  if (left_) return;
  KestavAdsService* ads = KestavAdsService::instance.get();
  if (ads && ads->CallIntersitialInLevelEnd) ads->CallIntersitial();
  NextLevel();
}

void PaintComplete::NextLevel() {
  if (left_) return;  // both buttons in one frame, or a video answered twice
  left_ = true;
  CancelInvoke("EnableNoThanks");
  GameManager* gm = GameManager::instance.get();
  if (gm) gm->SaveGame();
  // Taken before hiding: hiding the interface may deactivate this component's object.
  std::function<void()> finished = onLevelFinished;
  if (UIManager* ui = UIManager::instance.get()) ui->gameObject().SetActive(false);
  MapManager* map = MapManager::instance.get();
  PixelArtBlock* played = map ? map->CurrentlyPlayedPixelArt.get() : nullptr;
  // The pictures the finished one opened, or the finished one when it opened none.
  std::vector<platform::Ref<PixelArtBlock>> opened;
  if (played)
    for (const auto& linked : played->PixelArtBlockClass.CreatedConnected)
      if (linked && !linked->PixelArtBlockClass.Level.completed) opened.push_back(linked);
  GameManager::Level* level = PlayedLevel();
  if (level && level->CurrentPixelart && level->CurrentPixelart->OrthoCamera)
    level->CurrentPixelart->OrthoCamera->SwitchCamera(false, 0.0f);
  if (played) {
    if (opened.empty()) opened.emplace_back(played);
    map->SwitchToMap(opened);
  }
  if (map) map->CurrentlyPlayedPixelArt.Reset();
  if (finished) finished();
  platform::app::CollectGarbage();
}
