// GameManager: upgrade prices and values, the save record "Save_V2" (first run, restore by name,
// remote tuning, the order of LoadSave, unreadable text), the upgrade actions, the instance,
// level start and the whole-picture view.
#include "game/game_manager.h"

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include <chrono>

#include <gtest/gtest.h>

#include "app/level_scene.h"
#include "level/art_database.h"
#include "level/pixel_art.h"
#include "level/pixel_art_image.h"
#include "map/camera_fit.h"
#include "map/map_manager.h"
#include "map/ui_manager.h"
#include "platform/core/frame.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/render.h"
#include "platform/storage/json.h"
#include "platform/storage/storage.h"
#include "platform/storage/stored_record.h"
#include "player/backpack.h"
#include "player/player_controller.h"
#include "publisher/quorvane.h"
#include "publisher/remote_config.h"
#include "support/level_fixture.h"

namespace {

using Upgrade = GameManager::Upgrade;

// Fields other than the name and the level keep their defaults, so a case sets only what it is
// about.
Upgrade MakeUpgrade(std::string name, int level) {
  Upgrade upgrade;
  upgrade.UpgradeName = std::move(name);
  upgrade.UpgradeLevel = level;
  return upgrade;
}

// ---- Prices and level values -------------------------------------------------------------

struct CostCase {
  // With prices listed, startCost plays no part; the case with 999 shows it.
  std::vector<int> prices;
  int startCost;
  int level;
  int expected;
};

TEST(UpgradeCost, FollowsPricesThenTheirLastEntryThenHalfStepsOfStartCost) {
  // Without prices the cost is StartCost plus level times half of StartCost in whole numbers: 100
  // at level 3 gives 100 + 3 * 50 = 250. The last two cases would come to 3,000,000,000 and
  // 3,100,000,000, beyond an int, and stop at INT_MAX.
  const CostCase cases[] = {
      {{10, 20, 40}, 0, 0, 10},
      {{10, 20, 40}, 0, 2, 40},
      {{10, 20, 40}, 999, 5, 40},
      {{}, 100, 0, 100},
      {{}, 100, 1, 150},
      {{}, 100, 3, 250},
      {{}, 15, 1, 22},
      {{}, 15, 2, 29},  // the step of 15 truncates to 7
      // Near the limit the price saturates instead of wrapping to a negative one.
      {{}, 50000000, 1, 75000000},
      {{}, 2000000000, 1, INT_MAX},
      {{}, 100000000, 60, INT_MAX},
  };
  for (const CostCase& c : cases) {
    Upgrade upgrade = MakeUpgrade("Speed", c.level);
    upgrade.Prices = c.prices;
    upgrade.StartCost = c.startCost;
    EXPECT_EQ(upgrade.Cost(), c.expected) << "start cost " << c.startCost << ", level " << c.level
                                          << ", " << c.prices.size() << " prices";
  }
}

struct ValueCase {
  // When this list is empty the value comes from the default, the maximum and the maximum level
  // instead.
  std::vector<float> values;
  int defaultValue, maxValue, maxLevel, level;
  float expected;
};

TEST(UpgradeValue, RemapsWithoutValuesAndIndexesOrClampsToTheLastValue) {
  // Without values the line runs from DefaultValue at level 0 to MaxValue at MaxLevel: level 4 of
  // 10 between 5 and 10 gives 5 + 5 * 0.4 = 7. With values the level is an index, and level 5 in a
  // list of three takes the last one.
  const ValueCase cases[] = {
      {{}, 5, 10, 10, 0, 5.0f},      {{}, 5, 10, 10, 4, 7.0f},
      {{}, 5, 10, 10, 12, 11.0f},  // beyond MaxLevel the line goes on
      {{4, 5, 6}, 0, 0, 0, 1, 5.0f}, {{4, 5, 6}, 0, 0, 0, 5, 6.0f},
      {{12.7f}, 0, 0, 0, 0, 12.7f},
  };
  for (const ValueCase& c : cases) {
    Upgrade upgrade = MakeUpgrade("Speed", c.level);
    upgrade.Values = c.values;
    upgrade.DefaultValue = c.defaultValue;
    upgrade.MaxValue = c.maxValue;
    upgrade.MaxLevel = c.maxLevel;
    EXPECT_FLOAT_EQ(upgrade.LevelValue(), c.expected) << "level " << c.level;
  }
}

TEST(Remap, IsLinearAndUnclamped) {
  // The arguments are the value, the source range, then the target range. A source range may run
  // downwards: 2.5 between 10 and 0 is (2.5 - 10) / (0 - 10) = 0.75 of the way.
  EXPECT_FLOAT_EQ(ExtensionMethods::Remap(15.0f, 0.0f, 10.0f, 0.0f, 100.0f), 150.0f);
  EXPECT_FLOAT_EQ(ExtensionMethods::Remap(-1.0f, 0.0f, 10.0f, 5.0f, 10.0f), 4.5f);
  EXPECT_FLOAT_EQ(ExtensionMethods::Remap(2.5f, 10.0f, 0.0f, 0.0f, 1.0f), 0.75f);
}

// ---- A level scene with a map, a player and the interface ---------------------------------

class GameManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The store, the remote texts and the analytics events are shared by the whole process, so
    // leftovers of an earlier test would decide whether this one sees a first run.
    platform::Store().DeleteAll();
    RemoteConfig::GetInstance().ClearForTesting();
    Quorvane::Analytics().Clear();

