// Trigger stations on the floor: a menu station opens its menu once per visit after its
// countdown and freezes the character until the menu closes; an action station runs its calls
// once per visit, with StopToFill only after the player stood still for all of the countdown;
// both grow their interface while the player is inside and empty their filler on leaving.
#include "stations/trigger_stations.h"

#include <gtest/gtest.h>

#include "game/game_manager.h"
#include "level/pixel_art.h"
#include "platform/core/world.h"
#include "platform/input/joystick.h"
#include "platform/physics/physics.h"
#include "player/player_controller.h"
#include "publisher/scripted_ad_client.h"
#include "services/kestav_ads_service.h"
#include "services/rate_screen.h"
#include "support/level_fixture.h"

#include <functional>

namespace {

// Counts the calls an action station makes.
class CallCounter : public platform::Behaviour {
 public:
  // Public, so tests can read how often a station ran its calls; each entry in a station's event
  // list that names Count adds one.
  int calls = 0;
  void Count() { ++calls; }
  // Registers Count under its name, which is how an event entry such as {&counter, "Count"} finds
  // it from text.
  TESSERA_METHODS(CallCounter, TESSERA_METHOD(Count))
};

// A level with one station volume where the player stands at the start, and a spot outside it.
class StationLevel : public ::testing::Test {
 protected:
  // MakeStation centres a volume one unit wide on this spot, so x from -0.5 to 0.5 is inside.
  // kOutside at x = 2.5 stands two units past the edge.
  static constexpr glm::vec3 kInside{0.0f, 0.0f, 1.2f};
  static constexpr glm::vec3 kOutside{2.5f, 0.0f, 1.2f};
  // The steps in the tests fall on either side of this: MoveTo's 2 frames plus Step(20) stay below
  // 30, and another Step(20) goes past it.
  static constexpr float kCountdown = 0.5f;  // 30 frames

  void SetUp() override {
    // The picture has to be in the database before Start can look it up by id. A failed assertion
    // here also keeps the test body from running.
    ASSERT_TRUE(ArtDatabase::instance->AddPicture("row", "Row", LevelFixture::RowPicture("AB")));
    game.Start("row");
    GameManager::instance->CanMove = true;
    MoveTo(kOutside);
  }

  // A station of type T on the start spot, with its interface and filler.
  template <class T>
  T& MakeStation() {
    // Builds the station between frames, so its volume, countdown and interface are all set before
    // the next Step. What it acts on (TargetUI or m_MyEvent) is left to the test.
    platform::GameObject& object = game.world.CreateObject("Station");
    object.transform().SetPosition(kInside);
    auto& volume = object.AddComponent<platform::BoxCollider>();
    volume.isTrigger = true;
    volume.size = {1.0f, 2.0f, 1.0f};
    volume.center = {0.0f, 1.0f, 0.0f};
    T& station = object.AddComponent<T>();
    station.CountdownToOpen = kCountdown;
    station.UI = &game.world.CreateObject("StationUI", &object.transform());
    platform::GameObject& filler = game.world.CreateObject("Filler", &station.UI->transform());
    station.CountdownFiller = &filler.AddComponent<platform::UIImage>();
    return station;
  }

  // A menu whose root starts closed.
  UIMenu& MakeMenu() {
    platform::GameObject& object = game.world.CreateObject("Menu");
    UIMenu& menu = object.AddComponent<UIMenu>();
    menu.UI = &game.world.CreateObject("MenuRoot", &object.transform());
    // Only the root is switched off. The object carrying UIMenu stays active, and the tests read
    // the root's activeSelf as "open".
    menu.UI->SetActive(false);
    return menu;
  }

  // Releases the stick first, so leftover steering can't carry the player off the spot, then
  // teleports and runs two frames for the volumes to notice. Those two frames also count toward a
  // station's countdown.
  void MoveTo(glm::vec3 at) {
    game.world.FindObjectOfType<platform::Joystick>()->Release();
    PlayerController::instance->transform().SetPosition(at);
    Step(2);
  }
  void Step(int frames) { game.driver.Step(frames); }
  static bool CanMove() { return GameManager::instance->CanMove; }

