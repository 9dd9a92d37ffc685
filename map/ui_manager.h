// UIManager: the level's interface root, reached through its instance. Holds the in-level
// heads-up elements other subsystems fill, the whole-picture buttons and the end-of-level screen.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/ui/ui.h"

class PaintComplete;
class ColorComplete;
class ColorDirection;
class BackpackIdenticator;
class BackpackColorUI;

class UIManager : public platform::Behaviour {
 public:
  static platform::Ref<UIManager> instance;

  platform::Ref<::PaintComplete> PaintComplete;
  /// The coin next to the money counter; left empty in the scene, it is the persistent
  /// interface's (taken when this wakes and again when it starts).
  platform::Ref<platform::UIImage> CurrenctCoin;
  platform::Ref<platform::GameObject> Ingame;
  platform::Ref<platform::GameObject> ActivePowerupHolder;
  std::string ActivePowerupIdenticatorRef = "ActivePowerupIdenticator";  ///< template name
  platform::Ref<platform::GameObject> ReturnMapButton;
  platform::Ref<platform::GameObject> PowerupButtonHolder;
  platform::Ref<::ColorComplete> ColorComplete;
  platform::Ref<::BackpackIdenticator> BackpackIdenticator;
  platform::Ref<platform::GameObject> Return;   ///< button: leave the whole-picture view
  platform::Ref<platform::GameObject> Bigview;  ///< button: enter the whole-picture view
  std::vector<::ColorDirection*> ColorDirections;  ///< drawn by DirectionArrows
  std::string ColorDirection = "ColorDirection";  ///< template name of a colour arrow
  /// Where the arrows are drawn (the object of their DirectionArrows).
  platform::Ref<platform::GameObject> ColorDirectionParent;
  std::string BackpackColorUIRef = "BackpackColorUI";  ///< template name
  /// Where copies of the counter template go (the template's parent in the scene).
  platform::Ref<platform::GameObject> BackpackColorUIParent;
  std::vector<platform::Ref<BackpackColorUI>> BackpackColorUis;
  std::vector<::ColorDirection*> RecylceDirection;

  void Awake() override;
  /// Shows the return-to-map button once a picture has been completed; for a new player's
  /// first picture it stays as the scene set it.
  void Start() override;
  void OnDestroy() override;

  /// The return-to-map button: back to the map framing the block in play.
  void ReturnToMap();

  /// Pulses the money icon (`CurrenctCoin`): its scale grows by 1/6 in 0.05 s and shrinks back,
  /// added on top of any pulse still running. Called each time the coin sound plays.
  void CurrencyAnim();

 private:
  /// Takes the persistent interface's coin when `CurrenctCoin` is empty.
  void TakePersistentCoin();
};
