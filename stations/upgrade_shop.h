// The upgrade shop: a menu (UpgradeContainer) of rows (Upgrade), one for each of the game's
// upgrade records ("Speed", "Stack Size", "Zoom Out"), each raising its record by one level for
// money or, while the record asks for rewarded videos, for videos. The shop tells its station
// whether something is affordable.
#pragma once

#include <string>
#include <vector>

#include "game/game_manager.h"
#include "platform/core/method_table.h"
#include "platform/core/object.h"
#include "platform/ui/ui.h"
#include "stations/trigger_stations.h"

/// One row of the shop (the record it shows is a GameManager::Upgrade).
class Upgrade : public platform::Behaviour {
 public:
  /// Grows the pressed button by this much and back, each way over kPunchSeconds.
  static constexpr float kPunch = 0.1f;
  static constexpr float kPunchSeconds = 0.12f;

  std::string UpgradeName;
  platform::Ref<platform::UIText> UpgradeNameText;
  platform::Ref<platform::UIText> UpgradeLevelText;
  platform::Ref<platform::UIText> UpgradeCostText;  ///< optional
  platform::Ref<platform::UIImage> UpgradeMultiplierFiller;
  /// The record, found by name in GameManager::instance->upgrades. Run time only.
  GameManager::Upgrade* connectedUpgrade = nullptr;
  /// The clickable face of the money purchase, coloured by affordability.
  platform::Ref<platform::UIButton> BuyButton;
  platform::Color EnabledColor{0.3f, 0.8f, 0.35f, 1.0f};
  platform::Color DisabledColor{0.6f, 0.6f, 0.6f, 1.0f};
  platform::Ref<platform::UIImage> UpgradeIcon;
  platform::Ref<platform::UIButton> FreeButton;  ///< optional
  platform::Ref<platform::UIButton> MoneyButton;
  platform::Ref<platform::UIButton> RewardedButton;
  platform::Ref<platform::GameObject> Max;        ///< optional
  platform::Ref<platform::UIText> RewardedLeft;  ///< optional

  /// Each time the menu opens: the record, its texts, the video button ready, the row's mode.
  void OnEnable() override;
  /// The row's mode (maximum level, money, videos), the buy button's colours, the level bar.
  void Update() override;

  /// The money purchase of the pressed button: one level for Cost, when the money reaches it.
  void Buy(platform::UIButton* button);
  /// The video purchase: UpgradeNow(button, true).
  void Reward(platform::UIButton* button);
  /// A level for money, or (while videos are asked for, or `isRewarded`) a video first.
  void UpgradeNow(platform::UIButton* button, bool isRewarded);
  /// The ads service's answer: true when the video was watched to the end. Only the first answer
  /// to each video asked for counts.
  void RewardedCallback(bool result);

  /// Finds the record by name; false when none has it.
  bool Connect();
  /// The record is at its last level: nothing more is sold.
  bool AtMaxLevel() const;
  /// The record can be bought with money now.
  bool Affordable() const;

  TESSERA_METHODS(Upgrade, TESSERA_BOOL_METHOD(RewardedCallback))

 private:
  void ShowTexts();
  void SetVideoButtonsInteractable(bool interactable);

  int purchaseFrame_ = -1;     // the frame of the last money purchase: one a frame
  bool videoPending_ = false;  // a video was asked for and not answered yet
};

/// The shop menu: its rows, and whether any of them can be bought with money now.
class UpgradeContainer : public UIMenu {
 public:
  std::vector<platform::Ref<Upgrade>> UpgradesInside;

  void Start() override;
  void Update() override;

};

/// The money the shop spends: the map's coins (0 without a map).
int ShopMoney();
