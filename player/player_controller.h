// PlayerController: the character, steered by the joystick. (Movement and painting on contact
// come with the player; here it holds the fields the level and the upgrades touch.)
#pragma once

#include "platform/object.h"
#include "platform/routine.h"

class Backpack;
namespace platform {
class Animator;
}

class PlayerController : public platform::Behaviour {
 public:
  static platform::Ref<PlayerController> instance;

  float speed = 0.0f;  ///< world units per second, from the speed upgrade
  platform::Ref<platform::Animator> Animator;
  platform::Ref<::Backpack> Backpack;
  bool InPrinterFilling = false;

  void Awake() override;
  void OnDestroy() override;
};