    map = &world.CreateObject("Map").AddComponent<MapManager>();
    // A recognizable amount: a first run has to write it into the record, and a load that cannot
    // read the money has to leave it standing.
    map->TotalCurrency = 42;

    platform::GameObject& playerObject = world.CreateObject("Player");
    player = &playerObject.AddComponent<PlayerController>();
    backpack = &playerObject.AddComponent<Backpack>();
    player->Backpack = backpack;

    platform::GameObject& uiObject = world.CreateObject("UI");
    ui = &uiObject.AddComponent<UIManager>();
    // Bigview starts active and Return inactive, so a test that finds Bigview hidden knows the
    // manager hid it.
    ui->Bigview = &world.CreateObject("Bigview", &uiObject.transform());
    ui->Return = &world.CreateObject("Return", &uiObject.transform(), false);
  }
  // Cleared here as well, because the remote texts outlive the fixture and would reach later tests
  // that do not use it.
  void TearDown() override { RemoteConfig::GetInstance().ClearForTesting(); }

  // Speed: 5 at level 0 to 10 at level 10. Stack Size: listed values. Zoom Out: maximum 2.
  static std::vector<Upgrade> ConfiguredUpgrades() {
    // Speed lists prices but no values, so its value comes from the line between 5 and 10: half a
    // unit for each level.
    Upgrade speed = MakeUpgrade("Speed", 0);
    speed.MaxLevel = 10;
    speed.DefaultValue = 5;
    speed.MaxValue = 10;
    speed.StartCost = 100;
    speed.Prices = {10, 20, 40};
    Upgrade stack = MakeUpgrade("Stack Size", 1);
    stack.Values = {10.0f, 12.7f, 15.0f};
    // Not zero, so that the remote tuning test can see it being reset.
    stack.RewardedCount = 2;
    Upgrade zoom = MakeUpgrade("Zoom Out", 1);
    // For this upgrade the last listed value is taken as its maximum level, here 2, while it
    // starts at level 1.
    zoom.Values = {2.0f};
    return {speed, stack, zoom};
  }

  GameManager& MakeGameManager(std::vector<Upgrade> upgrades = ConfiguredUpgrades()) {
    // Created inactive so that adding the component does not wake it yet. The upgrades and the
    // player must be in place before SetActive, which makes the manager claim the instance;
    // loading waits for the first step.
    platform::GameObject& object = world.CreateObject("GameManager", nullptr, false);
    GameManager& manager = object.AddComponent<GameManager>();
    manager.upgrades = std::move(upgrades);
    manager.PlayerController = player;
    object.SetActive(true);
    return manager;
  }

  // Creates the manager and runs its first frame tick (LoadSave).
  GameManager& StartGameManager(std::vector<Upgrade> upgrades = ConfiguredUpgrades()) {
    GameManager& manager = MakeGameManager(std::move(upgrades));
    driver.Step();
    return manager;
  }

  static std::string StoredSave() { return platform::Store().GetString(GameManager::kSaveKey); }
  // Reads through the same record type the manager writes, so tests of key order or of the exact
  // text use StoredSave instead.
  static GameManager::Save StoredRecord() {
    return platform::FromJson<GameManager::Save>(StoredSave());
  }
  // Has to be called before the manager's first step, since that is when the record is read.
  static void StoreSave(const GameManager::Save& save) {
    platform::Store().SetString(GameManager::kSaveKey, platform::ToJson(save));
  }

  platform::World world;
  platform::FixedStepDriver driver{world};
  MapManager* map = nullptr;
  PlayerController* player = nullptr;
  Backpack* backpack = nullptr;
  UIManager* ui = nullptr;
};

TEST_F(GameManagerTest, CreationClaimsTheInstanceAndAsksForSixtyFrames) {
  // Set to another rate first, so that the 60 below can only come from the manager. No step is
  // run, so it has to happen on activation.
  world.time().targetFrameRate = 30;
  GameManager& manager = MakeGameManager();
  EXPECT_EQ(GameManager::instance.get(), &manager);
  EXPECT_EQ(world.time().targetFrameRate, 60);
}

