// The upgrade shop: its rows' modes, purchases for money and for videos, and the menu's news.
#include "stations/upgrade_shop.h"

#include <algorithm>
#include <string>

#include "map/map_manager.h"
#include "map/pixel_art_block.h"
#include "platform/audio/haptics.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/motion/tween.h"
#include "services/analytics.h"
#include "services/kestav_ads_service.h"

namespace {

void SetShown(platform::Component* part, bool shown) {
  if (part && part->gameObject().activeSelf() != shown) part->gameObject().SetActive(shown);
}

// A purchase is written with the level's progress, in one transaction, off the frame: a big
// picture's progress takes milliseconds to encode.
void SaveTheGame() {
  if (GameManager* gm = GameManager::instance.get()) gm->QueueSave();
}

}  // namespace

int ShopMoney() {
  return MapManager::instance ? MapManager::instance->TotalCurrency : 0;
}

// ---- a row -----------------------------------------------------------------------------------

bool Upgrade::Connect() {
  connectedUpgrade = nullptr;
  GameManager* gm = GameManager::instance.get();
  if (!gm) return false;
  for (GameManager::Upgrade& record : gm->upgrades) {
    if (record.UpgradeName == UpgradeName) {
      connectedUpgrade = &record;
      return true;
    }
  }
  return false;
}

bool Upgrade::AtMaxLevel() const {
  return connectedUpgrade && connectedUpgrade->UpgradeLevel >= connectedUpgrade->MaxLevel;
}

bool Upgrade::Affordable() const {
  return connectedUpgrade && !AtMaxLevel() && connectedUpgrade->RewardedCount <= 0 &&
         ShopMoney() >= connectedUpgrade->Cost();
}

void Upgrade::ShowTexts() {
  const GameManager::Upgrade* record = connectedUpgrade;
  if (!record) return;
  if (UpgradeNameText) UpgradeNameText->text = record->UpgradeName;
  if (UpgradeLevelText) UpgradeLevelText->text = std::to_string(record->UpgradeLevel);
  if (UpgradeCostText) UpgradeCostText->text = std::to_string(record->Cost());
  if (RewardedLeft) RewardedLeft->text = std::to_string(record->RewardedCount);
}

void Upgrade::SetVideoButtonsInteractable(bool interactable) {
  if (FreeButton) FreeButton->interactable = interactable;
  if (RewardedButton) RewardedButton->interactable = interactable;
}

void Upgrade::OnEnable() {
  Connect();
  if (connectedUpgrade && UpgradeIcon) UpgradeIcon->sprite = connectedUpgrade->Icon;
  ShowTexts();
  if (RewardedButton) RewardedButton->interactable = true;
  // The first frame shown already shows the row's mode, not the buttons as they were built.
  Update();
}

void Upgrade::Update() {
  const GameManager::Upgrade* record = connectedUpgrade;
  if (!record) return;
  if (AtMaxLevel()) {
    if (Max && !Max->activeSelf()) Max->SetActive(true);
    SetShown(MoneyButton.get(), false);
    SetShown(RewardedButton.get(), false);
    SetShown(FreeButton.get(), false);
  } else if (record->RewardedCount <= 0) {
    SetShown(MoneyButton.get(), true);
    SetShown(RewardedButton.get(), false);
    if (BuyButton) {
      const bool affordable = ShopMoney() >= record->Cost();
      const platform::Color face = affordable ? EnabledColor : DisabledColor;
      if (auto* image = BuyButton->gameObject().GetComponent<platform::UIImage>())
        image->color = face;
      if (auto* shadow = BuyButton->gameObject().GetComponent<platform::UIShadow>())
        shadow->color = {0.75f * face.r, 0.75f * face.g, 0.75f * face.b, 1.0f};
      BuyButton->interactable = affordable;
    }
  } else {
    SetShown(RewardedButton.get(), true);
    SetShown(MoneyButton.get(), false);
    if (RewardedLeft) RewardedLeft->text = std::to_string(record->RewardedCount);
  }
  if (UpgradeMultiplierFiller) {
    const float progress = record->MaxLevel > 0
                               ? static_cast<float>(record->UpgradeLevel) /
                                     static_cast<float>(record->MaxLevel)
                               : 1.0f;
    UpgradeMultiplierFiller->fillAmount = std::clamp(progress, 0.0f, 1.0f);
  }
}

