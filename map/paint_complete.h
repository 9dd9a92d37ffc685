// PaintComplete: the end-of-level screen. (Its flow of reward, decline and return to the map
// comes with the map; here it holds its fields and opens.)
#pragma once

#include "platform/object.h"
#include "platform/routine.h"
#include "platform/ui.h"

class PaintComplete : public platform::Behaviour {
 public:
  platform::Ref<platform::UIText> PaintingName;
  platform::Ref<platform::UIText> EarnedInRound;
  platform::Ref<platform::UIText> doubledmoney;
  platform::Ref<platform::UIButton> RewardedButton;
  platform::Ref<platform::UIButton> Nothanks;

 private:
  int Earnings = 0;
};
