// The map's overlays in the real game: the compensation message for a player whose progress
// belonged to an earlier map layout, and the map tutorial after the first finished picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/game_session.h"
#include "game/game_manager.h"
#include "map/map_manager.h"
#include "map/map_tutorial.h"
#include "map/pan_zoom.h"
#include "map/persistent_ui_manager.h"
#include "map/pixel_art_block.h"
#include "map/progression_lost_message.h"
#include "map/ui_manager.h"
#include "player/autopilot.h"
#include "platform/core/world.h"
#include "platform/input/ui_pointer.h"
#include "platform/render/camera.h"
#include "platform/storage/json.h"
#include "platform/storage/storage.h"
#include "platform/ui/ui_rect.h"
#include "publisher/remote_config.h"
#include "services/remote_settings.h"

namespace {

using app::GameSession;

constexpr const char* kGrantKey = "NewMapCompensation";

std::string OverlayBlock(const std::string& id, float x, float z, const std::string& links = "") {
  return R"({"localPosition":{"x":)" + std::to_string(x) + R"(,"y":0,"z":)" + std::to_string(z) +
         R"(},"Level":{"PixelArtSerilizedId":")" + id + R"("},"SerializedConnectedId":[)" + links +
         "]}";
}

// One canvas: heart (the first picture) opens sun and apple; sun opens fish. The links are
// written on the opened blocks, so heart links to sun first.
const std::string kOverlayMap =
    R"({"PixelCanvasList":[{"CanvasId":"first","CanvasPosition":{"x":0,"y":0,"z":0},)"
    R"("PixelArtBlocks":[)" +
    OverlayBlock("heart", 0, 0) + "," + OverlayBlock("sun", 0, -30, R"("heart")") + "," +
    OverlayBlock("apple", 30, -30, R"("heart")") + "," + OverlayBlock("fish", 0, -60, R"("sun")") +
    "]}]}";

// One run of the game: its world, pointer and frame. Runs end before the next one starts, as a
// closed and reopened game does; the store stays.
struct OverlayRun {
  platform::World world;
  std::shared_ptr<platform::UIPointer> pointer = platform::UIPointer::Install(world);
  GameSession::Frame frame = [this] { world.RunFrame(platform::Time::kFixedStep); };

  OverlayRun() {
    RemoteConfig::GetInstance().SetForTesting(remote::kRemoteCanvas.key, kOverlayMap);
    GameSession::Boot(world);
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) frame();
  }
  // Frames until the map exists (the loading screen brings it up in the background).
  void UntilMap() {
    for (int i = 0; i < 600 && !MapManager::instance; ++i) frame();
    ASSERT_TRUE(MapManager::instance);
  }
};

class MapOverlaysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Store().DeleteAll();
    RemoteConfig::GetInstance().ClearForTesting();
  }
  void TearDown() override {
    run.reset();
    RemoteConfig::GetInstance().ClearForTesting();
  }

  // Finished pictures as an earlier run stored them.
  static void Completed(const std::vector<std::string>& ids, int money = 0) {
    GameManager::Save save;
    save.Levels = ids;
    save.Money = money;
    platform::Store().SetString(GameManager::kSaveKey, platform::ToJson(save));
  }
  OverlayRun& Start() {
    run.reset();  // the previous run ends first
    run = std::make_unique<OverlayRun>();
    return *run;
  }
  OverlayRun& StartSettled() {
    OverlayRun& r = Start();
    EXPECT_TRUE(GameSession::RunUntilSettled(r.frame, 1200));
    return r;
  }

  static MapManager& Map() { return *MapManager::instance; }
  static MapTutorial& Tutorial() { return *MapManager::instance->MapTutorial; }
  static bool TutorialShown() {
    return MapManager::instance && MapManager::instance->MapTutorial &&
           MapManager::instance->MapTutorial->gameObject().activeInHierarchy();
  }
  static PixelArtBlock& Block(const std::string& id) {
    PixelArtBlock* block = GameSession::FindBlock(id);
    EXPECT_NE(block, nullptr) << id;
    return *block;
  }
  // The messages on screen: copies under the map (the template lies, inactive, elsewhere).
  static std::vector<ProgressionLostMessage*> Shown() {
    if (!MapManager::instance) return {};
    return Map().gameObject().GetComponentsInChildren<ProgressionLostMessage>();
  }
  // Coins on their way from the message's button to the money counter.
  static int FlyingCoins() {
    int count = 0;
    for (platform::Transform* child :
         PersistentUIManager::instance->gameObject().transform().children())
      count += child->gameObject().name() == "CompensationCoin";
    return count;
  }
  static int StoredMoneyInSave() {
    return platform::ParseJson(platform::Store().GetString(GameManager::kSaveKey))["Money"]
        .get<int>();
  }

  // The block's and the highlight's rectangles on screen, in pixels.
  struct ScreenBox {
    glm::vec2 lo, hi;
    glm::vec2 size() const { return hi - lo; }
    glm::vec2 centre() const { return 0.5f * (lo + hi); }
  };
  ScreenBox BlockOnScreen(const PixelArtBlock& block) {
    const platform::Camera& camera = *platform::Camera::Main(run->world);
    glm::vec3 corners[4];
    block.Border->gameObject().GetComponent<platform::RectTransform>()->GetWorldCorners(corners);
    ScreenBox box{glm::vec2(1e9f), glm::vec2(-1e9f)};
    for (const glm::vec3& corner : corners) {
      const glm::vec2 p(camera.WorldToScreenPoint(corner));
      box.lo = glm::min(box.lo, p);
      box.hi = glm::max(box.hi, p);
    }
    return box;
  }
  ScreenBox PointOnScreen() {
    glm::vec3 corners[4];
    Tutorial().point->gameObject().GetComponent<platform::RectTransform>()->GetWorldCorners(
        corners);
    return {glm::vec2(corners[0]), glm::vec2(corners[2])};
  }
  void ExpectPointOver(const PixelArtBlock& block) {
    const ScreenBox target = BlockOnScreen(block);
    const ScreenBox point = PointOnScreen();
    EXPECT_NEAR(point.size().x, 2.0f * target.size().x, 0.5f) << "twice the block's width";
    EXPECT_NEAR(point.size().y, 2.0f * target.size().y, 0.5f) << "twice the block's height";
    EXPECT_NEAR(point.centre().x, target.centre().x, 0.5f);
    EXPECT_NEAR(point.centre().y, target.centre().y, 0.5f);
  }
  // Frames until no routine starts or ends for a while (block previews finish their work).
  void UntilRoutinesSettle() {
    int last = -1, still = 0;
    for (int i = 0; i < 1200 && still < 30; ++i) {
      run->frame();
      // The previews wait on their grey files' background writes: finish those each frame, so
      // a routine does not end later for the disk's sake.
      platform::files::WaitForBackgroundWrites();
      const int now = run->world.routines().RunningCount();
      still = now == last ? still + 1 : 0;
      last = now;
    }
    ASSERT_GE(still, 30);
  }

  std::unique_ptr<OverlayRun> run;
};

// ---- The compensation message -------------------------------------------------------------

TEST_F(MapOverlaysTest, WithoutAnOldSaveTheMessageNeverShowsAndCanNeverBeOffered) {
  OverlayRun& r = Start();
  r.UntilMap();
  for (int i = 0; i < 120; ++i) {
    ASSERT_TRUE(Shown().empty()) << "frame " << i;
    r.frame();
  }
  EXPECT_EQ(platform::Store().GetInt(kGrantKey), 1) << "barred after the first build";
  ASSERT_TRUE(PersistentUIManager::instance->NewMapProgressionLost);
  EXPECT_FALSE(PersistentUIManager::instance->NewMapProgressionLost->gameObject().activeSelf())
      << "the template stays hidden";
}