void Upgrade::Buy(platform::UIButton* button) {
  const GameManager::Upgrade* record = connectedUpgrade;
  // Nothing past the last level, nothing the money does not reach, one purchase a frame (a
  // button pressed twice before the next frame's display caught up).
  if (!record || AtMaxLevel() || ShopMoney() < record->Cost()) return;
  if (purchaseFrame_ == world().time().frameCount) return;
  const MapManager* map = MapManager::instance.get();
  const PixelArtBlock* playing = map ? map->CurrentlyPlayedPixelArt.get() : nullptr;
  analytics::UpgradeUsed(
      (map ? map->CompletedLevelCount() : 0) + 1, record->UpgradeName,
      playing ? playing->PixelArtBlockClass.Level.PixelArtSerilizedId : std::string());
  UpgradeNow(button, false);
}

void Upgrade::Reward(platform::UIButton* button) {
  UpgradeNow(button, true);
}

void Upgrade::UpgradeNow(platform::UIButton* button, bool isRewarded) {
  GameManager::Upgrade* record = connectedUpgrade;
  if (!record || AtMaxLevel()) return;
  if (button) {
    platform::DoBlendableScaleBy(button->transform(), glm::vec3(kPunch), kPunchSeconds)
        .SetLoops(2, platform::LoopType::Yoyo)
        .SetDecorative();
  }
  if (record->RewardedCount > 0 || isRewarded) {
    SetVideoButtonsInteractable(false);
    videoPending_ = true;
    if (KestavAdsService* ads = KestavAdsService::instance.get()) {
      ads->ShowRewarded(record->UpgradeName, platform::Ref<platform::Component>(*this),
                        "RewardedCallback");
    } else {
      RewardedCallback(false);  // no ads service: no video, as when none is available
    }
    return;
  }
  MapManager* map = MapManager::instance.get();
  const int cost = record->Cost();
  if (!map || map->TotalCurrency < cost || purchaseFrame_ == world().time().frameCount) return;
  purchaseFrame_ = world().time().frameCount;
  ++record->TempRewardedCounter;
  map->TotalCurrency -= cost;
  ++record->UpgradeLevel;
  ShowTexts();
  SaveTheGame();
  record->InvokeOnUpgrade();
}

void Upgrade::RewardedCallback(bool result) {
  // One answer a video: the ads service hands a receiver every later outcome of its request
  // too, and a second "finished" must not count the same video twice.
  if (!videoPending_) {
    platform::LogInfo("Upgrade " + UpgradeName + ": a video answer with no video asked for");
    return;
  }
  videoPending_ = false;
  GameManager::Upgrade* record = connectedUpgrade;
  SetVideoButtonsInteractable(true);
  if (result) {
    platform::Haptics::PlayPreset(platform::HapticPreset::Success);
    if (record) {
      record->TempRewardedCounter = 0;
      if (record->RewardedCount > 0) {
        --record->RewardedCount;
        ++record->RewardedWatched;  // stored: a restart does not ask for this video again
      }
      // A video finished after the record reached its last level (by another row, say) grants
      // nothing more.
      if (record->RewardedCount == 0 && !AtMaxLevel()) {
        ++record->UpgradeLevel;
        record->InvokeOnUpgrade();
      }
      ShowTexts();
    }
  } else {
    platform::Haptics::PlayPreset(platform::HapticPreset::Failure);
  }
  SaveTheGame();
}

// ---- the menu --------------------------------------------------------------------------------

void UpgradeContainer::Start() {
  for (const platform::Ref<Upgrade>& row : UpgradesInside)
    if (Upgrade* r = row.get()) r->Connect();
}

void UpgradeContainer::Update() {
  bool news = false;
  for (const platform::Ref<Upgrade>& row : UpgradesInside) {
    if (const Upgrade* r = row.get(); r && r->Affordable()) news = true;
  }
  HasNewChanges = news;
}
