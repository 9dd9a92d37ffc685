// The character's procedural animation: standing it breathes with its limbs still; running,
// its legs swing against each other and against the arms, and the body bobs and leans; when the
// run stops the limbs come back to rest.
#include "app/look/figure_animation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/core/frame.h"
#include "platform/core/world.h"
#include "platform/render/animator.h"

namespace {

// Signed swing about x in degrees, from a part's local rotation.
float Swing(const platform::GameObject& part) {
  // The rotated +z axis is read back in the y-z plane, with y negated so that a positive turn
  // about x gives a positive angle. A turn of 30 degrees takes +z to (0, -0.5, 0.866), and
  // atan2(0.5, 0.866) is 30 degrees again.
  const glm::vec3 forward = part.transform().localRotation() * glm::vec3(0.0f, 0.0f, 1.0f);
  return glm::degrees(std::atan2(-forward.y, forward.z));
}

class FigureAnimationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::GameObject& figure = world.CreateObject("Figure");
    animator = &figure.AddComponent<platform::Animator>();
    animation = &figure.AddComponent<app::FigureAnimation>();
    animation->Animator = animator;
    rig = &world.CreateObject("Rig", &figure.transform());
    // The rest height is not zero, so a bob that replaced the height instead of adding to it would
    // miss the 0.2 the tests compare with.
    rig->transform().SetLocalPosition({0.0f, 0.2f, 0.0f});
    animation->Rig = rig;
    // The legs hang from the figure and the arms from the rig, so the body's bob and lean carry
    // the arms along but not the legs.
    leftLeg = &world.CreateObject("LeftLeg", &figure.transform());
    rightLeg = &world.CreateObject("RightLeg", &figure.transform());
    leftArm = &world.CreateObject("LeftArm", &rig->transform());
    rightArm = &world.CreateObject("RightArm", &rig->transform());
    animation->LeftLeg = leftLeg;
    animation->RightLeg = rightLeg;
    animation->LeftArm = leftArm;
    animation->RightArm = rightArm;
  }

  platform::World world;
  // Built from the world, so it has to be declared after it.
  platform::FixedStepDriver driver{world};
  platform::Animator* animator = nullptr;
  app::FigureAnimation* animation = nullptr;
  platform::GameObject* rig = nullptr;
  platform::GameObject* leftLeg = nullptr;
  platform::GameObject* rightLeg = nullptr;
  platform::GameObject* leftArm = nullptr;
  platform::GameObject* rightArm = nullptr;
};

TEST_F(FigureAnimationTest, StandingBreathesWithStillLimbs) {
  float lowest = 2.0f, highest = 0.0f;
  // The loop must span a whole breath, or the two extremes below are never both met.
  for (int frame = 0; frame < 240; ++frame) {
    driver.Step();
    for (platform::GameObject* part : {leftLeg, rightLeg, leftArm, rightArm})
      ASSERT_NEAR(Swing(*part), 0.0f, 1e-3f);
    ASSERT_NEAR(rig->transform().localPosition().y, 0.2f, 1e-5f) << "no bob standing";
    lowest = std::min(lowest, rig->transform().localScale().y);
    highest = std::max(highest, rig->transform().localScale().y);
  }
  // The scale goes one breathScale above and one below its middle, hence the factor of two.
  EXPECT_NEAR(highest - lowest, 2.0f * animation->breathScale, 0.005f);
}

TEST_F(FigureAnimationTest, RunningSwingsLegsAndArmsInOppositionAndBobsTheBody) {
  animator->SetBool("Run", true);
  driver.Step(60);  // fully into the run
  float widest = 0.0f;
  float highestBob = 0.0f;
  for (int frame = 0; frame < 120; ++frame) {
    driver.Step();
    const float left = Swing(*leftLeg);
    ASSERT_NEAR(Swing(*rightLeg), -left, 0.01f);
    // With the left leg at half of legSwing, the left arm is expected at minus half of armSwing.
    ASSERT_NEAR(Swing(*leftArm), -left * animation->armSwing / animation->legSwing, 0.05f)
        << "each arm swings against the leg of its side";
    widest = std::max(widest, std::abs(left));
    highestBob = std::max(highestBob, rig->transform().localPosition().y - 0.2f);
    // The bob only lifts the body; it never dips below the rest height.
    ASSERT_GE(rig->transform().localPosition().y, 0.2f - 1e-5f);
  }
  // Frames sample the swing and may step over its peak, so the lower bound is looser than the
  // upper one.
  EXPECT_GT(widest, animation->legSwing * 0.95f);
  EXPECT_LE(widest, animation->legSwing + 0.01f);
  EXPECT_GT(highestBob, animation->bobHeight * 0.9f);
  EXPECT_NEAR(rig->transform().localEulerAngles().x, animation->lean, 0.5f);

  animator->SetBool("Run", false);
  driver.Step(60);
  for (platform::GameObject* part : {leftLeg, rightLeg, leftArm, rightArm})
    EXPECT_NEAR(Swing(*part), 0.0f, 0.5f) << part->name();
  EXPECT_NEAR(rig->transform().localPosition().y, 0.2f, 0.005f);
}

}  // namespace
