// The host's start-up flow and the move to the next picture: the catalogue's order, a picture
// that does not exist, and a fresh level scene for the next picture with the last one gone.
#include "app/game_session.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "level/pixel_art.h"
#include "level/pixel_art_image.h"
#include "map/map_manager.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/storage/json.h"
#include "platform/storage/storage.h"
#include "publisher/remote_config.h"
#include "support/unwritable_path.h"

namespace app {
namespace {

TEST(GameSessionTest, NextPictureFollowsTheCatalogueAndStaysOnTheLast) {
  const std::vector<PictureEntry> pictures = {{"a", "A"}, {"b", "B"}, {"c", "C"}};
  struct Case {
    std::string id;
    std::string expected;
  } cases[] = {{"a", "b"}, {"b", "c"}, {"c", "c"}, {"zz", "zz"}};
  for (const Case& c : cases) EXPECT_EQ(GameSession::NextPicture(pictures, c.id), c.expected);
  EXPECT_EQ(GameSession::NextPicture({}, "a"), "a");
}

TEST(GameSessionTest, NextOpenPictureSkipsCompletedOnesRoundTheEnd) {
  const std::vector<PictureEntry> pictures = {{"a", "A"}, {"b", "B"}, {"c", "C"}};
  struct Case {
    std::vector<std::string> completed;
    std::string id;
    std::string expected;
  } cases[] = {
      {{}, "", "a"},           {{"a"}, "", "b"},
      {{"a", "b"}, "a", "c"},  {{"b", "c"}, "a", "a"},  // round the end, the current one last
      {{"a", "c"}, "zz", "b"}, {{"a", "b", "c"}, "b", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GameSession::NextOpenPicture(pictures, c.completed, c.id), c.expected) << c.id;
  EXPECT_EQ(GameSession::NextOpenPicture({}, {}, ""), "");
}

class GameSessionWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Store().DeleteAll();
    RemoteConfig::GetInstance().ClearForTesting();
    GameSession::Boot(world);
    Frame();
  }
  void Frame() { world.RunFrame(platform::Time::kFixedStep); }
  int LiveLevels() { return static_cast<int>(world.FindObjectsOfType<PixelArt>(true).size()); }