TEST_F(GameManagerTest, ALaterDuplicateRemovesItselfAndNeverLoads) {
  GameManager& first = StartGameManager();
  // A manager that loads without a record writes one, so the key would come back if the duplicate
  // ran LoadSave.
  platform::Store().DeleteKey(GameManager::kSaveKey);
  GameManager& second = MakeGameManager();
  // Taken before the steps: the component is gone afterwards, while its object stays and can still
  // be asked.
  platform::GameObject& secondObject = second.gameObject();
  driver.Step(2);
  EXPECT_EQ(GameManager::instance.get(), &first);
  EXPECT_EQ(secondObject.GetComponent<GameManager>(), nullptr);
  EXPECT_FALSE(platform::Store().HasKey(GameManager::kSaveKey)) << "the duplicate ran LoadSave";
}

TEST_F(GameManagerTest, TheNextLevelSceneTakesOverFromOneBeingDestroyed) {
  GameManager& old = StartGameManager();
  world.Destroy(old.gameObject());  // as a single-mode scene load does, deferred
  // The old manager still exists at this point, so the new one must not take itself for a
  // duplicate and step aside.
  GameManager& next = MakeGameManager();
  EXPECT_EQ(GameManager::instance.get(), &next);
  // Carries out the deferred destruction, so the old OnDestroy runs when the instance already
  // belongs to the new manager.
  driver.Step();
  EXPECT_EQ(GameManager::instance.get(), &next) << "the old one's OnDestroy cleared it";
}

// ---- Save record ------------------------------------------------------------------------------

TEST_F(GameManagerTest, FirstRunWritesTheConfiguredRecordWithTheMapsMoney) {
  // The remote lists replace the configured ones only after the record is written.
  RemoteConfig::GetInstance().SetForTesting("Speed", R"({"Prices":[1,2,3],"MaxLevel":4})");
  StartGameManager();

  ASSERT_TRUE(platform::Store().HasKey(GameManager::kSaveKey));
  const GameManager::Save saved = StoredRecord();
  EXPECT_TRUE(saved.Levels.empty());
  EXPECT_EQ(saved.Money, 42);
  ASSERT_EQ(saved.Upgrades.size(), 3u);
  EXPECT_EQ(saved.Upgrades[0].UpgradeName, "Speed");
  EXPECT_EQ(saved.Upgrades[1].UpgradeName, "Stack Size");
  EXPECT_EQ(saved.Upgrades[2].UpgradeName, "Zoom Out");
  EXPECT_EQ(saved.Upgrades[1].UpgradeLevel, 1);
  EXPECT_EQ(saved.Upgrades[0].Prices, (std::vector<int>{10, 20, 40}));
  EXPECT_EQ(saved.Upgrades[0].MaxLevel, 10);
  EXPECT_EQ(map->TotalCurrency, 42);
}

TEST_F(GameManagerTest, TheRecordHoldsTheUpgradeFieldsInDeclarationOrder) {
  StartGameManager();
  // The expected orders are not alphabetical, so this check needs a parse that keeps the keys in
  // the order of the text.
  const platform::Json json = platform::Json::parse(StoredSave());
  std::vector<std::string> keys;
  for (auto it = json.begin(); it != json.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"Levels", "Upgrades", "Money"}));
  keys.clear();
  const platform::Json& upgrade = json["Upgrades"][0];
  for (auto it = upgrade.begin(); it != upgrade.end(); ++it) keys.push_back(it.key());
  // The videos watched come last: a field added after the others, which older readers skip.
  EXPECT_EQ(keys, (std::vector<std::string>{"Icon", "UpgradeName", "UpgradeLevel", "MaxLevel",
                                            "DefaultValue", "MaxValue", "StartCost",
                                            "RewardedCount", "Prices", "Values",
                                            "TempRewardedCounter", "RewardedWatched"}));
}

