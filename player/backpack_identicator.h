// BackpackIdenticator: the backpack gauge, how full the backpack is, or the unlimited sign.
// The component sits above UI (not on it): UI is hidden and shown while the gauge keeps ticking.
#pragma once

#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

class BackpackIdenticator : public platform::Behaviour {
 public:
  /// Capacities from this one up read as unlimited.
  static constexpr int kUnlimitedCapacity = 1000;

  platform::Ref<platform::GameObject> UI;  ///< the gauge's root, shown at printers
  platform::Ref<platform::UIImage> Fill;   ///< fill amount = papers / capacity
  platform::Ref<platform::GameObject> Limited;
  platform::Ref<platform::GameObject> Unlimited;
  /// The "MAX" sign over the fill, shown while the backpack is full.
  platform::Ref<platform::GameObject> Max;

  void Show();   ///< activates UI
  void Close();  ///< deactivates UI (an unlimited backpack shows it again next frame)

  void Start() override;   ///< remembers Fill's colour
  void Update() override;  ///< reads GameManager::instance->PlayerController->Backpack

 private:
  platform::Color defcolor{1.0f};
};