  LevelFixture game;
};

TEST_F(StationLevel, AMenuOpensOncePerVisitAfterTheCountdownAndFreezesUntilClosed) {
  OpenUIPlace& place = MakeStation<OpenUIPlace>();
  UIMenu& menu = MakeMenu();
  place.TargetUI = &menu;
  const glm::vec3 scale = place.UI->transform().localScale();

  // After Step(20) at most 22 of the 30 frames have passed, so the filler is near 0.7; the second
  // Step(20) completes the countdown.
  MoveTo(kInside);
  EXPECT_TRUE(place.infield());
  Step(20);
  EXPECT_FALSE(menu.UI->activeSelf()) << "not before the countdown";
  EXPECT_GT(place.CountdownFiller->fillAmount, 0.3f);
  EXPECT_LT(place.CountdownFiller->fillAmount, 1.0f);
  Step(20);
  EXPECT_TRUE(menu.UI->activeSelf());
  EXPECT_EQ(menu.OpenUIPlace.get(), &place);
  EXPECT_FALSE(CanMove()) << "the menu freezes the character";
  // The growth is an amount added to the starting scale: from 1 it ends near 1.333. By now the
  // player has been inside for over 40 frames, so the growth has finished.
  EXPECT_NEAR(place.UI->transform().localScale().x, scale.x + 1.0f / 3.0f, 1e-3f)
      << "the interface grew by a third";

  // Closes the menu with the player still inside. The 120 frames that follow are four whole
  // countdowns, enough to expose a station that starts counting again without a new entry.
  menu.Close();
  EXPECT_FALSE(menu.UI->activeSelf());
  EXPECT_TRUE(CanMove());
  Step(120);
  EXPECT_FALSE(menu.UI->activeSelf()) << "closed and staying: it does not open again";

  // Counter and filler must be zero right after the move, while the interface gets 40 more frames
  // to shrink back to its old scale.
  MoveTo(kOutside);
  EXPECT_FALSE(place.infield());
  EXPECT_FLOAT_EQ(place.counter(), 0.0f);
  EXPECT_FLOAT_EQ(place.CountdownFiller->fillAmount, 0.0f) << "leaving empties the filler";
  Step(40);
  EXPECT_NEAR(place.UI->transform().localScale().x, scale.x, 1e-3f);
  MoveTo(kInside);
  Step(40);
  EXPECT_TRUE(menu.UI->activeSelf()) << "a new visit opens it again";
}

// Two visits of about 22 frames each add up to more than the 30 needed, so a countdown that kept
// its time would open the menu during the second visit.
TEST_F(StationLevel, LeavingBeforeTheCountdownStartsItAgainFromZero) {
  OpenUIPlace& place = MakeStation<OpenUIPlace>();
  UIMenu& menu = MakeMenu();
  place.TargetUI = &menu;
  MoveTo(kInside);
  Step(20);
  MoveTo(kOutside);
  EXPECT_FLOAT_EQ(place.CountdownFiller->fillAmount, 0.0f);
  MoveTo(kInside);
  Step(20);
  EXPECT_FALSE(menu.UI->activeSelf()) << "the time of the first visit does not count";
  Step(20);
  EXPECT_TRUE(menu.UI->activeSelf());
}

// SetUp leaves the player outside and the menu's root is closed, so the marker can only be
// following HasNewChanges, one frame after each change.
TEST_F(StationLevel, TheMarkerFollowsTheMenusNewsEveryFrame) {
  OpenUIPlace& place = MakeStation<OpenUIPlace>();
  UIMenu& menu = MakeMenu();
  place.TargetUI = &menu;
  place.New = &game.world.CreateObject("New", &place.transform());
  Step(1);
  EXPECT_FALSE(place.New->activeSelf());
  menu.HasNewChanges = true;
  Step(1);
  EXPECT_TRUE(place.New->activeSelf()) << "also while the menu is closed and nobody is inside";
  menu.HasNewChanges = false;
  Step(1);
  EXPECT_FALSE(place.New->activeSelf());
}

TEST_F(StationLevel, ASecondEntryOrAnExitWhileOutsideChangesNothing) {
  OpenUIPlace& place = MakeStation<OpenUIPlace>();
  // The trigger handlers are called by hand with the player's own collider, to produce an exit
  // without an entry and a repeated entry, which moving the player would not give.
  platform::Collider* player =
      PlayerController::instance->gameObject().GetComponent<platform::Collider>();
  ASSERT_NE(player, nullptr);
  const glm::vec3 scale = place.UI->transform().localScale();
  place.OnTriggerExit(*player);
  EXPECT_FALSE(place.infield());
  MoveTo(kInside);
  // MoveTo has already delivered the real entry; this is the duplicate. Growing again would add
  // another third to the scale.
  place.OnTriggerEnter(*player);
  Step(40);
  EXPECT_NEAR(place.UI->transform().localScale().x, scale.x + 1.0f / 3.0f, 1e-3f)
      << "grown once, not twice";
}

// MoveTo's own two frames are all the time given. The filler must read 1 even though the time
// passed can't be divided by a countdown of zero.
TEST_F(StationLevel, AZeroCountdownActsInTheFirstFrameInside) {
  OpenUIPlace& place = MakeStation<OpenUIPlace>();
  UIMenu& menu = MakeMenu();
  place.TargetUI = &menu;
  place.CountdownToOpen = 0.0f;
  MoveTo(kInside);
  EXPECT_TRUE(menu.UI->activeSelf());
  EXPECT_FLOAT_EQ(place.CountdownFiller->fillAmount, 1.0f);
}

TEST_F(StationLevel, AnActionRunsItsCallsOncePerVisit) {
  WaitToAction& station = MakeStation<WaitToAction>();
  CallCounter& counter = game.world.CreateObject("Counter").AddComponent<CallCounter>();
  // The same call is listed twice on purpose: a visit must add 2, so two visits give 4, and
  // entries are not merged.
  station.m_MyEvent = {{&counter, "Count"}, {&counter, "Count"}};
  MoveTo(kInside);
  Step(40);
  EXPECT_EQ(counter.calls, 2) << "each configured call, once";
  Step(120);
  EXPECT_EQ(counter.calls, 2) << "staying does not run them again";
  MoveTo(kOutside);
  MoveTo(kInside);
  Step(40);
  EXPECT_EQ(counter.calls, 4);
}

TEST_F(StationLevel, StopToFillCountsOnlyWhileTheCharacterStandsStill) {
  WaitToAction& station = MakeStation<WaitToAction>();
  CallCounter& counter = game.world.CreateObject("Counter").AddComponent<CallCounter>();
  station.m_MyEvent = {{&counter, "Count"}};
  station.StopToFill = true;
  MoveTo(kInside);
  Step(20);
  // Without progress here, the zero expected after the walk would prove nothing.
  ASSERT_GT(station.counter(), 0.0f) << "standing still fills it";
  // A small walk inside the volume starts it again from zero.
  platform::Joystick& stick = *game.world.FindObjectOfType<platform::Joystick>();
  stick.Steer({0.0f, 1.0f});
  Step(2);
  EXPECT_FLOAT_EQ(station.counter(), 0.0f) << "a move restarts the countdown";
  stick.Release();
  // Puts the player back on the spot after the walk; the 42 frames from here cover one full
  // countdown while standing still.
  MoveTo(kInside);
  Step(40);
  EXPECT_EQ(counter.calls, 1);
}

// Closing a menu gives the character its moves back only when nothing else holds them; the
// holder that lets go afterwards gives them back (or not, when it is the level's end).
TEST(MenuMovement, ClosingAMenuLeavesTheCharacterStandingWhileSomethingElseHoldsIt) {
  struct Holder {
    const char* what;
    std::function<void(LevelFixture&)> hold;
    std::function<void(LevelFixture&)> letGo;  // null: nothing gives the moves back
  };
  // Declared before the table because the ad entries capture it by reference; each round points it
  // at a new client before any of them runs.
  ScriptedAdClient* client = nullptr;
  const Holder holders[] = {
      {"the whole-picture view",
       [](LevelFixture&) { GameManager::instance->SwitchToBigview(0.0f); },
       [](LevelFixture&) { GameManager::instance->SwitchToBigview(0.0f); }},
      {"a rating prompt",
       [](LevelFixture& game) {
         platform::GameObject& object = game.world.CreateObject("Rate");
         RateScreen& rate = object.AddComponent<RateScreen>();
         rate.RateUI = &game.world.CreateObject("RateUI", &object.transform());
         rate.ShowReview();
       },
       [](LevelFixture&) { RateScreen::instance->CloseUI(); }},
      {"an ad on screen",
       [&client](LevelFixture&) {
         // The video has to be available before it is requested. The shown event is raised by
         // hand, as the scripted client stands in for a real ad.
         client->rewardedAvailable = true;
         KestavAdsService::instance->ShowRewarded("Test", {}, "");
         client->OnKestavAdsRewardedVideoShownEvent.Raise();
       },
       [&client](LevelFixture&) {
         client->Complete(KestavRewardedAdResult::Finished);
         client->OnKestavAdsRewardedVideoClosedEvent.Raise();
       }},
      {"another menu",
       [](LevelFixture& game) {
         // Created after the station under test, which lets the release step pick it as the last
         // OpenUIPlace in the world.
         platform::GameObject& object = game.world.CreateObject("OtherStation");
         OpenUIPlace& other = object.AddComponent<OpenUIPlace>();
         platform::GameObject& menuObject = game.world.CreateObject("OtherMenu");
         other.TargetUI = &menuObject.AddComponent<UIMenu>();
         other.TargetUI->UI = &game.world.CreateObject("OtherRoot", &menuObject.transform());
         other.OpenUI();
       },
       [](LevelFixture& game) { game.world.FindObjectsOfType<OpenUIPlace>().back()->CloseUI(); }},
      {"the level's end",
       [](LevelFixture& game) {
         for (Tile& tile : game.level.CurrentPixelart->tiles())
           if (!tile.Wrapped) LevelFixture::Paint(*game.level.CurrentPixelart, tile);
       },
       nullptr},
      {"the level hidden behind the map",
       [](LevelFixture&) { GameManager::instance->GameScene->SetActive(false); }, nullptr},
  };
  for (const Holder& holder : holders) {
    SCOPED_TRACE(holder.what);
    client = &ScriptedAdClient::InstallNew();
    {
      // This scope destroys the level, with the ads service that uses the client, before the
      // client is uninstalled below.
      LevelFixture game;
      ASSERT_TRUE(ArtDatabase::instance->AddPicture("row", "Row", LevelFixture::RowPicture("AB")));
      game.Start("row");
      game.driver.Step(2);
      GameManager& gm = *GameManager::instance;
      gm.CanMove = true;
      OpenUIPlace& place = game.world.CreateObject("Station").AddComponent<OpenUIPlace>();
      platform::GameObject& menuObject = game.world.CreateObject("Menu");
      UIMenu& menu = menuObject.AddComponent<UIMenu>();
      menu.UI = &game.world.CreateObject("MenuRoot", &menuObject.transform());
      menu.UI->SetActive(false);
      place.TargetUI = &menu;

      // Opened directly, without a visit or countdown. The menu takes the character first and the
      // holder second, so closing the menu happens while the other hold is still in place.
      place.OpenUI();
      EXPECT_FALSE(gm.CanMove) << "the menu holds the character";
      holder.hold(game);
      menu.Close();
      EXPECT_FALSE(menu.UI->activeSelf());
      EXPECT_FALSE(gm.CanMove) << "closed while held elsewhere";
      // Calling an empty std::function throws, so holders that never give the moves back skip this
      // step.
      if (holder.letGo) {
        holder.letGo(game);
        EXPECT_TRUE(gm.CanMove) << "the last holder lets go";
      }
    }
    KestavAdvertisementManager::Install(nullptr);
  }
}

}  // namespace