TEST_F(GameManagerTest, RestoresLevelsAndCountersByNameAndIgnoresUnknownNames) {
  GameManager::Save save;
  save.Levels = {"heart"};
  save.Money = 77;
  Upgrade jetpack = MakeUpgrade("Jetpack", 9);
  Upgrade speed = MakeUpgrade("Speed", 3);
  speed.TempRewardedCounter = 2;
  speed.MaxLevel = 99;  // nothing but the level and the counter is taken from the save
  speed.Prices = {1};
  // The saved order differs from the configured one on purpose: matching by position would give
  // Speed the level 9 of Jetpack.
  save.Upgrades = {jetpack, speed};
  StoreSave(save);
  const std::string before = StoredSave();

  GameManager& manager = StartGameManager();
  const Upgrade& restored = *manager.FindUpgrade("Speed");
  EXPECT_EQ(restored.UpgradeLevel, 3);
  EXPECT_EQ(restored.TempRewardedCounter, 2);
  EXPECT_EQ(restored.MaxLevel, 10);
  EXPECT_EQ(restored.Prices, (std::vector<int>{10, 20, 40}));
  EXPECT_EQ(manager.FindUpgrade("Stack Size")->UpgradeLevel, 1) << "missing from the save";
  EXPECT_EQ(manager.FindUpgrade("Jetpack"), nullptr);
  EXPECT_EQ(map->TotalCurrency, 77);
  // Level 3 of 10 between 5 and 10: 5 + 5 * 0.3 = 6.5.
  EXPECT_FLOAT_EQ(player->speed, 6.5f);
  EXPECT_EQ(StoredSave(), before) << "an existing record is not rewritten on load";
}

// The remote text is read into a new Upgrade, and MaxLevel, MaxValue, DefaultValue, RewardedCount,
// Prices and Values are then copied over together. A field the text leaves out therefore resets
// the configured one instead of keeping it.
TEST_F(GameManagerTest, RemoteTuningCopiesSixFieldsAbsentOnesFromAFreshRecord) {
  // Names only "Prices" among the six, and tries fields the remote text may not change.
  RemoteConfig::GetInstance().SetForTesting(
      "Stack Size", R"({"UpgradeName":"Other","UpgradeLevel":9,"StartCost":1,)"
                    R"("TempRewardedCounter":5,"Prices":[7]})");
  platform::LogCapture log;
  GameManager& manager = StartGameManager();

  const Upgrade& stack = *manager.FindUpgrade("Stack Size");
  EXPECT_EQ(stack.MaxLevel, 0);
  EXPECT_EQ(stack.MaxValue, 0);
  EXPECT_EQ(stack.DefaultValue, 0);
  // Configured as 2, and the three configured values are gone below too, since the text names
  // neither field.
  EXPECT_EQ(stack.RewardedCount, 0);
  EXPECT_TRUE(stack.Values.empty());
  EXPECT_EQ(stack.Prices, (std::vector<int>{7}));
  EXPECT_EQ(stack.UpgradeName, "Stack Size");
  EXPECT_EQ(stack.UpgradeLevel, 1);
  EXPECT_EQ(stack.StartCost, 0);
  EXPECT_EQ(stack.TempRewardedCounter, 0);
  EXPECT_TRUE(log.Contains(platform::LogLevel::Info, R"("Prices":[7])")) << "raw text logged";
  // MaxLevel 0 without values has no level value: the capacity is left alone, with a line.
  EXPECT_TRUE(log.Contains(platform::LogLevel::Error, "Stack Size"));
  EXPECT_EQ(backpack->BackpackCapacity, 0);
}

class UnparsableRemoteTest : public GameManagerTest,
                             public ::testing::WithParamInterface<const char*> {};

TEST_P(UnparsableRemoteTest, LeavesTheUpgradeAsConfiguredAndLogsTheRawText) {
  RemoteConfig::GetInstance().SetForTesting("Speed", std::string(GetParam()));
  platform::LogCapture log;
  GameManager& manager = StartGameManager();
  const Upgrade& speed = *manager.FindUpgrade("Speed");
  EXPECT_EQ(speed.MaxLevel, 10);
  EXPECT_EQ(speed.Prices, (std::vector<int>{10, 20, 40}));
  // Level 0 still gives the configured default. Had the readable part of a half-good Values list
  // been kept, its first entry 1 would be the speed here.
  EXPECT_FLOAT_EQ(player->speed, 5.0f);
  EXPECT_TRUE(log.Contains(platform::LogLevel::Info, GetParam()));
}

// Only the first text is not JSON at all. The others parse but have the wrong shape, either as a
// whole or in one field, and one bad field is enough to drop the whole text.
INSTANTIATE_TEST_SUITE_P(Texts, UnparsableRemoteTest,
                         ::testing::Values("{not json", R"({"Prices":"many"})", "[1,2]", "17",
                                           R"({"Values":[1,"x"]})"));

