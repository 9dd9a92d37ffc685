// Ease curves: pinned ends, the mirror relations between In, Out and InOut, and smoothness.
#include "platform/motion/ease.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

namespace platform {
namespace {

class EveryEase : public testing::TestWithParam<Ease> {};

TEST_P(EveryEase, IsExactAtBothEndsAndClampsOutside) {
  const Ease ease = GetParam();
  EXPECT_EQ(EaseValue(ease, 0.0f), 0.0f);
  EXPECT_EQ(EaseValue(ease, 1.0f), 1.0f);
  EXPECT_EQ(EaseValue(ease, -0.5f), 0.0f);
  EXPECT_EQ(EaseValue(ease, 1.5f), 1.0f);
  EXPECT_EQ(EaseValue(ease, std::nanf("")), 0.0f);
}

// A curve built from pieces (bounce, the InOut halves) must not jump where the pieces meet,
// nor next to the pinned ends.
TEST_P(EveryEase, HasNoJumps) {
  const Ease ease = GetParam();
  constexpr int kSteps = 2000;
  float previous = EaseValue(ease, 0.0f);
  for (int i = 1; i <= kSteps; ++i) {
    float value = EaseValue(ease, static_cast<float>(i) / kSteps);
    EXPECT_LT(std::abs(value - previous), 0.03f) << "at t = " << float(i) / kSteps;
    previous = value;
  }
}

INSTANTIATE_TEST_SUITE_P(Ease, EveryEase, testing::ValuesIn(kAllEases),
                         [](const testing::TestParamInfo<Ease>& info) {
                           return std::string(EaseName(info.param));
                         });

TEST(EaseNames, AreDistinctAndKnown) {
  std::set<std::string> names;
  for (Ease ease : kAllEases) {
    EXPECT_NE(std::string(EaseName(ease)), "Unknown");
    names.insert(EaseName(ease));
  }
  EXPECT_EQ(names.size(), std::size(kAllEases));
}

struct MirrorPair {
  Ease in;
  Ease out;
  Ease inOut;
};

// Out(t) = 1 - In(1 - t), and InOut runs In over the first half and Out over the second.
TEST(EaseMirrors, OutMirrorsInAndInOutJoinsThem) {
  const MirrorPair pairs[] = {
      {Ease::InQuad, Ease::OutQuad, Ease::InOutQuad},
      {Ease::InCubic, Ease::OutCubic, Ease::InOutCubic},
      {Ease::InQuart, Ease::OutQuart, Ease::InOutQuart},
      {Ease::InSine, Ease::OutSine, Ease::InOutSine},
      {Ease::InExpo, Ease::OutExpo, Ease::InOutExpo},
      {Ease::InBounce, Ease::OutBounce, Ease::InOutBounce},
      {Ease::InElastic, Ease::OutElastic, Ease::InOutElastic},
      {Ease::InBack, Ease::OutBack, Ease::InOutBack},
  };
  for (const MirrorPair& pair : pairs) {
    SCOPED_TRACE(EaseName(pair.in));
    for (float t = 0.05f; t < 1.0f; t += 0.05f) {
      EXPECT_NEAR(EaseValue(pair.out, t), 1.0f - EaseValue(pair.in, 1.0f - t), 1e-4f) << t;
      EXPECT_NEAR(EaseValue(pair.inOut, t), 1.0f - EaseValue(pair.inOut, 1.0f - t), 1e-4f) << t;
    }
    EXPECT_NEAR(EaseValue(pair.inOut, 0.5f), 0.5f, 1e-4f);
  }
  // Elastic and Back shape their InOut with constants of its own, so they are left out here.
  for (const MirrorPair& pair : {pairs[0], pairs[1], pairs[2], pairs[3], pairs[4], pairs[5]}) {
    SCOPED_TRACE(EaseName(pair.inOut));
    EXPECT_NEAR(EaseValue(pair.inOut, 0.2f), EaseValue(pair.in, 0.4f) / 2.0f, 1e-4f);
  }
}

TEST(EaseShapes, KnownValuesAndOvershoot) {
  EXPECT_FLOAT_EQ(EaseValue(Ease::Linear, 0.3f), 0.3f);
  EXPECT_FLOAT_EQ(EaseValue(Ease::OutQuad, 0.5f), 0.75f);
  EXPECT_FLOAT_EQ(EaseValue(Ease::InQuad, 0.5f), 0.25f);
  EXPECT_FLOAT_EQ(EaseValue(Ease::InCubic, 0.5f), 0.125f);
  EXPECT_NEAR(EaseValue(Ease::OutSine, 0.5f), std::sqrt(0.5f), 1e-6f);
  // Back goes past the end (about 10 %) before settling; In goes below the start first.
  float maxOutBack = 0.0f;
  float minInBack = 0.0f;
  float minBounce = 1.0f;
  float maxBounce = 0.0f;
  float maxOutElastic = 0.0f;
  for (float t = 0.01f; t < 1.0f; t += 0.01f) {
    maxOutBack = std::max(maxOutBack, EaseValue(Ease::OutBack, t));
    minInBack = std::min(minInBack, EaseValue(Ease::InBack, t));
    minBounce = std::min(minBounce, EaseValue(Ease::OutBounce, t));
    maxBounce = std::max(maxBounce, EaseValue(Ease::OutBounce, t));
    maxOutElastic = std::max(maxOutElastic, EaseValue(Ease::OutElastic, t));
  }
  EXPECT_NEAR(maxOutBack, 1.1f, 0.01f);
  EXPECT_NEAR(minInBack, -0.1f, 0.01f);
  EXPECT_GE(minBounce, 0.0f);  // a bounce never passes the end
  EXPECT_LE(maxBounce, 1.0f);
  EXPECT_GT(maxOutElastic, 1.2f);
}

}  // namespace
}  // namespace platform
