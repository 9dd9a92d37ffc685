// BadgeFade: the badge's alpha eased toward shown or faded, written into its canvas group and
// its labels.
#include "app/look/badge_fade.h"

#include <algorithm>

#include "platform/core/world.h"

namespace app {

void BadgeFade::Awake() {
  labelAlpha_.clear();
  for (const auto& label : Labels) labelAlpha_.push_back(label ? label->color.a : 1.0f);
  Apply();
}

void BadgeFade::Update() {
  const float goal = inside && inside() ? std::clamp(hiddenAlpha, 0.0f, 1.0f) : 1.0f;
  const float dt = world().time().deltaTime;
  const float step = fadeSeconds > 0.0f ? dt / fadeSeconds : 1.0f;
  alpha_ = alpha_ < goal ? std::min(goal, alpha_ + step) : std::max(goal, alpha_ - step);
  Apply();
}

void BadgeFade::Apply() {
  if (Group) Group->alpha = alpha_;
  for (size_t i = 0; i < Labels.size() && i < labelAlpha_.size(); ++i)
    if (platform::TextLabel* label = Labels[i].get()) label->color.a = labelAlpha_[i] * alpha_;
}

}  // namespace app
