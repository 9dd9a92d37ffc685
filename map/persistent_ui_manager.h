// PersistentUIManager: the interface that lives for the whole run. Shows the money counter on
// the map and in every level, and holds the screen-space root the map measures against.
#pragma once

#include "platform/core/object.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_rect.h"

class ProgressionLostMessage;

class PersistentUIManager : public platform::Component {
 public:
  static platform::Ref<PersistentUIManager> instance;

  platform::Ref<platform::UIText> CurrencyText;  ///< the money counter
  /// The coin image next to the counter; the level's interface pulses it as coins land.
  platform::Ref<platform::UIImage> CurrencyCoin;
  /// Root rectangle of the screen-space interface: its size converts viewport coordinates to
  /// interface units.
  platform::Ref<platform::RectTransform> CanvasRectTransform;
  /// The compensation message shown when a new map cannot keep the player's progress (the
  /// template the map asks to show itself).
  platform::Ref<ProgressionLostMessage> NewMapProgressionLost;

  /// A full-screen veil over the map and the level (under the money counter), shown only while a
  /// cut between them fades away.
  platform::Ref<platform::UIImage> Curtain;

  /// Covers the screen with the curtain and fades it away over `seconds` (real time): a cut
  /// of the view reads as a soft dissolve.
  void FadeCurtain(float seconds);

  /// The first persistent interface claims `instance` and survives scene loads; a later one
  /// destroys its own object.
  void Awake() override;
  /// Shows `TotalCurrency` of the map as a plain decimal integer while a map exists.
  void Update() override;
  void OnDestroy() override;
};