TEST_F(GameManagerTest, LoadSaveAppliesSavedLevelsThenRemoteValuesThenPushesThePlayer) {
  GameManager::Save save;
  save.Upgrades = {MakeUpgrade("Speed", 2), MakeUpgrade("Stack Size", 2),
                   MakeUpgrade("Zoom Out", 1)};
  StoreSave(save);
  // The index is the saved level 2, giving 9.5. Pushing the player before the remote values would
  // give 5 + 5 * 0.2 = 6, and skipping the saved level would give 3.
  RemoteConfig::GetInstance().SetForTesting("Speed", R"({"Values":[3,4,9.5]})");
  // Lowers the maximum from 2 to 1, which the saved level 1 already meets.
  RemoteConfig::GetInstance().SetForTesting("Zoom Out", R"({"Values":[1]})");

  GameManager& manager = StartGameManager();
  EXPECT_FLOAT_EQ(player->speed, 9.5f) << "remote value at the saved level";
  EXPECT_EQ(backpack->BackpackCapacity, 15);
  EXPECT_EQ(manager.FindUpgrade("Zoom Out")->MaxLevel, 1);
  EXPECT_TRUE(ui->Bigview->activeSelf()) << "zoom out at its remote maximum";
}

struct BadSave {
  // Becomes part of the test's name, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  const char* text;
  int money;  // what the map holds after LoadSave: read from the text where it can be
};

class BadSaveTest : public GameManagerTest, public ::testing::WithParamInterface<BadSave> {};

TEST_P(BadSaveTest, IsLoggedKeptAndTheLevelStartsWithTheConfiguredValues) {
  platform::Store().SetString(GameManager::kSaveKey, GetParam().text);
  platform::LogCapture log;
  GameManager& manager = StartGameManager();

  EXPECT_TRUE(log.Contains(platform::LogLevel::Error, "Save_V2"));
  EXPECT_EQ(manager.FindUpgrade("Speed")->UpgradeLevel, 0);
  EXPECT_EQ(manager.FindUpgrade("Stack Size")->UpgradeLevel, 1);
  // A text that does not parse gives nothing, not even the money that stands in it: the truncated
  // case holds 5 but leaves the map's 42. In a text that parses, a bad upgrade level does not stop
  // the money from being read, hence 9.
  EXPECT_EQ(map->TotalCurrency, GetParam().money);
  EXPECT_FLOAT_EQ(player->speed, 5.0f) << "the player still gets the configured speed";
  EXPECT_EQ(StoredSave(), GetParam().text) << "the stored text must survive until a real save";
}

INSTANTIATE_TEST_SUITE_P(
    Texts, BadSaveTest,
    ::testing::Values(
        BadSave{"Truncated", R"({"Levels":["heart"],"Money":5)", 42},
        BadSave{"NotAnObject", R"(["heart"])", 42},
        BadSave{"MoneyOfTheWrongType", R"({"Money":"lots"})", 42},
        BadSave{"LevelOfTheWrongType",
                R"({"Upgrades":[{"UpgradeName":"Speed","UpgradeLevel":"x"}],"Money":9})", 9},
        BadSave{"Empty", "", 42}),
    [](const ::testing::TestParamInfo<BadSave>& info) { return std::string(info.param.name); });

// A record with one field of the wrong type: the rest is read, and the save that follows keeps
// the pictures and the upgrades, with the old text kept under a backup key.
TEST_F(GameManagerTest, AFieldOfTheWrongTypeCostsNothingAndTheOldTextIsKept) {
  // Strings that hold digits are not converted: the level "2" and the money "250" both count as
  // unread. The good level 3 stands beside a bad Prices in the same upgrade, so fields have to be
  // read one at a time.
  const std::string text =
      R"({"Levels":["heart","cat"],"Upgrades":[{"Icon":7,"UpgradeName":"Speed","UpgradeLevel":3,)"
      R"("Prices":"x"},{"UpgradeName":"Stack Size","UpgradeLevel":"2"}],"Money":"250"})";
  platform::Store().SetString(GameManager::kSaveKey, text);
  // SaveGame takes the finished pictures from the map, so the map reads them from the stored text
  // before that text is rewritten.
  map->ReadCompletedList();
  // The backup key ends in the second at which it was written, which the test cannot know exactly,
  // so it notes the clock on both sides.
  const auto before = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  platform::LogCapture log;
  GameManager& manager = StartGameManager();
  EXPECT_EQ(manager.FindUpgrade("Speed")->UpgradeLevel, 3) << "prices are never read back";
  EXPECT_EQ(manager.FindUpgrade("Stack Size")->UpgradeLevel, 1) << "unread: as configured";
  EXPECT_EQ(map->TotalCurrency, 42) << "money that cannot be read stays as it is";
  EXPECT_TRUE(log.Contains(platform::LogLevel::Error, "Money"));
  EXPECT_EQ(StoredSave(), text) << "loading writes nothing";

  // The first write since loading, so the old text has to be moved to its backup key here, before
  // the record replaces it.
  manager.SaveGame();
  const GameManager::Save saved = StoredRecord();
  EXPECT_EQ(saved.Levels, (std::vector<std::string>{"heart", "cat"}));
  EXPECT_EQ(saved.Upgrades[0].UpgradeLevel, 3);
  EXPECT_EQ(saved.Money, 42);
  const auto after = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
  std::string backup;
  // Tries each second in the interval: had the clock gone from 100 to 101 during the test, both
  // keys would be looked up.
  for (auto t = before; t <= after && backup.empty(); ++t)
    if (platform::Store().HasKey(platform::StoredRecords::BackupKey(GameManager::kSaveKey, t)))
      backup = platform::StoredRecords::BackupKey(GameManager::kSaveKey, t);
  // Stops the test here, as the checks below mean nothing without a key.
  ASSERT_FALSE(backup.empty()) << "the text that was not read whole is kept";
  EXPECT_EQ(platform::Store().GetString(backup), text);
  EXPECT_TRUE(log.Contains(platform::LogLevel::Error, backup));
}