// Tapped at once (no level manager yet, the first level still loading) or in the level: the
// coins are in the save record at once, survive the level's load of that record, and a
// restart; two taps give them once.
TEST_F(MapOverlaysTest, TheMessageShowsOnceAndItsButtonGrantsTheCoinsOnceForGood) {
  struct Case {
    const char* what;
    bool tapInLevel;
  } cases[] = {{"tapped while the first level loads", false}, {"tapped in the level", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    run.reset();
    platform::Store().DeleteAll();
    platform::Store().SetInt("save", 1);
    OverlayRun& r = Start();
    r.UntilMap();
    ASSERT_EQ(Shown().size(), 1u) << "put on screen once";
    EXPECT_FALSE(platform::Store().HasKey("save")) << "the old save goes as it shows";
    ProgressionLostMessage& message = *Shown().front();

    if (c.tapInLevel) {
      ASSERT_TRUE(GameSession::RunUntilSettled(r.frame, 1200));
      ASSERT_NE(GameSession::BlockInPlay(), nullptr);
      ASSERT_EQ(Shown().size(), 1u) << "still up over the level";
      r.Frames(120);  // the loading screen fades out
      // The dim takes presses: the joystick under the message does not move.
      platform::GameObject* hit = platform::UIPointer::HitTest(r.world, {360.0f, 60.0f});
      ASSERT_NE(hit, nullptr);
      EXPECT_TRUE(hit->transform().IsChildOf(message.transform())) << hit->name();
    } else {
      ASSERT_FALSE(GameManager::instance && GameManager::instance->SaveLoaded());
    }
    const int before = Map().TotalCurrency;
    ASSERT_TRUE(message.CollectButton->Press());
    message.CollectButton->Press();  // a second tap in the same frame
    EXPECT_EQ(Map().TotalCurrency, before + ProgressionLostMessage::kCompensation);
    EXPECT_EQ(FlyingCoins(), ProgressionLostMessage::kFlyingCoins) << "once";
    EXPECT_EQ(platform::Store().GetInt(kGrantKey), 1);
    EXPECT_EQ(platform::Store().GetInt(MapManager::kCurrencyKey), Map().StoredMoney());
    ASSERT_TRUE(platform::Store().HasKey(GameManager::kSaveKey)) << "written at once";
    EXPECT_EQ(StoredMoneyInSave(), Map().StoredMoney());
    r.Frames(2);
    EXPECT_TRUE(Shown().empty()) << "the message goes";
    ASSERT_TRUE(GameSession::RunUntilSettled(r.frame, 1200));
    EXPECT_EQ(Map().TotalCurrency, before + ProgressionLostMessage::kCompensation)
        << "the level's load of the save record keeps the coins";
    r.Frames(120);
    EXPECT_EQ(FlyingCoins(), 0) << "the coins have landed on the counter";
    const int granted = Map().StoredMoney();

    OverlayRun& again = Start();
    again.UntilMap();
    EXPECT_EQ(Map().StoredMoney(), granted) << "the coins survive a restart";
    for (int i = 0; i < 60; ++i) {
      ASSERT_TRUE(Shown().empty()) << "frame " << i;
      again.frame();
    }
  }
}

TEST_F(MapOverlaysTest, AMessageLeftUntappedDoesNotReturnAfterARestart) {
  platform::Store().SetInt("save", 1);
  Start().UntilMap();
  ASSERT_EQ(Shown().size(), 1u);
  const int money = Map().StoredMoney();
  OverlayRun& again = Start();
  again.UntilMap();
  for (int i = 0; i < 60; ++i) {
    ASSERT_TRUE(Shown().empty()) << "frame " << i;
    again.frame();
  }
  EXPECT_EQ(platform::Store().GetInt(kGrantKey), 1) << "it can no longer be offered";
  EXPECT_EQ(Map().StoredMoney(), money) << "nothing granted";
}

// The record's other fields stay when only the money is written into it.
TEST_F(MapOverlaysTest, TheGrantKeepsTheRestOfTheSaveRecord) {
  platform::Store().SetInt("save", 1);
  platform::Store().SetString(
      GameManager::kSaveKey,
      R"({"Levels":[],"Upgrades":[{"UpgradeName":"Speed","UpgradeLevel":3}],"Money":40})");
  OverlayRun& r = Start();
  r.UntilMap();
  ASSERT_EQ(Shown().size(), 1u);
  ASSERT_FALSE(GameManager::instance && GameManager::instance->SaveLoaded());
  Shown().front()->GrabCompensention();
  const platform::Json save =
      platform::ParseJson(platform::Store().GetString(GameManager::kSaveKey));
  EXPECT_EQ(save["Money"].get<int>(), 40 + ProgressionLostMessage::kCompensation);
  EXPECT_EQ(save["Upgrades"][0]["UpgradeLevel"].get<int>(), 3);
  ASSERT_TRUE(GameSession::RunUntilSettled(r.frame, 1200));
  EXPECT_EQ(GameManager::instance->FindUpgrade("Speed")->UpgradeLevel, 3)
      << "the stored upgrade was not written over";
  EXPECT_EQ(Map().StoredMoney(), 40 + ProgressionLostMessage::kCompensation);
}

// ---- The map tutorial ---------------------------------------------------------------------

TEST_F(MapOverlaysTest, TheTutorialStartsWithExactlyOneCompletedPicture) {
  struct Case {
    std::vector<std::string> completed;
    bool shown;
  } cases[] = {{{}, false}, {{"heart"}, true}, {{"heart", "sun"}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.completed.size()) + " completed");
    run.reset();
    platform::Store().DeleteAll();
    if (!c.completed.empty()) Completed(c.completed);
    OverlayRun& r = StartSettled();
    r.Frames(3);
    EXPECT_EQ(TutorialShown(), c.shown);
    EXPECT_EQ(Tutorial().tutorialCompleted, 0);
  }
}

