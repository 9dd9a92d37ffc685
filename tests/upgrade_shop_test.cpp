// The upgrade shop on a level: a purchase for exactly the money there is (and its "upgrade_used"
// event), one purchase for two presses in a frame, nothing past the last level (shown or forced),
// videos toward a level (each answered once, kept across a restart), and the menu's news for its
// station.
#include "stations/upgrade_shop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/level_scene.h"
#include "game/game_manager.h"
#include "level/pixel_art.h"
#include "map/map_manager.h"
#include "map/pixel_art_block.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/storage/json.h"
#include "platform/storage/storage.h"
#include "player/player_controller.h"
#include "powerups/powerup_manager.h"
#include "publisher/quorvane.h"
#include "publisher/remote_config.h"
#include "publisher/scripted_ad_client.h"
#include "support/level_fixture.h"

namespace {

// The scripted ad client goes in before the level's ads service starts and binds to it.
struct ScriptedAds {
  ScriptedAds() : client(ScriptedAdClient::InstallNew()) { client.rewardedAvailable = true; }
  ~ScriptedAds() { KestavAdvertisementManager::Install(nullptr); }
  ScriptedAdClient& client;
};

class ShopLevel : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(
        ArtDatabase::instance->AddPicture("row", "Row", LevelFixture::RowPicture("AB")));
    game.Start("row");
    Quorvane::Analytics().Clear();
  }

  // A row for the record `name`, with every optional part, under a menu; opened.
  Upgrade& MakeRow(const std::string& name) {
    platform::World& world = game.world;
    platform::GameObject& menu = world.CreateObject("Shop");
    shop = &menu.AddComponent<UpgradeContainer>();
    platform::GameObject& object = world.CreateObject("Row", &menu.transform());
    Upgrade& row = object.AddComponent<Upgrade>();
    row.UpgradeName = name;
    auto text = [&](const char* n) {
      return &world.CreateObject(n, &object.transform()).AddComponent<platform::UIText>();
    };
    auto button = [&](const char* n) {
      platform::GameObject& b = world.CreateObject(n, &object.transform());
      b.AddComponent<platform::UIImage>();
      b.AddComponent<platform::UIShadow>();
      return &b.AddComponent<platform::UIButton>();
    };
    row.UpgradeNameText = text("Name");
    row.UpgradeLevelText = text("Level");
    row.UpgradeCostText = text("Cost");
    row.RewardedLeft = text("Videos");
    row.UpgradeMultiplierFiller =
        &world.CreateObject("Bar", &object.transform()).AddComponent<platform::UIImage>();
    row.UpgradeIcon =
        &world.CreateObject("Icon", &object.transform()).AddComponent<platform::UIImage>();
    row.MoneyButton = button("Money");
    row.BuyButton = row.MoneyButton;
    row.RewardedButton = button("Video");
    row.FreeButton = button("Free");
    row.Max = &world.CreateObject("Max", &object.transform());
    row.Max->SetActive(false);
    shop->UpgradesInside.push_back(&row);
    Step(1);
    EXPECT_EQ(row.connectedUpgrade, Record(name));
    return row;
  }

  static GameManager::Upgrade* Record(const std::string& name) {
    for (GameManager::Upgrade& record : GameManager::instance->upgrades)
      if (record.UpgradeName == name) return &record;
    return nullptr;
  }
  static int& Money() { return MapManager::instance->TotalCurrency; }
  static int UpgradesUsed() {
    int count = 0;
    for (const AnalyticsEvent& event : Quorvane::Analytics().Events())
      count += event.type == "upgrade_used" ? 1 : 0;
    return count;
  }
  // The level of `name` in the stored "Save_V2".
  // What the store holds once the saves handed to the save worker are written.
  static int StoredLevel(const std::string& name) {
    if (GameManager::instance) GameManager::instance->FlushSaves();
    const platform::Json save =
        platform::Json::parse(platform::Store().GetString(GameManager::kSaveKey, "{}"));
    for (const auto& record : save.value("Upgrades", platform::Json::array()))
      if (record.value("UpgradeName", "") == name) return record.value("UpgradeLevel", -1);
    return -1;
  }
  static bool Shown(const platform::UIButton* button) {
    return button->gameObject().activeSelf();
  }
  void Step(int frames) { game.driver.Step(frames); }
  // The pending video ends: watched to the end or not.
  void Finish(bool watched) {
    ads.client.Complete(watched ? KestavRewardedAdResult::Finished
                                : KestavRewardedAdResult::Failed);
  }

  ScriptedAds ads;
  LevelFixture game;
  UpgradeContainer* shop = nullptr;
};

