// The map as a player meets it: built once from its description (links both ways, canvas
// borders), the first decision at start (new player, a level left unfinished, the last picture
// framed), the framing move, and the moves between the map and a level.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/game_session.h"
#include "game/game_manager.h"
#include "level/pixel_art.h"
#include "level/pixel_art_image.h"
#include "map/map_manager.h"
#include "map/pan_zoom.h"
#include "map/persistent_ui_manager.h"
#include "map/pixel_art_block.h"
#include "map/ui_manager.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/world.h"
#include "platform/input/ui_pointer.h"
#include "platform/render/render.h"
#include "platform/storage/json.h"
#include "platform/storage/storage.h"
#include "player/autopilot.h"
#include "publisher/remote_config.h"
#include "services/remote_settings.h"

namespace {

using app::GameSession;

// A block written as the codec reads it.
std::string FlowBlock(const std::string& id, float x, float z, const std::string& links = "") {
  return R"({"localPosition":{"x":)" + std::to_string(x) + R"(,"y":0,"z":)" + std::to_string(z) +
         R"(},"Level":{"PixelArtSerilizedId":")" + id + R"("},"SerializedConnectedId":[)" + links +
         "]}";
}

std::string FlowCanvas(const std::string& id, float z, const std::string& blocks) {
  return R"({"CanvasId":")" + id + R"(","CanvasPosition":{"x":0,"y":0,"z":)" + std::to_string(z) +
         R"(},"PixelArtBlocks":[)" + blocks + "]}";
}

std::string FlowMap(const std::string& canvases) {
  return R"({"PixelCanvasList":[)" + canvases + "]}";
}

// Two canvases: heart opens sun (written on sun only), sun opens apple; the second canvas opens
// with apple again and holds fish.
const std::string kTwoCanvases =
    FlowMap(FlowCanvas("first", 0, FlowBlock("heart", 0, 0) + "," +
                                       FlowBlock("sun", 0, -30, R"("heart","apple")") + "," +
                                       FlowBlock("apple", 30, -30)) +
            "," +
            FlowCanvas("second", -200, FlowBlock("apple", 0, 0, R"("fish")") + "," +
                                           FlowBlock("fish", 0, -30)));

class MapFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Store().DeleteAll();
    RemoteConfig::GetInstance().ClearForTesting();
  }
  void TearDown() override { RemoteConfig::GetInstance().ClearForTesting(); }

  // Finished pictures and the two map keys as an earlier run left them.
  static void Returning(const std::vector<std::string>& completed, const std::string& played,
                        const std::string& lastPainted) {
    GameManager::Save save;
    save.Levels = completed;
    platform::Store().SetString(GameManager::kSaveKey, platform::ToJson(save));
    if (!played.empty()) platform::Store().SetString(MapManager::kCurrentlyPlayedKey, played);
    if (!lastPainted.empty())
      platform::Store().SetString(MapManager::kLastPaintedKey, lastPainted);
  }
  void Boot(const std::string& remoteMap = kTwoCanvases) {
    if (!remoteMap.empty())
      RemoteConfig::GetInstance().SetForTesting(remote::kRemoteCanvas.key, remoteMap);
    GameSession::Boot(world);
    ASSERT_TRUE(GameSession::RunUntilSettled(frame, 1200));
    // The grey files of a fresh install are written in the background: done before the test
    // goes on, so no preview waits on the disk.
    platform::files::WaitForBackgroundWrites();
    Frames(2);
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) frame();
  }
  MapManager& map() { return *MapManager::instance; }
  PixelArtBlock& Block(const std::string& id) {
    PixelArtBlock* block = GameSession::FindBlock(id);
    EXPECT_NE(block, nullptr) << id;
    return *block;
  }
  static bool LinkedTo(const PixelArtBlock& block, PixelArtBlock& other) {
    const auto& links = block.PixelArtBlockClass.CreatedConnected;
    return std::find(links.begin(), links.end(), platform::Ref<PixelArtBlock>(other)) !=
           links.end();
  }
  glm::vec3 Rig() { return map().PanZoom->transform().position(); }
  // The rig over a block, at the height that frames it.
  glm::vec3 RigOver(const PixelArtBlock& block) {
    const platform::Bounds box = MapManager::PreviewBox(block);
    const float height = std::clamp(2.0f * box.size().x + 25.0f, map().PanZoom->zoomOutMin,
                                    map().PanZoom->zoomOutMax);
    return {box.center.x, height, box.center.z};
  }
  // Plays the level in play to its end screen with the autopilot and declines the bonus.
  void FinishLevel() {
    platform::GameObject& pilot = world.CreateObject("Autopilot");
    world.DontDestroyOnLoad(pilot);
    pilot.AddComponent<Autopilot>();
    for (int i = 0; i < 60 * 600 && !GameSession::EndScreenShown(); ++i) frame();
    ASSERT_TRUE(GameSession::EndScreenShown());
    world.Destroy(pilot);
    for (int i = 0; i < 600 && GameSession::BlockInPlay(); ++i) {
      GameSession::DeclineEndScreen();
      frame();
    }
    for (int i = 0; i < 600 && !GameSession::MapAtRest(); ++i) {
      sawCurtain = sawCurtain || CurtainShown();
      frame();
    }
    ASSERT_TRUE(GameSession::MapAtRest());
  }
  static bool CurtainShown() {
    const PersistentUIManager* persistent = PersistentUIManager::instance.get();
    return persistent && persistent->Curtain && persistent->Curtain->gameObject().activeSelf();
  }
  bool sawCurtain = false;

  platform::World world;
  std::shared_ptr<platform::UIPointer> pointer = platform::UIPointer::Install(world);
  GameSession::Frame frame = [this] { world.RunFrame(platform::Time::kFixedStep); };
};