TEST_F(GameManagerTest, AnUnreadableRecordIsKeptBeforeTheNextSave) {
  platform::Store().SetString(GameManager::kSaveKey, R"({"Levels":["heart"],"Money":5)");
  GameManager& manager = StartGameManager();
  // Capturing starts only after the load, so the line about the kept text must come from SaveGame
  // itself.
  platform::LogCapture log;
  manager.SaveGame();
  EXPECT_TRUE(log.Contains(platform::LogLevel::Error, "Save_V2.unreadable."));
  // The map's money, not the 5 in the cut text, which could not be parsed.
  EXPECT_EQ(StoredRecord().Money, 42);
}

// A deep remote text is refused with a line (and cut in the log), and the other upgrades still
// take theirs.
TEST_F(GameManagerTest, ADeepRemoteUpgradeTextIsRefusedWithALineAndTheOthersApply) {
  // MaxLevel 3 stands before the deep list and is well formed, so finding 10 below shows that the
  // text is refused as a whole and not read up to the trouble.
  const std::string deep =
      R"({"MaxLevel":3,"Prices":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
  RemoteConfig::GetInstance().SetForTesting("Speed", deep);
  RemoteConfig::GetInstance().SetForTesting(
      "Stack Size", R"({"UpgradeName":"Other","MaxLevel":4,"Values":[20,30]})");
  platform::LogCapture log;
  GameManager& manager = StartGameManager();
  const Upgrade& speed = *manager.FindUpgrade("Speed");
  EXPECT_EQ(speed.MaxLevel, 10) << "the deep text is not used";
  EXPECT_TRUE(log.Contains(platform::LogLevel::Error, "nested deeper than 64"));
  // The text is over 200,000 characters long, so a line that quoted it in full would fail at once.
  for (const platform::LogLine& line : log.Lines())
    EXPECT_LT(line.text.size(), 4096u) << "a huge remote text is cut in the log";
  const Upgrade& stack = *manager.FindUpgrade("Stack Size");
  EXPECT_EQ(stack.MaxLevel, 4);
  EXPECT_EQ(stack.Values, (std::vector<float>{20.0f, 30.0f}));
  EXPECT_EQ(stack.UpgradeName, "Stack Size");
  // Stack Size is at level 1, which picks the second remote value.
  EXPECT_EQ(backpack->BackpackCapacity, 30);
}

TEST_F(GameManagerTest, AKeyHoldingANumberCountsAsUnreadableText) {
  platform::Store().SetInt(GameManager::kSaveKey, 5);
  platform::LogCapture log;
  StartGameManager();
  EXPECT_TRUE(log.Contains(platform::LogLevel::Error, "Save_V2"));
  // The fallback of -1 would show up if loading had removed the number or replaced it with text.
  EXPECT_EQ(platform::Store().GetInt(GameManager::kSaveKey, -1), 5);
}

TEST_F(GameManagerTest, SaveGameRewritesTheWholeRecordLastWriteWins) {
  GameManager& manager = StartGameManager();
  // The pictures and the money are taken from the map and the upgrade levels from the manager at
  // the moment of saving.
  map->CompletedPixelArtIds = {"heart", "cat"};
  map->TotalCurrency = 500;
  manager.FindUpgrade("Speed")->UpgradeLevel = 4;
  manager.SaveGame();
  // Only the money changes between the two saves, yet the pictures and levels must be in the
  // second record too, since it replaces the first entirely.
  map->TotalCurrency = 480;
  manager.SaveGame();

  const GameManager::Save saved = StoredRecord();
  EXPECT_EQ(saved.Levels, (std::vector<std::string>{"heart", "cat"}));
  EXPECT_EQ(saved.Money, 480);
  EXPECT_EQ(saved.Upgrades[0].UpgradeLevel, 4);
}

