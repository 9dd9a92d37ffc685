// Stations on the painting floor that react to the player standing in them for a countdown:
// OpenUIPlace opens a menu (a UIMenu, such as the upgrade shop) and freezes the character until
// the menu is closed, its marker showing while the menu has something new; WaitToAction runs its
// configured calls once per visit (with StopToFill: only after the player stood still for all of
// the countdown). Both fill an image with the countdown and grow their floating interface while
// the player is inside.
#pragma once

#include <string>
#include <vector>

#include "platform/core/method_table.h"
#include "platform/core/object.h"
#include "platform/ui/ui.h"

namespace platform {
class Collider;
}

class OpenUIPlace;

/// What the two stations share: the visit (entry and exit of the player's collider, the
/// interface growing by a third while inside), the countdown's filler.
class TriggerStation : public platform::Behaviour {
 public:
  /// Added to the floating interface's scale on entry, taken back on exit, over kGrowSeconds.
  static constexpr float kGrowth = 1.0f / 3.0f;
  static constexpr float kGrowSeconds = 0.5f;

  /// Seconds inside before the station acts (0: in the first frame inside).
  float CountdownToOpen = 1.0f;
  /// Shows the countdown's progress as its fill.
  platform::Ref<platform::UIImage> CountdownFiller;
  /// The station's floating interface.
  platform::Ref<platform::GameObject> UI;

  /// The player (tag "Player") entering and leaving the volume; a second entry while inside and
  /// an exit while outside change nothing.
  void OnTriggerEnter(platform::Collider& other) override;
  void OnTriggerExit(platform::Collider& other) override;

  bool infield() const { return infield_; }
  float counter() const { return counter_; }
  bool opened() const { return opened_; }

 protected:
  void ShowCountdown();

  bool infield_ = false;
  float counter_ = 0.0f;  // seconds toward the countdown in this visit
  bool opened_ = false;   // the station acted during this visit
};

/// A menu a station opens: its root is active while it is open. A concrete menu keeps
/// HasNewChanges up to date (the shop: an upgrade is affordable).
class UIMenu : public platform::Behaviour {
 public:
  /// The station that opened the menu last.
  platform::Ref<::OpenUIPlace> OpenUIPlace;
  bool HasNewChanges = false;
  /// The menu's root; active while the menu is open.
  platform::Ref<platform::GameObject> UI;

  /// Remembers the station and opens the menu.
  virtual void Show(::OpenUIPlace& place);
  /// Closes the menu through the station that opened it (the menu's close button).
  void Close();
  /// The menu's root is shown.
  bool IsOpen() const;

  TESSERA_METHODS(UIMenu, TESSERA_METHOD(Close))
};

class OpenUIPlace : public TriggerStation {
 public:
  platform::Ref<UIMenu> TargetUI;
  /// Shown while the menu has something new.
  platform::Ref<platform::GameObject> New;

  void Update() override;

  /// Opens the menu now and freezes the character (for buttons too).
  void OpenUI();
  /// Closes the menu and lets the character move again, unless something else holds it (the
  /// whole-picture view, the level's end, a prompt, an ad, another menu). The menu does not
  /// open again until the player has left the station and come back.
  void CloseUI();

  TESSERA_METHODS(OpenUIPlace, TESSERA_METHOD(OpenUI), TESSERA_METHOD(CloseUI))
};

class WaitToAction : public TriggerStation {
 public:
  /// One configured call: a public method (by name) of a component in the scene.
  struct Call {
    platform::Ref<platform::Component> target;
    std::string method;
  };

  /// What the station does, in order.
  std::vector<Call> m_MyEvent;
  /// The countdown runs only while the character stands still; a move starts it again.
  bool StopToFill = false;

  void Update() override;
  /// Runs the calls now (for buttons too).
  void Action();

  TESSERA_METHODS(WaitToAction, TESSERA_METHOD(Action))
};
