// PaintComplete: the end-of-level screen. Shows the picture's name and the coins earned, offers
// three times the earnings for a rewarded video, and after a delay a decline button; either way
// it saves and returns to the map, framing the pictures the finished one opened.
#pragma once

#include <functional>

#include "platform/core/method_table.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/ui/ui.h"

class PaintComplete : public platform::Behaviour {
 public:
  /// Placement name of the bonus video (it also names its analytics event).
  static constexpr const char* kRewardedPlacement = "3X MONEY";
  /// The bonus is this many times the level's earnings, added on top of them.
  static constexpr int kBonusFactor = 3;

  /// Called once per NextLevel, after the return to the map: lets a host or a tool follow the
  /// game's progress. Usually unset.
  static std::function<void()> onLevelFinished;

  platform::Ref<platform::UIText> PaintingName;
  platform::Ref<platform::UIText> EarnedInRound;
  platform::Ref<platform::UIText> doubledmoney;
  platform::Ref<platform::UIButton> RewardedButton;  ///< bound to BonusMoneyRewarded
  platform::Ref<platform::UIButton> Nothanks;        ///< starts hidden; bound to NoThanks

  /// Reads the earnings, fills the texts and schedules EnableNoThanks ("NoThanksTimer", 2 s).
  void OnEnable() override;

  /// The bonus button: no second press while the video is asked for; the decline timer stops.
  void BonusMoneyRewarded();
  /// The ads service's answer: true adds the bonus and leaves; false lets the player retry or
  /// decline after the shorter timer ("NoThanksTimer", 1 s).
  void RewardedCallback(bool result);
  void EnableNoThanks();
  /// The decline button: an interstitial when the service allows it at level end, then leave.
  void NoThanks();
  /// Saves, hides the level's interface, puts the picture's camera back and returns to the map
  /// framing the unfinished pictures linked to the finished one (or the finished one itself).
  /// Runs once per opening of the screen.
  void NextLevel();

  int earnings() const { return Earnings; }

  TESSERA_METHODS(PaintComplete, TESSERA_METHOD(BonusMoneyRewarded),
                  TESSERA_BOOL_METHOD(RewardedCallback), TESSERA_METHOD(EnableNoThanks),
                  TESSERA_METHOD(NoThanks), TESSERA_METHOD(NextLevel))

 private:
  int Earnings = 0;
  bool left_ = false;  // NextLevel ran since the screen opened
};