TEST_F(MapFlowTest, TheDescriptionBuildsEveryCanvasWithLinksBothWaysAndItsBorder) {
  Returning({"heart"}, "", "");
  Boot();
  ASSERT_EQ(map().CreatedCanvases.size(), 2u);
  EXPECT_EQ(map().CreatedCanvases[0]->gameObject().name(), "first");
  EXPECT_EQ(map().CurrentCanvas.get(), map().CreatedCanvases[1].get()) << "the canvas built last";
  EXPECT_EQ(map().AllBlocks().size(), 5u);
  PixelArtBlock& heart = Block("heart");
  PixelArtBlock& sun = Block("sun");
  EXPECT_TRUE(LinkedTo(heart, sun)) << "a link written on one block joins both";
  EXPECT_TRUE(LinkedTo(sun, heart));
  EXPECT_TRUE(sun.unlocked);
  EXPECT_FALSE(Block("apple").unlocked);

  // The border: centred on the blocks' rectangles and 25 larger (the canvas has scale 1).
  for (const auto& canvas : map().CreatedCanvases) {
    platform::Bounds expected = MapManager::PreviewBox(*canvas->Data.CreatedPixelArtBlocks[0]);
    for (const auto& block : canvas->Data.CreatedPixelArtBlocks)
      expected.Encapsulate(MapManager::PreviewBox(*block));
    const platform::SpriteRenderer& border = *canvas->CanvasBorder;
    EXPECT_NEAR(border.transform().position().x, expected.center.x, 1e-3f);
    EXPECT_NEAR(border.transform().position().z, expected.center.z, 1e-3f);
    EXPECT_NEAR(border.size.x, expected.size().x + 25.0f, 1e-3f);
    EXPECT_NEAR(border.size.y, expected.size().z + 25.0f, 1e-3f);
  }
}

TEST_F(MapFlowTest, ABrokenRemoteMapIsLoggedAndTheBuiltInOneIsPlayed) {
  platform::LogCapture log;
  Boot(FlowMap(FlowCanvas("c", 0, FlowBlock("heart", 0, 0, R"("nowhere")"))));
  EXPECT_TRUE(log.Contains("Wront Remote Cluster Data"));
  EXPECT_GE(map().CreatedCanvases.size(), 3u) << "the built-in map";
  ASSERT_NE(GameSession::BlockInPlay(), nullptr) << "and the game plays on";
}