TEST_F(ShopLevel, MoneyExactlyThePriceBuysALevelThatAppliesAtOnceAndIsStored) {
  Upgrade& row = MakeRow("Speed");
  GameManager::Upgrade& speed = *Record("Speed");
  const float speedBefore = PlayerController::instance->speed;
  const int cost = speed.Cost();
  Money() = cost;
  Step(1);
  EXPECT_TRUE(row.BuyButton->interactable);
  EXPECT_TRUE(shop->HasNewChanges);

  row.Buy(row.MoneyButton.get());
  EXPECT_EQ(Money(), 0);
  EXPECT_EQ(speed.UpgradeLevel, 1);
  EXPECT_EQ(speed.TempRewardedCounter, 1);
  EXPECT_GT(PlayerController::instance->speed, speedBefore) << "the player runs faster at once";
  EXPECT_EQ(StoredLevel("Speed"), 1);
  EXPECT_EQ(row.UpgradeLevelText->text, "1");
  EXPECT_EQ(row.UpgradeCostText->text, std::to_string(speed.Cost())) << "the next price";
  ASSERT_EQ(UpgradesUsed(), 1);

  Step(1);
  EXPECT_FALSE(row.BuyButton->interactable) << "no money left";
  EXPECT_FALSE(shop->HasNewChanges);
  row.Buy(row.MoneyButton.get());
  EXPECT_EQ(speed.UpgradeLevel, 1) << "a purchase without the money does nothing";
  EXPECT_EQ(Money(), 0);
  EXPECT_EQ(UpgradesUsed(), 1);
}

TEST_F(ShopLevel, TwoPressesInOneFrameBuyOnce) {
  Upgrade& row = MakeRow("Stack Size");
  GameManager::Upgrade& stack = *Record("Stack Size");
  Money() = 10000;
  row.Buy(row.MoneyButton.get());
  row.Buy(row.MoneyButton.get());
  EXPECT_EQ(stack.UpgradeLevel, 1);
  EXPECT_EQ(UpgradesUsed(), 1);
  Step(1);
  row.Buy(row.MoneyButton.get());
  EXPECT_EQ(stack.UpgradeLevel, 2) << "the next frame buys again";
}

TEST_F(ShopLevel, NothingIsSoldPastTheLastLevelShownOrForced) {
  Upgrade& row = MakeRow("Speed");
  GameManager::Upgrade& speed = *Record("Speed");
  speed.UpgradeLevel = speed.MaxLevel;
  Money() = 100000;
  Step(1);
  EXPECT_TRUE(row.Max->activeSelf());
  EXPECT_FALSE(Shown(row.MoneyButton.get()));
  EXPECT_FALSE(Shown(row.RewardedButton.get()));
  EXPECT_FALSE(Shown(row.FreeButton.get()));
  EXPECT_FLOAT_EQ(row.UpgradeMultiplierFiller->fillAmount, 1.0f);
  EXPECT_FALSE(shop->HasNewChanges) << "the marker stays off at the last level";

  row.Buy(row.MoneyButton.get());
  row.UpgradeNow(row.MoneyButton.get(), false);
  row.RewardedCallback(true);
  EXPECT_EQ(speed.UpgradeLevel, speed.MaxLevel);
  EXPECT_EQ(Money(), 100000);

  // A last level lowered below the bought one (a remote setting) lights nothing either.
  speed.MaxLevel = speed.UpgradeLevel - 2;
  Step(1);
  EXPECT_FALSE(shop->HasNewChanges);
  row.Buy(row.MoneyButton.get());
  EXPECT_EQ(Money(), 100000);
}

TEST_F(ShopLevel, UpgradeUsedNamesTheUpgradeThePictureAndThePlayersNextLevel) {
  Upgrade& row = MakeRow("Speed");
  // The picture being played is the map's block; two pictures are completed already.
  platform::GameObject& blockObject = game.world.CreateObject("Block");
  PixelArtBlock& block = blockObject.AddComponent<PixelArtBlock>();
  block.PixelArtBlockClass.Level.PixelArtSerilizedId = "row";
  MapManager::instance->CurrentlyPlayedPixelArt = block;
  MapManager::instance->CompletedPixelArtIds = {"heart", "sun"};
  Money() = Record("Speed")->Cost();
  Step(1);
  row.Buy(row.MoneyButton.get());
  ASSERT_EQ(UpgradesUsed(), 1);
  const AnalyticsEvent& event = Quorvane::Analytics().Events().back();
  EXPECT_EQ(event.operation, "CustomEvent");
  EXPECT_EQ(event.level, 3);
  ASSERT_NE(event.parameters.Find("upgrade_type"), nullptr);
  EXPECT_EQ(*event.parameters.Find("upgrade_type"), "Speed");
  ASSERT_NE(event.parameters.Find("level_id"), nullptr);
  EXPECT_EQ(*event.parameters.Find("level_id"), "row");
}

