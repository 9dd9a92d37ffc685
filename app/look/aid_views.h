// The views of the player's aids (Settings): each reads the live record every frame, so a switch
// flipped in the panel shows at once, in the level and on the map, without a restart.
#pragma once

#include <functional>

#include <glm/glm.hpp>

#include "platform/core/object.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

namespace app {

/// Sits on the object of a CellFloor: its symbols and number size follow the settings.
class FloorAids : public platform::Component {
 public:
  void LateUpdate() override;

 private:
  platform::Ref<platform::CellFloor> floor_;
};

/// Sits on an image that shows a colour's symbol (a printer's badge, a colour counter's): the
/// image (and the backing `Badge`, if any) shows only while colour symbols are on, with the
/// symbol of the colour `number` gives (below 0: none). Set as soon as it is shown, so no frame
/// draws the image before it knows its symbol.
class SymbolBadge : public platform::Component {
 public:
  std::function<int()> number;
  platform::Ref<platform::UIImage> Badge;
  /// When set, the badge's images are made only once a symbol is first to be shown (most
  /// players never switch symbols on, and a level has a badge on every printer): `make` builds
  /// them, sets Badge if it wants a backing, and returns the symbol's image. The component then
  /// sits wherever the images go, not on the image itself.
  std::function<platform::UIImage*(SymbolBadge&)> make;

  void OnEnable() override { Show(); }
  void LateUpdate() override { Show(); }

 private:
  void Show();

  platform::Ref<platform::UIImage> image_;
  int symbol_ = -1;  // the number whose symbol the image has
};

/// Sits on a rectangle under a right thumb: while the player plays left-handed it stands at the
/// mirror place, its anchors, pivot and position reflected across the parent's vertical middle.
/// The place it was built at is the right-handed one.
class HandedSide : public platform::Component {
 public:
  bool mirrored() const { return mirrored_; }

  void Awake() override;     // takes the right-handed place
  void OnEnable() override;  // a rectangle shown again stands where the setting says at once
  void LateUpdate() override;

 private:
  void Apply(bool mirrored);

  glm::vec2 anchorMin_{0.0f}, anchorMax_{0.0f}, pivot_{0.0f}, position_{0.0f};
  bool mirrored_ = false;
};

}  // namespace app
