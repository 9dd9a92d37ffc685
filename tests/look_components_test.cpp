// The small look components of the level: a sheet kept level under a tilted holder, a blob
// shadow pinned to the floor that shrinks and fades with height, and a steady spin.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/look/blob_shadow.h"
#include "app/look/level_sheet.h"
#include "app/look/spinner.h"
#include "app/look/stack_sway.h"
#include "platform/core/frame.h"
#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/motion/motion_preference.h"
#include "platform/render/render.h"
#include "player/backpack.h"

namespace {

class LookComponentsTest : public ::testing::Test {
 protected:
  platform::World world;
  platform::FixedStepDriver driver{world};
};

TEST_F(LookComponentsTest, ASheetLiesLevelWithItsHoldersHeadingWhateverTheTilt) {
  platform::GameObject& holder = world.CreateObject("PaperTile");
  platform::GameObject& sheet = world.CreateObject("Skinned", &holder.transform());
  sheet.AddComponent<app::LevelSheet>();
  struct Case {
    glm::vec3 holderEuler;
    float heading;  ///< expected yaw of the sheet, degrees
  };
  const Case cases[] = {
      {{0.0f, 0.0f, 0.0f}, 0.0f},     // carried, untilted
      {{0.0f, 8.0f, 0.0f}, 8.0f},     // carried, turned a little in the stack
      {{90.0f, 0.0f, 0.0f}, 0.0f},    // laid on a cell
      {{45.0f, 30.0f, 0.0f}, 30.0f},  // turning over in flight
      {{0.0f, 120.0f, 25.0f}, 120.0f},
  };
  for (const Case& c : cases) {
    holder.transform().SetEulerAngles(c.holderEuler);
    driver.Step();
    const glm::quat turn = sheet.transform().rotation();
    const glm::vec3 up = turn * glm::vec3(0, 1, 0);
    EXPECT_NEAR(up.y, 1.0f, 1e-4f) << "holder " << c.holderEuler.x << "," << c.holderEuler.y;
    const glm::vec3 forward = turn * glm::vec3(0, 0, 1);
    EXPECT_NEAR(glm::degrees(std::atan2(forward.x, forward.z)), c.heading, 0.05f);
  }
}

TEST_F(LookComponentsTest, ABlobShadowStaysOnTheFloorAndShrinksAndFadesWithHeight) {
  platform::GameObject& coin = world.CreateObject("Coin");
  app::BlobShadow& shadow = app::BlobShadow::AddTo(world, coin, 0.6f);
  const auto* sprite = shadow.gameObject().GetComponent<platform::SpriteRenderer>();
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->sprite, "BlobShadow");
  EXPECT_GE(sprite->sortingOrder, 0) << "drawn over the floor layer, not under it";

  coin.transform().SetPosition({2.0f, 0.0f, -3.0f});
  driver.Step();
  EXPECT_EQ(shadow.transform().position(), glm::vec3(2.0f, app::BlobShadow::kLift, -3.0f));
  const glm::vec2 onFloor = sprite->size;
  const float onFloorAlpha = sprite->color.a;
  EXPECT_FLOAT_EQ(onFloor.x, 0.6f);

  coin.transform().SetPositionAndRotation({2.5f, 1.5f, -3.0f},
                                          platform::EulerToQuat({30.0f, 60.0f, 10.0f}));
  driver.Step();
  const glm::vec3 under = shadow.transform().position();
  EXPECT_NEAR(under.x, 2.5f, 1e-5f);
  EXPECT_NEAR(under.y, app::BlobShadow::kLift, 1e-5f);
  EXPECT_NEAR(under.z, -3.0f, 1e-5f);
  EXPECT_NEAR(std::abs(glm::dot(shadow.transform().rotation(), glm::quat(1, 0, 0, 0))), 1.0f, 1e-5f)
      << "flat on the floor whatever the coin's turn";
  EXPECT_LT(sprite->size.x, onFloor.x);
  EXPECT_LT(sprite->color.a, onFloorAlpha);
  EXPECT_GT(sprite->size.x, 0.0f);
}

