// Easing curves: the usual polynomial, sine, exponential, back, bounce and elastic shapes.
#include "platform/motion/ease.h"

#include <cmath>

namespace platform {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kBack = 1.70158f;  // overshoot of the Back curves (about 10 %)
// Each half of InOutBack is drawn at half height, which would halve the overshoot too; the factor
// raises the constant to about 2.59 so that each half still overshoots by about 10 %.
constexpr float kBackInOut = kBack * 1.525f;
// Multiplies an angle counted in units of 10t, so one full swing takes 3 units, or 0.3 of the
// progress. The InOut constant works on 20t, where a swing of 4.5 units takes 0.225.
constexpr float kElasticPeriod = 2.0f * kPi / 3.0f;
constexpr float kElasticInOutPeriod = 2.0f * kPi / 4.5f;

// Float parameters turn integer exponents such as 2 into floats, which keeps std::pow in single
// precision; a float base with an int exponent would be computed in double.
float Pow(float base, float exponent) {
  return std::pow(base, exponent);
}

// Four arcs of one parabola, each re-centred on its own middle and raised so that it meets its
// neighbours at 1. kScale is kSpan squared, so the first arc reaches 1 exactly at t = 1 / 2.75.
// For t = 0.5 the second arc applies: t becomes about -0.045 and the result is 0.015625 + 0.75 =
// 0.765625.
float OutBounce(float t) {
  constexpr float kScale = 7.5625f;
  constexpr float kSpan = 2.75f;
  if (t < 1.0f / kSpan) return kScale * t * t;
  if (t < 2.0f / kSpan) {
    t -= 1.5f / kSpan;
    return kScale * t * t + 0.75f;
  }
  if (t < 2.5f / kSpan) {
    t -= 2.25f / kSpan;
    return kScale * t * t + 0.9375f;
  }
  t -= 2.625f / kSpan;
  return kScale * t * t + 0.984375f;
}

// The curve on the open interval (0, 1); the ends are pinned by EaseValue.
float Interior(Ease ease, float t) {
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::InQuad:
      return t * t;
    case Ease::OutQuad:
      return 1.0f - (1.0f - t) * (1.0f - t);
    case Ease::InOutQuad:
      // The second half is the first turned about (0.5, 0.5): t = 0.25 gives 0.125 and t = 0.75
      // gives 0.875.
      return t < 0.5f ? 2.0f * t * t : 1.0f - Pow(2.0f - 2.0f * t, 2) / 2.0f;
    case Ease::InCubic:
      return t * t * t;
    case Ease::OutCubic:
      return 1.0f - Pow(1.0f - t, 3);
    case Ease::InOutCubic:
      return t < 0.5f ? 4.0f * t * t * t : 1.0f - Pow(2.0f - 2.0f * t, 3) / 2.0f;
    case Ease::InQuart:
      return Pow(t, 4);
    case Ease::OutQuart:
      return 1.0f - Pow(1.0f - t, 4);
    case Ease::InOutQuart:
      return t < 0.5f ? 8.0f * Pow(t, 4) : 1.0f - Pow(2.0f - 2.0f * t, 4) / 2.0f;
    case Ease::InSine:
      return 1.0f - std::cos(t * kPi / 2.0f);
    case Ease::OutSine:
      return std::sin(t * kPi / 2.0f);
    case Ease::InOutSine:
      return -(std::cos(kPi * t) - 1.0f) / 2.0f;
    case Ease::InExpo:
      // Does not reach 0 by itself: near t = 0 it is about 0.001, so the pinned start in EaseValue
      // matters here. OutExpo likewise stops about 0.001 short of 1.
      return Pow(2.0f, 10.0f * t - 10.0f);
    case Ease::OutExpo:
      return 1.0f - Pow(2.0f, -10.0f * t);
    case Ease::InOutExpo:
      return t < 0.5f ? Pow(2.0f, 20.0f * t - 10.0f) / 2.0f
                      : (2.0f - Pow(2.0f, -20.0f * t + 10.0f)) / 2.0f;
    case Ease::InBack:
      // Negative until t passes about 0.63; at t = 0.5 it is about -0.088.
      return (kBack + 1.0f) * t * t * t - kBack * t * t;
    case Ease::OutBack:
      return 1.0f + (kBack + 1.0f) * Pow(t - 1.0f, 3) + kBack * Pow(t - 1.0f, 2);
    case Ease::InOutBack:
      return t < 0.5f ? (Pow(2.0f * t, 2) * ((kBackInOut + 1.0f) * 2.0f * t - kBackInOut)) / 2.0f
                      : (Pow(2.0f * t - 2.0f, 2) *
                             ((kBackInOut + 1.0f) * (2.0f * t - 2.0f) + kBackInOut) +
                         2.0f) /
                            2.0f;
    case Ease::InBounce:
      return 1.0f - OutBounce(1.0f - t);
    case Ease::OutBounce:
      return OutBounce(t);
    case Ease::InOutBounce:
      return t < 0.5f ? (1.0f - OutBounce(1.0f - 2.0f * t)) / 2.0f
                      : (1.0f + OutBounce(2.0f * t - 1.0f)) / 2.0f;
    case Ease::InElastic:
      // The 10.75 shift puts the sine at -1 when t = 1, so the curve arrives at 1; OutElastic's
      // 0.75 does the same for 0 at t = 0.
      return -Pow(2.0f, 10.0f * t - 10.0f) * std::sin((10.0f * t - 10.75f) * kElasticPeriod);
    case Ease::OutElastic:
      return Pow(2.0f, -10.0f * t) * std::sin((10.0f * t - 0.75f) * kElasticPeriod) + 1.0f;
    case Ease::InOutElastic:
      // With 11.125 the sine is -1 at t = 0.5, so both branches give 0.5 there and join without a
      // jump.
      return t < 0.5f ? -(Pow(2.0f, 20.0f * t - 10.0f) *
                          std::sin((20.0f * t - 11.125f) * kElasticInOutPeriod)) /
                            2.0f
                      : (Pow(2.0f, -20.0f * t + 10.0f) *
                         std::sin((20.0f * t - 11.125f) * kElasticInOutPeriod)) /
                                2.0f +
                            1.0f;
  }
  // Reached only by a value that is no member of Ease, which then behaves as Linear.
  return t;
}

}  // namespace

