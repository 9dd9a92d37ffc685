// BadgeFade: a floating world badge (a station's disc, ring and labels) fades while the
// character stands in the station, so the badge never hides the character under it.
#pragma once

#include <functional>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

namespace app {

/// Sits on the badge's object. While `inside` says the character stands in the station, the
/// badge's canvas (through `Group`) and its `Labels` ease toward `hiddenAlpha`; once it leaves
/// they ease back to their own alpha. The labels' colours keep their hue: only alpha changes.
class BadgeFade : public platform::Behaviour {
 public:
  /// Whether the character stands in the station now.
  std::function<bool()> inside;
  platform::Ref<platform::CanvasGroup> Group;
  std::vector<platform::Ref<platform::TextLabel>> Labels;
  /// The badge's alpha (times its own) while the character is inside.
  float hiddenAlpha = 0.2f;
  /// Seconds of a whole fade either way.
  float fadeSeconds = 0.2f;

  /// The fade now: 1 shown, hiddenAlpha faded.
  float alpha() const { return alpha_; }

  void Awake() override;
  void Update() override;

 private:
  void Apply();
  float alpha_ = 1.0f;
  std::vector<float> labelAlpha_;  // each label's own alpha, taken when the badge wakes
};

}  // namespace app