  platform::World world;
  GameSession session;
};

TEST_F(GameSessionWorld, StartsTheFirstPictureThenTheNextInAFreshScene) {
  const std::vector<PictureEntry> pictures = GameSession::Pictures();
  ASSERT_GE(pictures.size(), 2u);
  std::string error;
  ASSERT_TRUE(session.Start("", error)) << error;
  EXPECT_EQ(session.pictureId(), pictures[0].id);
  ASSERT_TRUE(GameManager::instance);
  EXPECT_TRUE(GameManager::instance->CanMove);
  EXPECT_EQ(GameManager::instance->CurrentLevel, session.level());
  Frame();
  EXPECT_EQ(LiveLevels(), 1);

  const GameManager* firstManager = GameManager::instance.get();
  const std::string next = GameSession::NextPicture(pictures, session.pictureId());
  ASSERT_TRUE(session.Restart(
      world, next, [&] { Frame(); }, error))
      << error;
  Frame();
  EXPECT_EQ(session.pictureId(), pictures[1].id);
  ASSERT_TRUE(GameManager::instance);
  EXPECT_NE(GameManager::instance.get(), firstManager);
  EXPECT_EQ(GameManager::instance->CurrentLevel, session.level());
  EXPECT_EQ(session.level()->PixelArt->ArtId, pictures[1].id);
  EXPECT_EQ(LiveLevels(), 1) << "the first picture's level is still in the world";
  for (int i = 0; i < 30; ++i) Frame();  // the new level runs on
  EXPECT_EQ(LiveLevels(), 1);
}

// A relaunch after a finished picture goes on with the next one, not to its end screen again.
TEST_F(GameSessionWorld, AStartWithNoPictureAskedForSkipsCompletedOnes) {
  const std::vector<PictureEntry> pictures = GameSession::Pictures();
  ASSERT_GE(pictures.size(), 2u);
  EXPECT_EQ(GameSession::StartPicture(), pictures[0].id);
  auto& completed = MapManager::instance->CompletedPixelArtIds;
  completed = {pictures[0].id};
  EXPECT_EQ(GameSession::StartPicture(), pictures[1].id);
  completed.clear();
  for (const PictureEntry& picture : pictures) completed.push_back(picture.id);
  EXPECT_EQ(GameSession::StartPicture(), pictures[0].id) << "all completed: the first again";
}

TEST_F(GameSessionWorld, AWritableStoreShowsNoProgressNotice) {
  std::string error;
  ASSERT_TRUE(session.Start("", error)) << error;
  Frame();
  EXPECT_EQ(world.Find("ProgressNotice"), nullptr);
}

// A never-opened picture stores its first progress as it is built: were it built before the new
// scene's manager loaded the save, that write would carry the configured upgrades and wipe the
// stored ones.
TEST_F(GameSessionWorld, MoneyAndUpgradesSurviveStartingANeverOpenedPicture) {
  const std::vector<PictureEntry> pictures = GameSession::Pictures();
  ASSERT_GE(pictures.size(), 2u);
  std::string error;
  ASSERT_TRUE(session.Start(pictures[0].id, error)) << error;
  Frame();
  GameManager::Upgrade* speed = GameManager::instance->FindUpgrade("Speed");
  ASSERT_NE(speed, nullptr);
  speed->UpgradeLevel = 2;
  MapManager::instance->TotalCurrency = 500;
  ASSERT_TRUE(GameManager::SaveNow());

  MapManager::instance->TotalCurrency = 540;  // coins banked since that save

  ASSERT_TRUE(session.Restart(world, pictures[1].id, [&] { Frame(); }, error)) << error;
  for (int i = 0; i < 3; ++i) Frame();
  ASSERT_TRUE(GameManager::instance);
  EXPECT_EQ(GameManager::instance->FindUpgrade("Speed")->UpgradeLevel, 2);
  EXPECT_EQ(MapManager::instance->TotalCurrency, 540) << "the transition kept the new coins";
}

TEST(GameSessionOrderTest, ALevelIsBuiltOnlyOnceItsSceneLoadedTheSaveRecord) {
  platform::Store().DeleteAll();
  RemoteConfig::GetInstance().ClearForTesting();
  platform::World world;
  GameSession::Boot(world);
  // Frames until the level scene's manager is there: in that frame it has not ticked yet.
  for (int i = 0; i < 10 && !GameManager::instance; ++i) world.RunFrame(platform::Time::kFixedStep);
  ASSERT_TRUE(GameManager::instance);
  GameSession session;
  std::string error;
  if (!GameManager::instance->SaveLoaded()) {
    EXPECT_FALSE(session.Start("", error));
    EXPECT_NE(error.find("save record"), std::string::npos) << error;
    EXPECT_EQ(world.FindObjectsOfType<PixelArt>(true).size(), 0u);
    world.RunFrame(platform::Time::kFixedStep);
  }
  ASSERT_TRUE(GameManager::instance->SaveLoaded());
  EXPECT_TRUE(session.Start("", error)) << error;
}

TEST_F(GameSessionWorld, UnknownPictureIsAnErrorAndStartsNothing) {
  std::string error;
  EXPECT_FALSE(session.Start("no-such-picture", error));
  EXPECT_NE(error.find("no-such-picture"), std::string::npos);
  EXPECT_EQ(session.level(), nullptr);
  Frame();
  EXPECT_EQ(LiveLevels(), 0);
}

// A player whose data folder can only be read keeps their progress, and the game says once
// that this run's progress will not be saved.
TEST(GameSessionStoreTest, AReadOnlyDataFolderKeepsTheProgressAndIsSaidOnce) {
  const std::string before = platform::DataFolder();
  std::string pattern =
      (std::filesystem::temp_directory_path() / "tessera-session-ro-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::string folder = pattern;
  platform::SetDataFolder(folder);
  GameManager::Save save;
  save.Money = 4200;
  ASSERT_TRUE(platform::Store().SetString(GameManager::kSaveKey, platform::ToJson(save)));
  ASSERT_TRUE(platform::Store().SetInt(MapManager::kCurrencyKey, 4200));
  platform::SetDataFolder(before);  // closes the store file cleanly
  bool unwritable = false;
  {
    UnwritablePath readOnly(folder);
    unwritable = readOnly.Works();
    if (unwritable) {
      platform::SetDataFolder(folder);  // opened again, now that it can only be read
      RemoteConfig::GetInstance().ClearForTesting();
      platform::LogCapture log;
      {
        platform::World world;
        GameSession::Boot(world);
        for (int i = 0; i < 5; ++i) world.RunFrame(platform::Time::kFixedStep);
        GameSession session;
        std::string error;
        ASSERT_TRUE(session.Start("", error)) << error;
        for (int i = 0; i < 5; ++i) world.RunFrame(platform::Time::kFixedStep);
        ASSERT_TRUE(MapManager::instance);
        EXPECT_EQ(MapManager::instance->TotalCurrency, 4200) << "started as a new player";

        // The player is told on screen too, once: the card goes after a few seconds and the
        // next level does not bring it back.
        EXPECT_NE(world.Find("ProgressNotice"), nullptr);
        for (int i = 0; i < 7 * 60; ++i) world.RunFrame(platform::Time::kFixedStep);
        EXPECT_EQ(world.Find("ProgressNotice"), nullptr);
        const auto frame = [&world] { world.RunFrame(platform::Time::kFixedStep); };
        ASSERT_TRUE(session.Restart(world, "", frame, error)) << error;
        for (int i = 0; i < 5; ++i) frame();
        EXPECT_EQ(world.Find("ProgressNotice"), nullptr);
      }
      EXPECT_EQ(platform::Store().Mode(), platform::StoreMode::kReadOnly);
      int told = 0;
      for (const platform::LogLine& line : log.Lines())
        told += line.text.find("Progress will not be saved") != std::string::npos;
      EXPECT_EQ(told, 1);
    }
    platform::SetDataFolder(before);
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  if (!unwritable) GTEST_SKIP() << "cannot make a folder unwritable here";
}

}  // namespace
}  // namespace app
