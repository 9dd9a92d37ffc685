// The upgrade shop's panel, composed in code: a dimmed screen with a card of one row per upgrade
// (its icon, name, level, what the next level does, and the money, video and maximum states),
// the close button, and the look that goes with it: the card's pop in and fade out, coins flying
// out of the money counter into a bought row.
#pragma once

#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/ui/ui.h"

namespace platform {
class World;
}
class Upgrade;
class UIMenu;
class UpgradeContainer;

namespace app {

/// What the next level of a row's upgrade does, as its line under the name says it: "speed 7 →
/// 7.5", "stack 12 → 16", "see it whole"; at the last level the value alone ("unlocked" for the
/// whole-picture view).
std::string UpgradeEffect(const std::string& upgradeName, float value, float nextValue, bool atMax);

/// Keeps a row's effect line in step with its record (the row's own texts are the row's).
class UpgradeRowLook : public platform::Component {
 public:
  platform::Ref<::Upgrade> row;
  platform::Ref<platform::UIText> effect;

  void LateUpdate() override;

 private:
  int shownLevel_ = -1;
  int shownMax_ = -1;
};

/// Coins flying from the money counter's coin into a pressed button: a purchase made visible.
/// The coins are interface images under this object, drawn under the money counter.
class SpendFlight : public platform::Component {
 public:
  std::vector<platform::Ref<platform::GameObject>> coins;
  float seconds = 0.45f;  ///< each coin's flight
  float stagger = 0.06f;  ///< between two coins

  /// Sends the coins from the counter to `target`; nothing without a money counter.
  void Play(platform::GameObject& target);
};

/// The menu's close button: fades the panel out and shrinks its card a little, then closes the
/// menu through its station. A second press while it fades does nothing.
class MenuCloser : public platform::Component {
 public:
  platform::Ref<::UIMenu> menu;
  platform::Ref<platform::CanvasGroup> group;
  platform::Ref<platform::GameObject> card;
  float seconds = 0.16f;

  void OnEnable() override;  ///< the panel opened: ready to close again
  void Close();

 private:
  bool closing_ = false;
};

/// The shop's panel under `root` (a screen canvas), hidden, with its UpgradeContainer on an
/// object that stays active (the menu's news run while it is closed).
::UpgradeContainer& BuildUpgradeShop(platform::World& world, platform::GameObject& root);

}  // namespace app
