// The host's start-up flow through the map: the first picture through its block, another
// picture's level replacing the scene, a picture that does not exist, a read-only store.
#include "app/game_session.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "level/pixel_art.h"
#include "level/pixel_art_image.h"
#include "map/map_manager.h"
#include "map/pixel_art_block.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/storage/json.h"
#include "platform/storage/storage.h"
#include "publisher/remote_config.h"
#include "support/unwritable_path.h"

namespace app {
namespace {

class GameSessionWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Store().DeleteAll();
    RemoteConfig::GetInstance().ClearForTesting();
    GameSession::Boot(world);
  }
  void Frame() { world.RunFrame(platform::Time::kFixedStep); }
  GameSession::Frame frame() {
    return [this] { Frame(); };
  }
  int LiveLevels() { return static_cast<int>(world.FindObjectsOfType<PixelArt>(true).size()); }

  platform::World world;
};

// A new player: the map starts the first picture through its block, and the block then lies
// over the picture's centre.
TEST_F(GameSessionWorld, ANewPlayerStartsTheFirstPictureThroughItsBlock) {
  ASSERT_TRUE(GameSession::RunUntilSettled(frame(), 600));
  PixelArtBlock* block = GameSession::BlockInPlay();
  ASSERT_NE(block, nullptr);
  const std::vector<PictureEntry> pictures = GameSession::Pictures();
  ASSERT_FALSE(pictures.empty());
  EXPECT_EQ(block->PixelArtBlockClass.Level.PixelArtSerilizedId, pictures[0].id);
  ASSERT_TRUE(GameManager::instance);
  EXPECT_TRUE(GameManager::instance->CanMove);
  EXPECT_EQ(GameManager::instance->CurrentLevel, &block->PixelArtBlockClass.Level);
  EXPECT_EQ(platform::Store().GetString(MapManager::kCurrentlyPlayedKey), pictures[0].id);
  EXPECT_EQ(platform::Store().GetString(MapManager::kLastPaintedKey), pictures[0].id);
  const PixelArt* art = block->PixelArtBlockClass.Level.CurrentPixelart.get();
  ASSERT_NE(art, nullptr);
  const glm::vec3 at = block->transform().position();
  EXPECT_NEAR(at.x, art->ImageBound.center.x, 1e-3f);
  EXPECT_NEAR(at.z, art->ImageBound.center.z, 1e-3f);
  EXPECT_EQ(LiveLevels(), 1);
  EXPECT_EQ(world.Find("ProgressNotice"), nullptr) << "a writable store shows no notice";
}

// Another picture's level replaces the scene: the map, its blocks and the money stay.
TEST_F(GameSessionWorld, PlayingAnotherPictureReplacesTheLevelScene) {
  ASSERT_TRUE(GameSession::RunUntilSettled(frame(), 600));
  const std::vector<PictureEntry> pictures = GameSession::Pictures();
  ASSERT_GE(pictures.size(), 2u);
  const GameManager* firstManager = GameManager::instance.get();
  PixelArtBlock* firstBlock = GameSession::BlockInPlay();
  ASSERT_NE(firstBlock, nullptr);
  const platform::Ref<PixelArtBlock> firstRef(firstBlock);
  std::string error;
  ASSERT_TRUE(GameSession::PlayPicture(pictures[1].id, frame(), error)) << error;
  Frame();
  PixelArtBlock* block = GameSession::BlockInPlay();
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->PixelArtBlockClass.Level.PixelArtSerilizedId, pictures[1].id);
  EXPECT_NE(GameManager::instance.get(), firstManager);
  EXPECT_TRUE(firstRef) << "blocks live as long as the map";
  EXPECT_FALSE(firstRef->PixelArtBlockClass.Level.CurrentPixelart)
      << "the first level went with its scene";
  EXPECT_EQ(LiveLevels(), 1) << "the first picture's level is still in the world";
  for (int i = 0; i < 30; ++i) Frame();  // the new level runs on
  EXPECT_EQ(LiveLevels(), 1);
}

// A never-opened picture stores its first progress as it is built: were it built before the new
// scene's manager loaded the save, that write would carry the configured upgrades and wipe the
// stored ones; and the coins banked since the last save survive the scene change.
TEST_F(GameSessionWorld, MoneyAndUpgradesSurviveStartingANeverOpenedPicture) {
  ASSERT_TRUE(GameSession::RunUntilSettled(frame(), 600));
  const std::vector<PictureEntry> pictures = GameSession::Pictures();
  ASSERT_GE(pictures.size(), 2u);
  GameManager::Upgrade* speed = GameManager::instance->FindUpgrade("Speed");
  ASSERT_NE(speed, nullptr);
  speed->UpgradeLevel = 2;
  MapManager::instance->TotalCurrency = 500;
  ASSERT_TRUE(GameManager::SaveNow());

  MapManager::instance->TotalCurrency = 540;  // coins banked since that save

  std::string error;
  ASSERT_TRUE(GameSession::PlayPicture(pictures[1].id, frame(), error)) << error;
  for (int i = 0; i < 3; ++i) Frame();
  ASSERT_TRUE(GameManager::instance);
  EXPECT_EQ(GameManager::instance->FindUpgrade("Speed")->UpgradeLevel, 2);
  EXPECT_EQ(MapManager::instance->TotalCurrency, 540) << "the transition kept the new coins";
}

TEST_F(GameSessionWorld, ALevelIsBuiltOnlyOnceItsSceneLoadedTheSaveRecord) {
  for (int i = 0; i < 600 && !GameSession::BlockInPlay(); ++i) {
    if (!world.FindObjectsOfType<PixelArt>(true).empty()) {
      ASSERT_TRUE(GameManager::instance);
      ASSERT_TRUE(GameManager::instance->SaveLoaded()) << "built before the save was loaded";
    }
    Frame();
  }
  EXPECT_NE(GameSession::BlockInPlay(), nullptr);
}

TEST_F(GameSessionWorld, UnknownPictureIsAnErrorAndStartsNothing) {
  std::string error;
  EXPECT_FALSE(GameSession::PlayPicture("no-such-picture", frame(), error));
  EXPECT_NE(error.find("no-such-picture"), std::string::npos);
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
        const auto frame = [&world] { world.RunFrame(platform::Time::kFixedStep); };
        ASSERT_TRUE(GameSession::RunUntilSettled(frame, 600));
        for (int i = 0; i < 5; ++i) frame();
        ASSERT_TRUE(MapManager::instance);
        EXPECT_EQ(MapManager::instance->TotalCurrency, 4200) << "started as a new player";

        // The player is told on screen too, once: the card goes after a few seconds and the
        // next level does not bring it back.
        EXPECT_NE(world.Find("ProgressNotice"), nullptr);
        for (int i = 0; i < 7 * 60; ++i) world.RunFrame(platform::Time::kFixedStep);
        EXPECT_EQ(world.Find("ProgressNotice"), nullptr);
        std::string error;
        const std::vector<PictureEntry> pictures = GameSession::Pictures();
        ASSERT_GE(pictures.size(), 2u);
        ASSERT_TRUE(GameSession::PlayPicture(pictures[1].id, frame, error)) << error;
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
