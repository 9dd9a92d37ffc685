// Easing curves: the shapes that map a tween's linear progress to its eased progress.
#pragma once

namespace platform {

/// Named easing curves. Each maps progress t in [0, 1] to eased progress, exactly 0 at t = 0
/// and exactly 1 at t = 1; Back and Elastic overshoot outside [0, 1] in between.
enum class Ease {
  Linear,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InQuart,
  OutQuart,
  InOutQuart,
  InSine,
  OutSine,
  InOutSine,
  InExpo,
  OutExpo,
  InOutExpo,
  InBack,
  OutBack,
  InOutBack,
  InBounce,
  OutBounce,
  InOutBounce,
  InElastic,
  OutElastic,
  InOutElastic,
};

/// Every member of Ease, in declaration order (for tables and tools).
inline constexpr Ease kAllEases[] = {
    Ease::Linear,    Ease::InQuad,      Ease::OutQuad,   Ease::InOutQuad,  Ease::InCubic,
    Ease::OutCubic,  Ease::InOutCubic,  Ease::InQuart,   Ease::OutQuart,   Ease::InOutQuart,
    Ease::InSine,    Ease::OutSine,     Ease::InOutSine, Ease::InExpo,     Ease::OutExpo,
    Ease::InOutExpo, Ease::InBack,      Ease::OutBack,   Ease::InOutBack,  Ease::InBounce,
    Ease::OutBounce, Ease::InOutBounce, Ease::InElastic, Ease::OutElastic, Ease::InOutElastic,
};

/// Eased progress for linear progress `t`; t is clamped to [0, 1] first.
float EaseValue(Ease ease, float t);

/// The curve's name as written in code ("OutQuad"), for logs and test names.
const char* EaseName(Ease ease);

}  // namespace platform