TEST_F(MapOverlaysTest, TheHighlightFollowsTheBlockAndCompletesWhenItsLevelLoads) {
  Completed({"heart"});
  OverlayRun& r = StartSettled();
  r.Frames(2);
  ASSERT_TRUE(TutorialShown());
  PixelArtBlock& sun = Block("sun");
  ExpectPointOver(sun);
  EXPECT_FALSE(Tutorial().point->raycastTarget);

  // The camera moves: the highlight goes with the block.
  Map().FocusCamera({Block("fish")}, 0.0f);
  r.Frames(2);
  ExpectPointOver(sun);

  // The tap lands on the block's button through the highlight.
  ASSERT_TRUE(GameSession::TapBlock(r.world, sun, r.frame));
  ASSERT_TRUE(GameSession::RunUntilSettled(r.frame, 1200));
  ASSERT_EQ(GameSession::BlockInPlay(), &sun);
  r.Frames(2);
  EXPECT_FALSE(TutorialShown());
  EXPECT_EQ(Tutorial().tutorialCompleted, 1);
  EXPECT_EQ(platform::Store().GetInt(MapTutorial::kCompletedKey), 1);

  // Later runs, on the map with one picture still completed: never again.
  platform::Store().SetString(MapManager::kCurrentlyPlayedKey, "");
  OverlayRun& again = StartSettled();
  EXPECT_TRUE(GameSession::MapAtRest());
  EXPECT_EQ(Tutorial().tutorialCompleted, 1);
  for (int i = 0; i < 60; ++i) {
    ASSERT_FALSE(TutorialShown()) << "frame " << i;
    again.frame();
  }
}

// The first picture finished in play: back on the map the highlight is on the picture it
// opened first, and playing that picture completes the tutorial.
TEST_F(MapOverlaysTest, FinishingTheFirstPictureHighlightsTheNextOnTheMap) {
  OverlayRun& r = StartSettled();
  ASSERT_EQ(GameSession::BlockInPlay(), &Block("heart"));
  EXPECT_FALSE(TutorialShown());
  platform::GameObject& pilot = r.world.CreateObject("Autopilot");
  r.world.DontDestroyOnLoad(pilot);
  pilot.AddComponent<Autopilot>();
  for (int i = 0; i < 60 * 600 && !GameSession::EndScreenShown(); ++i) r.frame();
  ASSERT_TRUE(GameSession::EndScreenShown());
  r.world.Destroy(pilot);
  for (int i = 0; i < 600 && GameSession::BlockInPlay(); ++i) {
    GameSession::DeclineEndScreen();
    r.frame();
  }
  ASSERT_TRUE(GameSession::RunUntilSettled(r.frame, 600));
  r.Frames(2);
  ASSERT_TRUE(TutorialShown());
  PixelArtBlock& sun = Block("sun");
  ExpectPointOver(sun);

  ASSERT_TRUE(GameSession::TapBlock(r.world, sun, r.frame));
  for (int i = 0; i < 1200 && GameSession::BlockInPlay() != &sun; ++i) r.frame();
  ASSERT_EQ(GameSession::BlockInPlay(), &sun);
  r.Frames(2);
  EXPECT_FALSE(TutorialShown());
  EXPECT_EQ(platform::Store().GetInt(MapTutorial::kCompletedKey), 1);
}