TEST_F(LookComponentsTest, ASpinnerTurnsAtItsRateAboutTheVerticalOnly) {
  platform::GameObject& coin = world.CreateObject("Spin");
  auto& spinner = coin.AddComponent<app::Spinner>();
  spinner.degreesPerSecond = 90.0f;
  driver.RunFor(1.0f);
  const glm::vec3 forward = coin.transform().localRotation() * glm::vec3(0, 0, 1);
  EXPECT_NEAR(forward.y, 0.0f, 1e-5f);
  EXPECT_NEAR(glm::degrees(std::atan2(forward.x, forward.z)), 90.0f, 0.5f);
  driver.RunFor(3.5f);  // 405 degrees in all: past a whole turn, it goes on around
  const glm::vec3 later = coin.transform().localRotation() * glm::vec3(0, 0, 1);
  EXPECT_NEAR(glm::degrees(std::atan2(later.x, later.z)), 45.0f, 0.5f);
}

}  // namespace

// A backpack with its sway under a running figure, one frame in.
class StackSwayTest : public ::testing::Test {
 protected:
  StackSwayTest() {
    sway.backpack = pack;
    driver.Step(1);
  }
  ~StackSwayTest() override { pack.PaperTiles.clear(); }

  platform::World world;
  platform::FixedStepDriver driver{world, platform::Time::kFixedStep};
  platform::GameObject& holder = world.CreateObject("Figure");
  platform::GameObject& packObject = world.CreateObject("Backpack", &holder.transform());
  Backpack& pack = packObject.AddComponent<Backpack>();
  app::StackSway& sway = packObject.AddComponent<app::StackSway>();
};

// The carried stack leans back with the run (a spring that settles, never past its limit),
// stands up again when the run stops, and squashes for a moment when a sheet lands on it.
TEST_F(StackSwayTest, LeansWithTheRunAndSquashesWhenASheetLands) {
  float leanMax = 0.0f;
  for (int i = 0; i < 90; ++i) {  // running at 6 units a second
    holder.transform().SetPosition(holder.transform().position() + glm::vec3(0, 0, 0.1f));
    driver.Step(1);
    const float pitch = -packObject.transform().localEulerAngles().x;
    leanMax = std::max(leanMax, std::remainder(pitch, 360.0f));
  }
  const float leaning = std::remainder(-packObject.transform().localEulerAngles().x, 360.0f);
  EXPECT_GT(leaning, 5.0f) << "leaning back";
  EXPECT_LE(leanMax, sway.maxLean * 1.3f) << "a spring's small overshoot at most";
  driver.Step(120);  // standing still
  EXPECT_NEAR(std::remainder(packObject.transform().localEulerAngles().x, 360.0f), 0.0f, 0.5f);

  const glm::vec3 rest = packObject.transform().localScale();
  pack.PaperTiles.push_back(nullptr);  // a sheet arrives (only the count is read)
  driver.Step(3);
  EXPECT_LT(packObject.transform().localScale().y, rest.y) << "squashed";
  driver.Step(30);
  EXPECT_NEAR(packObject.transform().localScale().y, rest.y, 1e-3f) << "and back";
}

// While less motion is asked for the stack stands upright and still through a run, and a sheet
// landing on it leaves its size alone.
TEST_F(StackSwayTest, StandsStillWhileMotionIsReduced) {
  platform::MotionPreference::SetReduced(true);
  const glm::vec3 rest = packObject.transform().localScale();
  for (int i = 0; i < 90; ++i) {
    holder.transform().SetPosition(holder.transform().position() + glm::vec3(0, 0, 0.1f));
    if (i == 45) pack.PaperTiles.push_back(nullptr);
    driver.Step(1);
    EXPECT_NEAR(std::remainder(packObject.transform().localEulerAngles().x, 360.0f), 0.0f, 1e-3f);
    EXPECT_NEAR(std::remainder(packObject.transform().localEulerAngles().z, 360.0f), 0.0f, 1e-3f);
    EXPECT_EQ(packObject.transform().localScale(), rest);
  }
  platform::MotionPreference::SetReduced(false);
}