float EaseValue(Ease ease, float t) {
  // Pinned ends: a tween must land exactly on its start and end values whatever the curve.
  if (!(t > 0.0f)) return 0.0f;  // also catches NaN
  // Positive infinity ends here too, so Interior only gets values strictly between 0 and 1.
  if (t >= 1.0f) return 1.0f;
  return Interior(ease, t);
}

// Returns string literals, so the pointer stays valid for the whole run and must not be freed. A
// new curve needs a case here and in Interior, and an entry in kAllEases.
const char* EaseName(Ease ease) {
  switch (ease) {
    case Ease::Linear:
      return "Linear";
    case Ease::InQuad:
      return "InQuad";
    case Ease::OutQuad:
      return "OutQuad";
    case Ease::InOutQuad:
      return "InOutQuad";
    case Ease::InCubic:
      return "InCubic";
    case Ease::OutCubic:
      return "OutCubic";
    case Ease::InOutCubic:
      return "InOutCubic";
    case Ease::InQuart:
      return "InQuart";
    case Ease::OutQuart:
      return "OutQuart";
    case Ease::InOutQuart:
      return "InOutQuart";
    case Ease::InSine:
      return "InSine";
    case Ease::OutSine:
      return "OutSine";
    case Ease::InOutSine:
      return "InOutSine";
    case Ease::InExpo:
      return "InExpo";
    case Ease::OutExpo:
      return "OutExpo";
    case Ease::InOutExpo:
      return "InOutExpo";
    case Ease::InBack:
      return "InBack";
    case Ease::OutBack:
      return "OutBack";
    case Ease::InOutBack:
      return "InOutBack";
    case Ease::InBounce:
      return "InBounce";
    case Ease::OutBounce:
      return "OutBounce";
    case Ease::InOutBounce:
      return "InOutBounce";
    case Ease::InElastic:
      return "InElastic";
    case Ease::OutElastic:
      return "OutElastic";
    case Ease::InOutElastic:
      return "InOutElastic";
  }
  return "Unknown";
}

}  // namespace platform