// Another picture's level started: the highlight goes (it never lies over a level) and the
// tutorial stays pending for a later run.
TEST_F(MapOverlaysTest, AnotherLevelStartedEndsTheHighlightWithoutCompletingIt) {
  Completed({"heart"});
  OverlayRun& r = StartSettled();
  r.Frames(2);
  ASSERT_TRUE(TutorialShown());
  PixelArtBlock& apple = Block("apple");
  ASSERT_TRUE(GameSession::TapBlock(r.world, apple, r.frame));
  for (int i = 0; i < 1200 && GameSession::BlockInPlay() != &apple; ++i) {
    if (GameManager::instance && GameManager::instance->GameScene &&
        GameManager::instance->GameScene->activeInHierarchy() &&
        GameManager::instance->CurrentLevel) {
      ASSERT_FALSE(TutorialShown()) << "over the level, frame " << i;
    }
    r.frame();
  }
  ASSERT_EQ(GameSession::BlockInPlay(), &apple);
  r.Frames(30);
  EXPECT_FALSE(TutorialShown());
  EXPECT_EQ(Tutorial().tutorialCompleted, 0);
  EXPECT_FALSE(platform::Store().HasKey(MapTutorial::kCompletedKey));

  // Back on the map mid-level: it points at what apple links to, heart, which is completed.
  UIManager::instance->ReturnToMap();
  ASSERT_TRUE(GameSession::RunUntilSettled(r.frame, 600));
  r.Frames(5);
  EXPECT_FALSE(TutorialShown());
  EXPECT_EQ(Tutorial().tutorialCompleted, 0);

  // Shown on the map over sun while apple waits behind it; continuing apple ends it.
  Map().StartRoutine(Tutorial().StartMapTutorial(Block("sun")));
  r.Frames(2);
  ASSERT_TRUE(TutorialShown());
  Map().ContinePlay();
  for (int i = 0; i < 600 && GameSession::BlockInPlay() != &apple; ++i) r.frame();
  ASSERT_EQ(GameSession::BlockInPlay(), &apple);
  r.Frames(2);
  EXPECT_FALSE(TutorialShown()) << "never over a level";
  EXPECT_EQ(Tutorial().tutorialCompleted, 0);
}

TEST_F(MapOverlaysTest, ALaterStartReplacesTheRunningHighlight) {
  Completed({"heart"});
  OverlayRun& r = StartSettled();
  UntilRoutinesSettle();
  ASSERT_TRUE(TutorialShown());
  const int routines = r.world.routines().RunningCount();
  PixelArtBlock& apple = Block("apple");
  Map().StartRoutine(Tutorial().StartMapTutorial(Block("sun")));
  Map().StartRoutine(Tutorial().StartMapTutorial(apple));
  r.Frames(3);
  EXPECT_EQ(r.world.routines().RunningCount(), routines) << "one highlight routine, as before";
  ASSERT_TRUE(TutorialShown());
  ExpectPointOver(apple);
}

// A target that is gone or completed already: the highlight goes at once, still pending.
TEST_F(MapOverlaysTest, ATargetGoneOrCompletedEndsTheHighlightAtOnce) {
  struct Case {
    const char* what;
    bool gone;
  } cases[] = {{"gone", true}, {"completed", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    run.reset();
    platform::Store().DeleteAll();
    Completed({"heart"});
    OverlayRun& r = StartSettled();
    UntilRoutinesSettle();
    ASSERT_TRUE(TutorialShown());
    const int routines = r.world.routines().RunningCount();
    platform::Ref<PixelArtBlock> target =
        c.gone ? platform::Ref<PixelArtBlock>() : platform::Ref<PixelArtBlock>(Block("heart"));
    Map().StartRoutine(Tutorial().StartMapTutorial(target));
    EXPECT_FALSE(TutorialShown()) << "at once";
    r.Frames(3);
    EXPECT_FALSE(TutorialShown());
    EXPECT_EQ(r.world.routines().RunningCount(), routines - 1) << "none left running";
    EXPECT_EQ(Tutorial().tutorialCompleted, 0);
    EXPECT_FALSE(platform::Store().HasKey(MapTutorial::kCompletedKey));
  }
}

// The block followed disappears while the highlight shows.
TEST_F(MapOverlaysTest, TheHighlightGoesWhenItsBlockIsDestroyed) {
  Completed({"heart"});
  OverlayRun& r = StartSettled();
  r.Frames(2);
  ASSERT_TRUE(TutorialShown());
  r.world.Destroy(Block("sun").gameObject());
  r.Frames(3);
  EXPECT_FALSE(TutorialShown());
  EXPECT_EQ(Tutorial().tutorialCompleted, 0);
}

}  // namespace
