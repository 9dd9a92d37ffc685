// The faces of powerup offers: a button (on the floor, in the screen holder, or in a popup) that
// spends a free use or asks for a rewarded video and starts the effect on success; the popup's
// countdown; the badge of a running effect with its seconds left.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/method_table.h"
#include "platform/core/object.h"
#include "platform/ui/ui.h"
#include "powerups/powerup_manager.h"

class Powerup;

class PowerupButton : public platform::Behaviour {
 public:
  PowerupManager::PowerupClass* ConnectedPowerup = nullptr;  ///< set before it is shown
  platform::Ref<platform::GameObject> PowerupVisual;  ///< where the kind's picture goes
  platform::Ref<platform::UIText> PowerupContent;
  platform::Ref<platform::UIText> TimerText;  ///< optional
  platform::Ref<platform::GameObject> Free;
  platform::Ref<platform::GameObject> WithAd;
  platform::Ref<platform::UIImage> background;  ///< optional
  bool canInteract = true;
  /// Told of every outcome (the popup listens).
  std::vector<std::function<void(bool)>> RewardedReturn;

  /// Each time it is shown: the kind's texts, face, picture and colour.
  void OnEnable() override;

  /// The press: nothing unless it can be pressed.
  void Run();
  /// A free use at once, or a rewarded video from the ads service.
  void ShowRewarded();
  /// The outcome of the free use or the video. Only the first answer to each request counts.
  void RewardedCallback(bool status);
  /// A video asked for and not answered yet: the offer stays until it is.
  bool VideoPending() const { return pending_; }

  TESSERA_METHODS(PowerupButton, TESSERA_METHOD(Run), TESSERA_BOOL_METHOD(RewardedCallback))

 private:
  void ShowFace();
  bool pending_ = false;
  bool visualMade_ = false;
  bool countsLowered_ = false;  // this offer's take lowered the kind's counters
};

class PowerupPopup : public platform::Behaviour {
 public:
  static constexpr float kCloseSeconds = 0.4f;

  float PopupTimer = 5.0f;
  float timer = 0.0f;
  platform::Ref<platform::UIImage> Fill;
  bool Expired = false;
  bool StopTimer = false;
  platform::Ref<::PowerupButton> PowerupButton;
  platform::Ref<platform::UIButton> Button;
  platform::Ref<platform::UIText> TimerText;

  void OnEnable() override;
  void Update() override;
  /// The press: pauses the countdown and asks the button for the kind.
  void Click();
  void RewardedReturn(bool ok);
  void ClosePopup();

 private:
  bool listening_ = false;
  bool closing_ = false;
};

class ActivePowerupIdenticator : public platform::Behaviour {
 public:
  platform::Ref<::Powerup> connectedPowerup;
  platform::Ref<platform::UIText> Time;
  platform::Ref<platform::GameObject> visualPoint;

  void OnEnable() override;
  /// The seconds left; the badge goes once its effect has ended (or its timer ran out).
  void Update() override;

 private:
  bool visualMade_ = false;
};