TEST_F(ShopLevel, VideosTowardALevelGrantItWithTheLastOneEachAnsweredOnce) {
  Upgrade& row = MakeRow("Zoom Out");
  GameManager::Upgrade& zoom = *Record("Zoom Out");
  zoom.RewardedCount = 2;
  zoom.TempRewardedCounter = 3;
  Money() = 100000;
  Step(1);
  EXPECT_FALSE(Shown(row.MoneyButton.get())) << "videos first, even with the money";
  EXPECT_TRUE(Shown(row.RewardedButton.get()));
  EXPECT_EQ(row.RewardedLeft->text, "2");
  EXPECT_FALSE(shop->HasNewChanges);

  row.Reward(row.RewardedButton.get());
  EXPECT_FALSE(row.RewardedButton->interactable) << "while the video runs";
  Finish(false);
  EXPECT_EQ(zoom.RewardedCount, 2) << "a video not finished changes nothing";
  EXPECT_TRUE(row.RewardedButton->interactable);

  row.Reward(row.RewardedButton.get());
  Finish(true);
  EXPECT_EQ(zoom.RewardedCount, 1);
  EXPECT_EQ(zoom.RewardedWatched, 1);
  EXPECT_EQ(zoom.UpgradeLevel, 0);
  EXPECT_EQ(zoom.TempRewardedCounter, 0);
  // The client reports the same video again: it is not counted twice.
  Finish(true);
  EXPECT_EQ(zoom.RewardedCount, 1);
  EXPECT_EQ(zoom.UpgradeLevel, 0);

  row.Reward(row.RewardedButton.get());
  Finish(true);
  EXPECT_EQ(zoom.RewardedCount, 0);
  EXPECT_EQ(zoom.UpgradeLevel, 1);
  EXPECT_EQ(UpgradesUsed(), 0) << "videos send no upgrade_used";
  EXPECT_EQ(Money(), 100000);
}

// The videos watched toward a level are stored with the record: a restart asks only for the
// ones still missing, from the configured count or a remote one, and never below zero.
TEST(ShopRestart, VideosWatchedAreKeptAcrossARestartAgainstTheCountAsked) {
  struct Case {
    const char* remote;  // the remote "Zoom Out" text: the count asked
    int watched;         // videos watched before the restart
    int leftAfter;       // RewardedCount after it
  };
  const Case cases[] = {
      {R"({"MaxLevel":3,"RewardedCount":3,"Values":[]})", 1, 2},
      {R"({"MaxLevel":3,"RewardedCount":3,"Values":[]})", 0, 3},
      {R"({"MaxLevel":3,"RewardedCount":1,"Values":[]})", 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.watched);
    std::string saved;
    {
      ScriptedAds ads;
      LevelFixture game([&] { RemoteConfig::GetInstance().SetForTesting("Zoom Out", c.remote); });
      GameManager::Upgrade* zoom = GameManager::instance->FindUpgrade("Zoom Out");
      ASSERT_NE(zoom, nullptr);
      zoom->RewardedWatched = c.watched;
      ASSERT_TRUE(GameManager::instance->SaveGame());
      saved = platform::Store().GetString(GameManager::kSaveKey);
    }
    ScriptedAds ads;
    LevelFixture game([&] {
      platform::Store().SetString(GameManager::kSaveKey, saved);
      RemoteConfig::GetInstance().SetForTesting("Zoom Out", c.remote);
    });
    const GameManager::Upgrade* zoom = GameManager::instance->FindUpgrade("Zoom Out");
    ASSERT_NE(zoom, nullptr);
    EXPECT_EQ(zoom->RewardedWatched, c.watched);
    EXPECT_EQ(zoom->RewardedCount, c.leftAfter);
  }
}

}  // namespace

namespace {

// The configuration lists: the file's records when it reads; otherwise an error line naming the
// list and the file, and the built-in upgrades (no powerups).
TEST(ConfigLists, AMissingOrBrokenFileIsNamedAndTheBuiltInListUsed) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       ("tessera-config-" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(folder);
  struct Case {
    const char* name;
    const char* text;  // null: no file
    const char* error;
  };
  const Case cases[] = {
      {"missing", nullptr, "is missing"},
      {"broken", "[{\"UpgradeName\": ", "cannot be read"},
      {"wrong kind", "{\"UpgradeName\": \"Speed\"}", "cannot be read"},
      {"readable", "[{\"UpgradeName\": \"Speed\", \"MaxLevel\": 3}]", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (folder / (std::string(c.name) + ".json")).string();
    if (c.text) ASSERT_TRUE(platform::files::WriteAllText(path, c.text));
    platform::LogCapture log;
    const std::vector<GameManager::Upgrade> upgrades = app::LoadUpgradeTable(path);
    const std::vector<PowerupManager::PowerupClass> powerups = app::LoadPowerupCatalogue(path);
    if (c.error) {
      EXPECT_TRUE(log.Contains(platform::LogLevel::Error, "Upgrade table " + path + " " + c.error));
      EXPECT_TRUE(
          log.Contains(platform::LogLevel::Error, "Powerup catalogue " + path + " " + c.error));
      ASSERT_EQ(upgrades.size(), 3u);
      EXPECT_EQ(upgrades[2].UpgradeName, "Zoom Out");
      EXPECT_TRUE(powerups.empty());
    } else {
      ASSERT_EQ(upgrades.size(), 1u);
      EXPECT_EQ(upgrades[0].MaxLevel, 3);
      EXPECT_FALSE(log.Contains(platform::LogLevel::Error, "Upgrade table"));
    }
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
