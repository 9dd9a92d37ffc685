// ProgressionLostMessage: the message for a player whose progress belonged to an earlier map
// layout; shown once, its button grants 5000 coins.
#pragma once

#include <string>

#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/ui/ui.h"

class ProgressionLostMessage : public platform::Behaviour {
 public:
  static constexpr int kCompensation = 5000;
  /// The template the message on screen is copied from.
  static constexpr const char* kTemplateName = "ProgressionLostMessage";
  /// Coins that fly from the button to the money counter when the grant is taken.
  static constexpr int kFlyingCoins = 6;

  bool grabbed = false;
  /// Store key of the grant: 1 once taken, or once it can never be offered.
  std::string CompensationId = "NewMapCompensation";
  /// The message's button: the coins fly from it.
  platform::Ref<platform::UIButton> CollectButton;

  /// True when the compensation is taken already; otherwise puts a copy of the message on
  /// screen (once) and answers false.
  bool ShowCompensation();
  /// The message's button: grants the coins once.
  void GrabCompensention();
  /// Holds this object at the world's origin: the map object it lies under is shifted when a
  /// level opens, and the screen-space canvas below must stay on the screen.
  void LateUpdate() override;

 private:
  /// The money a grant leaves in the save record "Save_V2", at once: levels load their money
  /// from it.
  static void StoreMoneyInSaveRecord();
  /// A few coins from the button to the money counter.
  void FlyCoins() const;
};