TEST_F(GameManagerTest, WithoutAMapSaveGameLeavesTheStoredRecord) {
  GameManager& manager = StartGameManager();
  const std::string before = StoredSave();
  world.Destroy(map->gameObject());
  // Destruction is deferred, so the map is only gone after this step.
  driver.Step();
  // Makes the current state differ from the stored one; otherwise a save that did go through could
  // leave the same text and pass unnoticed.
  manager.FindUpgrade("Speed")->UpgradeLevel = 7;
  platform::LogCapture log;
  manager.SaveGame();
  EXPECT_EQ(StoredSave(), before);
  EXPECT_TRUE(log.Contains(platform::LogLevel::Error, "SaveGame"));
}

// ---- Upgrade actions and the zoom-out button ----------------------------------------------

TEST_F(GameManagerTest, UpgradeActionsReachThePlayerAndKeepEarlierActions) {
  int earlier = 0;
  std::vector<Upgrade> upgrades = ConfiguredUpgrades();
  // Added before the manager starts, which must append its own action to the list and not replace
  // it.
  upgrades[0].OnUpgrade.push_back([&earlier] { ++earlier; });
  GameManager& manager = StartGameManager(upgrades);

  Upgrade& speed = *manager.FindUpgrade("Speed");
  speed.UpgradeLevel = 4;
  speed.InvokeOnUpgrade();
  // Exactly one call: loading pushes the values to the player without running the upgrade actions,
  // so only the invocation above counts.
  EXPECT_EQ(earlier, 1);
  // Level 4 of 10 between 5 and 10: 5 + 5 * 0.4 = 7.
  EXPECT_FLOAT_EQ(player->speed, 7.0f);

  EXPECT_EQ(backpack->BackpackCapacity, 12) << "12.7 rounds down";
  Upgrade& stack = *manager.FindUpgrade("Stack Size");
  stack.UpgradeLevel = 2;
  stack.InvokeOnUpgrade();
  EXPECT_EQ(backpack->BackpackCapacity, 15);
}

TEST_F(GameManagerTest, ZoomOutShowsItsButtonOnlyAtTheLastListedLevel) {
  platform::LogCapture log;
  GameManager& manager = StartGameManager();
  Upgrade& zoom = *manager.FindUpgrade("Zoom Out");
  // Not configured but taken from the last listed value, 2. The upgrade starts at level 1, so the
  // button that was created visible has been hidden by now.
  EXPECT_EQ(zoom.MaxLevel, 2);
  EXPECT_TRUE(log.Contains(platform::LogLevel::Info, "zOOM OUT MAX 2"));
  EXPECT_FALSE(ui->Bigview->activeSelf());
  EXPECT_FALSE(manager.IsZoomUnlocked());

  zoom.UpgradeLevel = 2;
  // Changing the level alone does not touch the button; the action compares it with the maximum
  // and shows it.
  zoom.InvokeOnUpgrade();
  EXPECT_TRUE(ui->Bigview->activeSelf());
  EXPECT_TRUE(manager.IsZoomUnlocked());
}

TEST_F(GameManagerTest, ZoomOutWithoutValuesComparesWithMaxLevel) {
  std::vector<Upgrade> upgrades = ConfiguredUpgrades();
  upgrades[2].Values.clear();
  // With no values to take a maximum from, this configured one stays, and the starting level 1
  // already reaches it. The absent log line below confirms that no maximum was derived.
  upgrades[2].MaxLevel = 1;
  platform::LogCapture log;
  GameManager& manager = StartGameManager(upgrades);
  EXPECT_TRUE(manager.IsZoomUnlocked());
  EXPECT_FALSE(log.Contains("zOOM OUT MAX"));
}

// ---- Level start and the whole-picture view, in the level scene the game composes -----------

TEST(LevelScene, TheFirstTickLoadsTheSaveAndAReloadedSceneTakesOver) {
  // The fixture has already composed the scene and run the first tick, so the record exists before
  // the test does anything.
  LevelFixture game;
  EXPECT_TRUE(platform::Store().HasKey(GameManager::kSaveKey)) << "first run writes the record";
  GameManager* first = GameManager::instance.get();
  ASSERT_NE(first, nullptr);

  // Loading the level scene again replaces it: the old objects go at the end of that frame.
  ASSERT_TRUE(game.world.scenes().Load(app::kLevelScene));
  ASSERT_NE(GameManager::instance.get(), nullptr);
  // No step has run since the load, so the new manager must have claimed the instance while the
  // old one still existed.
  EXPECT_NE(GameManager::instance.get(), first);
  // Read after the load, so these belong to the new scene. Finding them unchanged after the step
  // shows that the old objects cleared nothing on their way out.
  UIManager* ui = UIManager::instance.get();
  PlayerController* player = PlayerController::instance.get();
  game.driver.Step();
  EXPECT_NE(GameManager::instance.get(), nullptr);
  EXPECT_EQ(UIManager::instance.get(), ui);
  EXPECT_EQ(PlayerController::instance.get(), player);
  EXPECT_EQ(GameManager::instance->PlayerController.get(), player);
}