// What the player sees first, by what the last run left.
TEST_F(MapFlowTest, TheStartGoesWhereTheLastRunLeftThePlayer) {
  struct Case {
    const char* what;
    std::vector<std::string> completed;
    std::string played, lastPainted;
    std::string inPlay;          // the level started at once, or empty for the map
    std::string playedAfter;     // "CurrentlyPlayed" after the start
  } cases[] = {
      {"a new player plays the first picture", {}, "", "", "heart", "heart"},
      {"back into the level left unfinished", {"heart"}, "sun", "sun", "sun", "sun"},
      {"a finished level left: the map", {"heart", "sun"}, "sun", "sun", "", ""},
      {"a locked level left: the map", {"heart"}, "apple", "", "", ""},
      {"an unknown level left: the map", {"heart"}, "gone", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::Store().DeleteAll();
    Returning(c.completed, c.played, c.lastPainted);
    {
      platform::World fresh;
      GameSession::Frame step = [&fresh] { fresh.RunFrame(platform::Time::kFixedStep); };
      RemoteConfig::GetInstance().SetForTesting(remote::kRemoteCanvas.key, kTwoCanvases);
      GameSession::Boot(fresh);
      ASSERT_TRUE(GameSession::RunUntilSettled(step, 1200));
      PixelArtBlock* inPlay = GameSession::BlockInPlay();
      EXPECT_EQ(inPlay ? inPlay->PixelArtBlockClass.Level.PixelArtSerilizedId : "", c.inPlay);
      EXPECT_EQ(platform::Store().GetString(MapManager::kCurrentlyPlayedKey), c.playedAfter);
    }
  }
}

TEST_F(MapFlowTest, AReturningPlayerSeesTheLastPictureFramedWithThePicturesItOpened) {
  Returning({"heart"}, "", "heart");
  Boot();
  ASSERT_TRUE(GameSession::MapAtRest());
  // The joint box of heart and sun, placed at once.
  platform::Bounds box = MapManager::PreviewBox(Block("heart"));
  box.Encapsulate(MapManager::PreviewBox(Block("sun")));
  const float height = std::clamp(2.0f * box.size().x + 25.0f, 20.0f, 250.0f);
  EXPECT_NEAR(Rig().x, box.center.x, 1e-3f);
  EXPECT_NEAR(Rig().y, height, 1e-3f);
  EXPECT_NEAR(Rig().z, box.center.z, 1e-3f);
  EXPECT_FLOAT_EQ(map().PanZoom->ZoomAmount, height);
  EXPECT_EQ(map().LastPainted.get(), &Block("heart"));
}

// A "LastPainted" naming no block falls back to the first open block of the last canvas, else
// to any block of it, the last one included.
TEST_F(MapFlowTest, AnUnknownLastPictureFallsBackOnTheLastCanvas) {
  Returning({"heart", "sun", "apple"}, "", "gone");
  Boot();
  // Fish is opened by a link written on apple only: the lock states are whole when the map
  // decides.
  EXPECT_EQ(map().LastPainted.get(), &Block("fish")) << "fish is open on the last canvas";
}

TEST_F(MapFlowTest, WithNothingOpenTheRandomPickReachesEveryBlockOfTheLastCanvas) {
  std::vector<std::string> picked;
  for (std::uint64_t seed = 1; seed <= 12; ++seed) {
    platform::Store().DeleteAll();
    Returning({"heart", "sun", "apple", "fish"}, "", "gone");
    platform::random::Seed(seed);
    platform::World fresh;
    GameSession::Frame step = [&fresh] { fresh.RunFrame(platform::Time::kFixedStep); };
    RemoteConfig::GetInstance().SetForTesting(remote::kRemoteCanvas.key, kTwoCanvases);
    GameSession::Boot(fresh);
    ASSERT_TRUE(GameSession::RunUntilSettled(step, 1200));
    ASSERT_TRUE(MapManager::instance->LastPainted);
    picked.push_back(MapManager::instance->LastPainted->PixelArtBlockClass.Level.PixelArtSerilizedId);
  }
  EXPECT_NE(std::find(picked.begin(), picked.end(), "fish"), picked.end())
      << "the random pick reaches the last block";
  EXPECT_NE(std::find(picked.begin(), picked.end(), "apple"), picked.end());
}

// A first picture that opens nothing, finished: nothing to point the map tutorial at, nothing
// to frame, and no block out of range.
TEST_F(MapFlowTest, AFinishedStartBlockWithoutLinksLeavesTheMapAsItIs) {
  Returning({"heart"}, "heart", "");
  const glm::vec3 rigBefore{0.0f, 60.0f, 0.0f};  // where the scene puts the rig
  Boot(FlowMap(FlowCanvas("alone", 0, FlowBlock("heart", 0, 0))));
  EXPECT_TRUE(GameSession::MapAtRest());
  EXPECT_EQ(GameSession::BlockToPlay(), nullptr) << "nothing is open";
  EXPECT_EQ(platform::Store().GetString(MapManager::kCurrentlyPlayedKey), "");
  EXPECT_FALSE(map().LastPainted);
  EXPECT_EQ(Rig(), rigBefore);
}

TEST_F(MapFlowTest, FramingSetsTheHeightFromTheWidthAndLeavesTheRigWithNothingToFrame) {
  Returning({"heart"}, "", "");
  Boot();
  PixelArtBlock& sun = Block("sun");
  PixelArtBlock& fish = Block("fish");
  map().FocusCamera({sun}, 0.0f);
  EXPECT_EQ(Rig(), RigOver(sun)) << "a tween of 0 s places the rig at once";

  platform::Bounds joint = MapManager::PreviewBox(sun);
  joint.Encapsulate(MapManager::PreviewBox(fish));
  platform::Tween move = map().FocusCamera({sun, fish}, 1.0f);
  Frames(70);
  EXPECT_FALSE(move.IsActive());
  EXPECT_NEAR(Rig().y, std::min(2.0f * joint.size().x + 25.0f, 250.0f), 1e-3f);

  const glm::vec3 before = Rig();
  const float zoom = map().PanZoom->ZoomAmount;
  map().FocusCamera({}, 1.0f);
  map().FocusCamera({platform::Ref<PixelArtBlock>()}, 1.0f);
  Frames(70);
  EXPECT_EQ(Rig(), before) << "nothing to frame: the rig stays";
  EXPECT_FLOAT_EQ(map().PanZoom->ZoomAmount, zoom);
}

// Back to the map mid-level and into the same level again: no reload, the painted cells shown
// on the block meanwhile, the blocks' buttons closed while the level is shown.
TEST_F(MapFlowTest, LeavingALevelForTheMapAndComingBackKeepsTheSameLevel) {
  Returning({"heart"}, "sun", "sun");
  Boot();
  PixelArtBlock& sun = Block("sun");
  ASSERT_EQ(GameSession::BlockInPlay(), &sun);
  const GameManager* manager = GameManager::instance.get();
  PixelArt* art = sun.PixelArtBlockClass.Level.CurrentPixelart.get();
  ASSERT_NE(art, nullptr);
  auto* group = sun.Canvas->gameObject().GetComponent<platform::CanvasGroup>();
  ASSERT_NE(group, nullptr);
  EXPECT_FALSE(group->blocksRaycasts) << "a block's button would take the joystick's presses";
  EXPECT_FALSE(sun.UnlockedButton->activeSelf()) << "no marks over the level";

  // Two cells painted, then back to the map (which stores them).
  std::vector<int> painted;
  for (int i : {0, 1}) {
    Tile& tile = art->tiles()[static_cast<size_t>(i)];
    tile.Wrapped = true;
    art->PaintTile(tile, true);
    painted.push_back(tile.TileId);
  }
  UIManager::instance->ReturnToMap();
  ASSERT_TRUE(GameSession::RunUntilSettled(frame, 600));
  platform::files::WaitForBackgroundWrites();
  Frames(2);
  EXPECT_TRUE(GameSession::MapAtRest());
  EXPECT_TRUE(map().ReturnPaintingButton->activeSelf());
  EXPECT_FALSE(art->gameObject().activeSelf()) << "the preview shows in the level's place";
  EXPECT_TRUE(group->blocksRaycasts);
  const platform::Image& picture = sun.PixelArtBlockClass.Level.PixelArt->Image;
  for (int k : painted) {
    const int x = k % picture.Width();
    const int y = k / picture.Width();
    EXPECT_EQ(sun.grayscaled->GetPixel(x, y), picture.GetPixel(x, y)) << "painted cell " << k;
  }

  sun.Play();
  ASSERT_TRUE(GameSession::RunUntilSettled(frame, 600));
  EXPECT_EQ(GameSession::BlockInPlay(), &sun);
  EXPECT_EQ(GameManager::instance.get(), manager) << "continued without a scene load";
  EXPECT_EQ(sun.PixelArtBlockClass.Level.CurrentPixelart.get(), art);
  EXPECT_TRUE(art->gameObject().activeSelf());
  EXPECT_FALSE(map().ReturnPaintingButton->activeSelf());
}

// A finished picture: the map frames what it opened, shows it completed, and the next block
// tapped loads a fresh level scene with the money kept.
TEST_F(MapFlowTest, AFinishedPictureOpensTheNextOnTheMap) {
  Boot();
  ASSERT_EQ(GameSession::BlockInPlay(), &Block("heart"));
  FinishLevel();
  PixelArtBlock& heart = Block("heart");
  PixelArtBlock& sun = Block("sun");
  EXPECT_TRUE(heart.PixelArtBlockClass.Level.completed);
  EXPECT_TRUE(sun.unlocked);
  EXPECT_FALSE(map().CurrentlyPlayedPixelArt);
  EXPECT_EQ(Rig(), RigOver(sun)) << "the picture it opened is framed";
  EXPECT_FALSE(map().ReturnPaintingButton->activeSelf());
  // From the picture's overview the map comes in at once, under a dissolve that has gone by now.
  EXPECT_TRUE(sawCurtain);
  Frames(40);
  EXPECT_FALSE(CurtainShown());
  const int money = map().TotalCurrency;
  EXPECT_GT(money, 0);

  const platform::Ref<GameManager> finishedManager = GameManager::instance;
  ASSERT_TRUE(GameSession::TapBlock(world, sun, frame));
  ASSERT_TRUE(GameSession::RunUntilSettled(frame, 1200));
  EXPECT_EQ(GameSession::BlockInPlay(), &sun);
  EXPECT_FALSE(finishedManager) << "the finished level's scene was replaced";
  EXPECT_EQ(map().TotalCurrency, money);
  EXPECT_EQ(platform::Store().GetString(MapManager::kLastPaintedKey), "sun");
}

}  // namespace
