// SDKManager: instance and persistence, the frame-rate target, the social SDK's start-up
// (activation, failure) and the render resolution asked for on the first tick.
#include "services/sdk_manager.h"

#include <vector>

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/social_sdk.h"
#include "platform/core/world.h"

namespace {

platform::SocialSdk& Sdk() {
  // One instance serves the whole process, so its state would pass from test to test; the fixture
  // resets it both before and after each one.
  return platform::SocialSdk::Instance();
}

class SDKManagerTest : public ::testing::Test {
 protected:
  SDKManagerTest() { Sdk().ResetForTesting(); }
  ~SDKManagerTest() override { Sdk().ResetForTesting(); }

  SDKManager& Create(glm::vec2 display = {1080.0f, 1920.0f}) {
    // Created inactive so that the display size is in place before activation starts the
    // component.
    platform::GameObject& object = world.CreateObject("SDKManager", nullptr, false);
    SDKManager& manager = object.AddComponent<SDKManager>();
    manager.displayPixels = display;
    object.SetActive(true);
    return manager;
  }

  platform::World world;
};

TEST_F(SDKManagerTest, ClaimsTheInstanceSurvivesLoadsAndAsksForSixtyFrames) {
  // Starts at a value other than 60, so the check below proves that the manager set it.
  world.time().targetFrameRate = 30;
  SDKManager& manager = Create();
  EXPECT_EQ(SDKManager::instance.get(), &manager);
  EXPECT_EQ(manager.gameObject().sceneId(), platform::World::kPersistentScene);
  EXPECT_EQ(world.time().targetFrameRate, 60);

  SDKManager& second = Create();
  // The duplicate's object is destroyed by the next frame. The Ref turns empty then, where the
  // plain reference would dangle, so the second manager must not be touched after that frame.
  platform::Ref<platform::GameObject> secondObject(&second.gameObject());
  world.RunFrame(1 / 60.f);
  EXPECT_FALSE(secondObject);
  EXPECT_EQ(SDKManager::instance.get(), &manager);
  EXPECT_EQ(Sdk().activations(), 1) << "the duplicate starts nothing";
}

TEST_F(SDKManagerTest, StartsTheSocialSdkAndReportsTheActivationOnCompletion) {
  platform::LogCapture log;
  Create();
  EXPECT_TRUE(Sdk().IsInitialized());
  EXPECT_EQ(Sdk().activations(), 1);
  EXPECT_TRUE(log.Contains(platform::LogLevel::Info, Sdk().AppId()));
}

TEST_F(SDKManagerTest, AnAlreadyInitialisedSdkIsOnlyToldOfTheActivation) {
  // Initialised before the log is captured, so an app id in the log could only come from a second
  // initialisation by the manager.
  Sdk().Init(nullptr);
  platform::LogCapture log;
  Create();
  EXPECT_EQ(Sdk().activations(), 1);
  EXPECT_FALSE(log.Contains(Sdk().AppId())) << "no second initialisation";
}

TEST_F(SDKManagerTest, AFailedInitialisationIsLoggedWithoutAnActivation) {
  // Has to come before Create, because activating the manager already starts the SDK.
  Sdk().SimulateFailures(true);
  platform::LogCapture log;
  Create();
  EXPECT_FALSE(Sdk().IsInitialized());
  EXPECT_EQ(Sdk().activations(), 0);
  EXPECT_TRUE(log.Contains(platform::LogLevel::Error, "social SDK"));
}

TEST_F(SDKManagerTest, TheFirstTickAsksFor720AcrossInTheDisplaysShapeFullScreenAt60Hz) {
  struct Case {
    glm::vec2 display;
    int height;
  };
  // The height is 720 * height / width: 720 * 3200 / 1440 = 1600, and a landscape 1920x1080 gives
  // 405. The width stays 720 in both orientations.
  const Case cases[] = {
      {{1080, 1920}, 1280},
      {{1284, 2778}, 1557},  // 1557.76: the height is floored
      {{1440, 3200}, 1600},
      {{1920, 1080}, 405},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    // Each case gets its own world, because a second manager beside the first would be removed as
    // a duplicate.
    platform::World fresh;
    platform::GameObject& object = fresh.CreateObject("SDKManager", nullptr, false);
    SDKManager& manager = object.AddComponent<SDKManager>();
    manager.displayPixels = c.display;
    std::vector<SDKManager::ScreenResolution> applied;
    manager.applyResolution = [&](const SDKManager::ScreenResolution& r) { applied.push_back(r); };
    object.SetActive(true);
    EXPECT_FALSE(manager.requestedResolution) << "not before the first tick";

    fresh.RunFrame(1 / 60.f);
    // The second frame shows that the resolution is asked for once and not on every tick.
    fresh.RunFrame(1 / 60.f);
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].width, 720);
    EXPECT_EQ(applied[0].height, c.height);
    EXPECT_TRUE(applied[0].fullScreen);
    EXPECT_EQ(applied[0].refreshRate, 60);
    ASSERT_TRUE(manager.requestedResolution);
    EXPECT_EQ(manager.requestedResolution->height, c.height);
  }
}

}  // namespace
