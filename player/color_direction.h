// ColorDirection: an arrow of the heads-up display that points toward a colour's cluster or a
// recycler. (Its pointing comes with the HUD; here it holds what painting reads.)
#pragma once

#include "level/pixel_art.h"
#include "platform/object.h"
#include "platform/routine.h"

class ColorDirection : public platform::Behaviour {
 public:
  PixelArt::ColorClass* connectedColorClass = nullptr;
  platform::Ref<platform::GameObject> Pos;
  platform::Ref<platform::GameObject> Direction;
  platform::Ref<platform::GameObject> Holder;
  bool isTrashCan = false;

 private:
  PixelArt::ColorGroups* conntectedColorGroup = nullptr;
  friend class Backpack;
};