TEST(LevelScene, InitializeLevelBuildsThePictureFromTheTemplate) {
  LevelFixture game;
  PixelArt& art = game.Start("sun");
  GameManager& manager = *GameManager::instance;
  // The manager keeps the address of the caller's Level and writes the built picture into it, so
  // that Level must outlive its use as the current one.
  EXPECT_EQ(manager.CurrentLevel, &game.level);
  EXPECT_EQ(game.level.CurrentPixelart, &art);
  EXPECT_EQ(art.PixelImage, game.level.PixelArt);
  EXPECT_TRUE(art.gameObject().activeInHierarchy());
  EXPECT_FALSE(art.tiles().empty()) << "construction ran on activation";
  EXPECT_EQ(art.OrthoCamera->DefBound, art.ImageBound);
}

TEST(LevelScene, AMissingTemplateIsLoggedAndBuildsNothing) {
  LevelFixture game;
  GameManager& manager = *GameManager::instance;
  manager.PixelArtReferance = "NoSuchTemplate";
  GameManager::Level level;
  // The level has a real picture, so the template's name is the only thing that can stop the
  // build.
  level.PixelArt = ArtDatabase::instance->GetPixelArtObject("sun");
  platform::LogCapture log;
  manager.InitializeLevel(level);
  EXPECT_EQ(level.CurrentPixelart, nullptr);
  EXPECT_TRUE(log.Contains(platform::LogLevel::Error, "NoSuchTemplate"));
}

TEST(LevelScene, SwitchingTwiceReturnsToTheNormalViewWithOneEvent) {
  LevelFixture game;
  PixelArt& art = game.Start("sun");
  GameManager& manager = *GameManager::instance;
  UIManager& ui = *UIManager::instance;
  CameraFit& fit = *art.OrthoCamera;
  platform::Camera& mainCamera = *platform::Camera::Main(game.world);
  // Movement is on and the button visible beforehand, so the switch has something to turn off and
  // the return something to restore.
  manager.CanMove = true;
  ui.Bigview->SetActive(true);
  // Drops the events sent while the level started, so that the counts below cover only the view
  // switches.
  Quorvane::Analytics().Clear();

  // Copied before the switch, so the expected target is worked out from the bounds as they were.
  const glm::vec3 c = fit.DefBound.center;
  const glm::vec3 e = fit.DefBound.extents;
  manager.SwitchToBigview(1.0f);
  EXPECT_TRUE(manager.InBigView);
  EXPECT_FALSE(manager.CanMove);
  EXPECT_TRUE(ui.Return->activeSelf());
  EXPECT_FALSE(ui.Bigview->activeSelf());
  // x and y stay at the picture's centre, and z moves to minus three quarters of the depth extent:
  // an extent of 8 gives -6.
  EXPECT_EQ(fit.targetBounds.center, glm::vec3(c.x, c.y, -0.75f * e.z));
  EXPECT_FLOAT_EQ(fit.HeightMarginPercentage, 40.0f);
  EXPECT_TRUE(fit.Camera->enabled());
  const auto& events = Quorvane::Analytics().Events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, "Zoom Out");
  EXPECT_EQ(events[0].level, 0);
  ASSERT_NE(events[0].parameters.Find("PixelArt"), nullptr);
  EXPECT_EQ(*events[0].parameters.Find("PixelArt"), "sun");
  // Slightly longer than the one-second switch, so the blend has ended and the matrix must equal
  // the orthographic one exactly.
  game.driver.RunFor(1.1f);
  EXPECT_EQ(mainCamera.projectionMatrix(), fit.orthoMatrix());

  // No step follows before the checks, so a duration of zero has to restore the view, the buttons
  // and the projection within the call itself.
  manager.SwitchToBigview(0.0f);
  EXPECT_FALSE(manager.InBigView);
  EXPECT_TRUE(manager.CanMove);
  EXPECT_FALSE(ui.Return->activeSelf());
  EXPECT_TRUE(ui.Bigview->activeSelf());
  EXPECT_FALSE(fit.Camera->enabled());
  EXPECT_EQ(mainCamera.projectionMatrix(), fit.perspectiveMatrix()) << "speed 0 is at once";
  EXPECT_EQ(Quorvane::Analytics().Events().size(), 1u) << "leaving the view sends nothing";
}

}  // namespace
