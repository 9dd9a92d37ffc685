// The aids' views: the floor's symbols and number size, the symbol badges, and the mirrored
// places of the left-handed layout.
#include "app/look/aid_views.h"

#include "platform/draw/sprite_atlas.h"
#include "platform/ui/ui_rect.h"
#include "stations/settings.h"

namespace app {

// Polls the settings in LateUpdate, so a change needs no notification. The floor's values are
// rewritten on each pass, while the badge and the handed rectangle remember what they last applied
// and then write only on a difference. HandedSide relies on Awake running before Apply, because
// both of its places derive from the one recorded there.
void FloorAids::LateUpdate() {
  if (!floor_) floor_ = gameObject().GetComponent<platform::CellFloor>();
  platform::CellFloor* floor = floor_.get();
  if (!floor) return;
  const Settings::Setting& settings = Settings::Current();
  floor->symbols = settings.colorSymbols;
  floor->numberScale = settings.largeNumbers ? platform::CellFloor::kLargeNumbers : 1.0f;
}

void SymbolBadge::Show() {
  const int n = number ? number() : -1;
  const bool shown = Settings::Current().colorSymbols && n >= 0;
  if (!image_) {
    if (!make) {
      image_ = gameObject().GetComponent<platform::UIImage>();
    } else if (shown) {
      // Moved out and cleared before the call, so the builder runs at most once. If it returns
      // null, later calls look for a UIImage on this object instead.
      std::function<platform::UIImage*(SymbolBadge&)> build = std::move(make);
      make = nullptr;
      if (platform::UIImage* made = build(*this)) image_ = *made;
    }
  }
  platform::UIImage* image = image_.get();
  if (!image) return;
  // The sprite is set before the image is enabled below; symbol_ survives hiding, so showing the
  // same number again skips the lookup.
  if (shown && n != symbol_) {
    image->sprite = platform::SpriteAtlas::ColorSymbolName(n);
    symbol_ = n;
  }
  if (image->enabled() != shown) image->SetEnabled(shown);
  if (platform::UIImage* badge = Badge.get(); badge && badge->enabled() != shown)
    badge->SetEnabled(shown);
}

void HandedSide::Awake() {
  auto* rect = gameObject().GetComponent<platform::RectTransform>();
  if (!rect) return;
  anchorMin_ = rect->anchorMin();
  anchorMax_ = rect->anchorMax();
  pivot_ = rect->pivot();
  position_ = rect->anchoredPosition();
}

void HandedSide::OnEnable() {
  Apply(Settings::Current().leftHanded);
}

void HandedSide::LateUpdate() {
  const bool wanted = Settings::Current().leftHanded;
  if (wanted != mirrored_) Apply(wanted);
}

void HandedSide::Apply(bool mirrored) {
  auto* rect = gameObject().GetComponent<platform::RectTransform>();
  if (!rect) return;
  mirrored_ = mirrored;
  if (!mirrored) {
    rect->SetAnchorMin(anchorMin_);
    rect->SetAnchorMax(anchorMax_);
    rect->SetPivot(pivot_);
    rect->SetAnchoredPosition(position_);
    return;
  }
  // Min and max swap roles to stay ordered: anchors 0.7..0.9 become 0.1..0.3. Starting from the
  // recorded place keeps repeated calls from flipping it back.
  rect->SetAnchorMin({1.0f - anchorMax_.x, anchorMin_.y});
  rect->SetAnchorMax({1.0f - anchorMin_.x, anchorMax_.y});
  rect->SetPivot({1.0f - pivot_.x, pivot_.y});
  rect->SetAnchoredPosition({-position_.x, position_.y});
}

}  // namespace app
