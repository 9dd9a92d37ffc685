// What the web page's hook reads of the game: the loading screen, the first level with its
// cells, character and gear button, the settings panel, the map, and the JSON the page parses.
#include "app/page_state.h"

#include <gtest/gtest.h>

#include "app/game_session.h"
#include "map/ui_manager.h"
#include "platform/core/world.h"
#include "platform/storage/json.h"
#include "platform/storage/storage.h"
#include "publisher/remote_config.h"
#include "stations/settings.h"

namespace app {
namespace {

// Boots a whole game session into a fresh world for each test and reads its state back as the page
// would.
class PageStateWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    // The store and the remote config outlive a single test, so both are cleared before Boot. The
    // later check that nothing is painted depends on this empty start.
    platform::Store().DeleteAll();
    RemoteConfig::GetInstance().ClearForTesting();
    GameSession::Boot(world);
  }
  // Returns a callable that advances the world by one fixed step, which RunUntilSettled can call
  // repeatedly; frame()() makes one and runs it at once. It captures the fixture, so it must not
  // outlive it.
  GameSession::Frame frame() {
    return [this] { world.RunFrame(platform::Time::kFixedStep); };
  }
  PageState Read() { return PageState::Read(world, 7); }

  platform::World world;
};

TEST_F(PageStateWorld, FollowsTheGameFromLoadingIntoTheLevelAndOntoTheMap) {
  const PageState loading = Read();
  EXPECT_EQ(loading.scene, "loading");
  EXPECT_EQ(loading.picture, "");
  EXPECT_FALSE(loading.character);
  EXPECT_FALSE(loading.gear);
  EXPECT_EQ(loading.frame, 7);

  ASSERT_TRUE(GameSession::RunUntilSettled(frame(), 600));
  EXPECT_EQ(Read().scene, "loading") << "the loading screen fades out over the first level";
  // Settling is not enough, as the scene still reads "loading" during the fade. This steps until
  // the name changes, with 600 frames as a limit so that a stuck fade fails the next check instead
  // of hanging.
  for (int i = 0; i < 600 && Read().scene == "loading"; ++i) frame()();
  const PageState level = Read();
  EXPECT_EQ(level.scene, "level");
  ASSERT_FALSE(GameSession::Pictures().empty());
  EXPECT_EQ(level.picture, GameSession::Pictures()[0].id);
  EXPECT_GT(level.cells, 0);
  EXPECT_EQ(level.painted, 0) << "a new player has painted nothing";
  EXPECT_TRUE(level.character);
  ASSERT_TRUE(level.gear) << "the settings button shows in a level";
  EXPECT_GT(level.gear->x, 360.0f) << "top right";
  EXPECT_GT(level.gear->y, 640.0f) << "top right (render pixels count up from the bottom)";
  EXPECT_FALSE(level.settingsOpen);

  ASSERT_TRUE(Settings::instance);
  Settings::instance->ShowCloseSettings();
  EXPECT_TRUE(Read().settingsOpen);
  Settings::instance->ShowCloseSettings();

  ASSERT_TRUE(UIManager::instance);
  UIManager::instance->ReturnToMap();
  // Leaving the level takes frames to complete, so the state is read only after settling. The
  // picture, character and gear that the level reported must then be gone.
  ASSERT_TRUE(GameSession::RunUntilSettled(frame(), 600));
  const PageState map = Read();
  EXPECT_EQ(map.scene, "map");
  EXPECT_EQ(map.picture, "");
  EXPECT_FALSE(map.character);
  EXPECT_FALSE(map.gear);
}

// The page parses one JSON object; points come out mapped to the page's pixels, absent ones as
// null.
TEST(PageStateJson, MapsPointsAndWritesAbsentOnesAsNull) {
  // The numbers all differ, so a value written under the wrong key would show up.
  PageState state;
  state.frame = 12;
  state.scene = "level";
  state.picture = "heart";
  state.character = glm::vec2(1.5f, -2.0f);
  state.money = 40;
  state.painted = 3;
  state.cells = 76;
  state.gear = glm::vec2(100.0f, 200.0f);
  state.saved = false;
  // Only the gear goes through the mapping: 100 * 0.5 + 1 = 51 and 200 * 0.5 + 1 = 101. The
  // character keeps its values, and its second component is written as "z", not "y".
  const platform::Json json = platform::Json::parse(
      state.Json([](glm::vec2 render) { return render * 0.5f + glm::vec2(1.0f); }));
  EXPECT_EQ(json["frame"], 12);
  EXPECT_EQ(json["scene"], "level");
  EXPECT_EQ(json["picture"], "heart");
  EXPECT_FLOAT_EQ(json["character"]["x"].get<float>(), 1.5f);
  EXPECT_FLOAT_EQ(json["character"]["z"].get<float>(), -2.0f);
  EXPECT_EQ(json["money"], 40);
  EXPECT_EQ(json["painted"], 3);
  EXPECT_EQ(json["cells"], 76);
  EXPECT_FLOAT_EQ(json["gear"]["x"].get<float>(), 51.0f);
  EXPECT_FLOAT_EQ(json["gear"]["y"].get<float>(), 101.0f);
  EXPECT_EQ(json["saved"], false);
  EXPECT_EQ(json["settingsOpen"], false);

  // A default state has no gear, so there is no point to map and an empty mapping is enough.
  // Absent points must still appear as null.
  const platform::Json empty = platform::Json::parse(PageState{}.Json({}));
  EXPECT_TRUE(empty["character"].is_null());
  EXPECT_TRUE(empty["gear"].is_null());
  EXPECT_EQ(empty["scene"], "loading");
}

}  // namespace
}  // namespace app
