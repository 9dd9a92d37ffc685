// The persistent interface: one instance for the run that survives scene loads, and the money
// counter that follows the map's money on the map and in a level, every frame.
#include "map/persistent_ui_manager.h"

#include <string>

#include <gtest/gtest.h>

#include "app/level_scene.h"
#include "app/persistent_interface.h"
#include "game/game_manager.h"
#include "map/map_manager.h"
#include "map/ui_manager.h"
#include "platform/core/frame.h"
#include "platform/core/scene.h"
#include "platform/core/world.h"
#include "platform/storage/storage.h"
#include "platform/ui/ui.h"
#include "publisher/remote_config.h"
#include "support/level_fixture.h"

namespace {

using platform::GameObject;

// The map scene alone, as the loading screen leaves it: no level has been loaded.
class PersistentMapTest : public ::testing::Test {
 protected:
  PersistentMapTest() {
    platform::Store().DeleteAll();
    RemoteConfig::GetInstance().ClearForTesting();
  }
  void Boot() {
    app::RegisterScenes(world);
    world.scenes().Load(app::kMapScene);
    driver.Step();
  }
  const std::string& Counter() { return PersistentUIManager::instance->CurrencyText->text; }
  int Count() { return int(world.FindObjectsOfType<PersistentUIManager>(true).size()); }

  platform::World world;
  platform::FixedStepDriver driver{world};
};

TEST_F(PersistentMapTest, TheCounterShowsTheStoredMoneyOnTheMapAndFollowsIt) {
  platform::Store().SetString(GameManager::kSaveKey, R"({"Money":250})");
  Boot();
  ASSERT_NE(PersistentUIManager::instance.get(), nullptr);
  EXPECT_EQ(Counter(), "250") << "a returning player's coins, before any level";
  for (int money : {0, 9, 12345, -3}) {
    MapManager::instance->TotalCurrency = money;
    driver.Step();
    EXPECT_EQ(Counter(), std::to_string(money));
  }
}

TEST_F(PersistentMapTest, WithoutAMapTheCounterKeepsItsText) {
  Boot();
  MapManager::instance->TotalCurrency = 31;
  driver.Step();
  world.Destroy(MapManager::instance->gameObject());
  driver.Step(2);
  ASSERT_EQ(MapManager::instance.get(), nullptr);
  EXPECT_EQ(Counter(), "31");
}

TEST_F(PersistentMapTest, TheFirstInstanceIsKeptAndALaterOneRemovesItsObject) {
  Boot();
  PersistentUIManager* first = PersistentUIManager::instance.get();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->gameObject().sceneId(), platform::World::kPersistentScene);
  EXPECT_EQ(first->CanvasRectTransform.get(),
            first->gameObject().GetComponent<platform::RectTransform>());
  app::BuildPersistentInterface(world);
  world.scenes().Load(app::kMapScene);  // the map scene again: its copy removes itself too
  driver.Step();
  EXPECT_EQ(PersistentUIManager::instance.get(), first);
  EXPECT_EQ(Count(), 1);
  int roots = 0;
  for (const auto& object : world.objects())
    if (object->name() == "PersistentUIManager") ++roots;
  EXPECT_EQ(roots, 1) << "a duplicate takes its whole object with it";
}

// A persistent interface on its way out (destroyed this frame) does not hold the instance
// against the one built in the same frame.
TEST_F(PersistentMapTest, AnInstanceBeingDestroyedGivesWayToTheNewOne) {
  Boot();
  world.Destroy(PersistentUIManager::instance->gameObject());
  app::BuildPersistentInterface(world);
  PersistentUIManager* fresh = PersistentUIManager::instance.get();
  driver.Step();
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(PersistentUIManager::instance.get(), fresh);
  EXPECT_EQ(Count(), 1);
  MapManager::instance->TotalCurrency = 8;
  driver.Step();
  EXPECT_EQ(Counter(), "8");
}

// A level whose interface comes up before the persistent one (in the same frame) still takes
// its coin when it starts.
TEST_F(PersistentMapTest, ALevelBuiltFirstTakesTheCoinWhenItStarts) {
  app::RegisterScenes(world);
  world.scenes().Load(app::kLevelScene);
  ASSERT_NE(UIManager::instance.get(), nullptr);
  EXPECT_FALSE(UIManager::instance->CurrenctCoin);
  app::BuildPersistentInterface(world);
  driver.Step();
  ASSERT_NE(PersistentUIManager::instance.get(), nullptr);
  EXPECT_EQ(UIManager::instance->CurrenctCoin.get(),
            PersistentUIManager::instance->CurrencyCoin.get());
}

// In a level: the same counter, every frame, and the coin it pulses.
class PersistentLevelTest : public ::testing::Test {
 protected:
  const std::string& Counter() { return PersistentUIManager::instance->CurrencyText->text; }
  platform::World& world() { return fixture.world; }

  LevelFixture fixture;
};

TEST_F(PersistentLevelTest, TheCounterFollowsTheMoneyEveryFrameInALevel) {
  ASSERT_NE(PersistentUIManager::instance.get(), nullptr);
  for (int frame = 0; frame < 10; ++frame) {
    MapManager::instance->TotalCurrency = 100 + frame * 7;
    fixture.driver.Step();
    ASSERT_EQ(Counter(), std::to_string(100 + frame * 7)) << "frame " << frame;
  }
}

TEST_F(PersistentLevelTest, TheInterfaceSurvivesALevelLoadAndTheNewLevelPulsesItsCoin) {
  PersistentUIManager* persistent = PersistentUIManager::instance.get();
  ASSERT_NE(persistent, nullptr);
  platform::Ref<UIManager> oldLevel(*UIManager::instance);
  world().scenes().Load(app::kLevelScene);
  fixture.driver.Step();
  EXPECT_FALSE(oldLevel) << "the level was replaced";
  ASSERT_EQ(PersistentUIManager::instance.get(), persistent);
  EXPECT_TRUE(persistent->gameObject().activeInHierarchy());
  MapManager::instance->TotalCurrency = 64;
  fixture.driver.Step();
  EXPECT_EQ(Counter(), "64");

  UIManager& level = *UIManager::instance;
  ASSERT_EQ(level.CurrenctCoin.get(), persistent->CurrencyCoin.get());
  platform::Transform& coin = persistent->CurrencyCoin->transform();
  level.CurrencyAnim();
  fixture.driver.Step(3);
  EXPECT_GT(coin.localScale().x, 1.0f) << "the pulse grows the persistent coin";
  fixture.driver.Step(10);
  EXPECT_NEAR(coin.localScale().x, 1.0f, 1e-4f) << "and shrinks it back";
}

}  // namespace
