// KestavAdsService against the scripted ad client: the interstitial rules and their timer, the
// rewarded contract (answers, order, replacement, destroyed receivers), the game clock while an
// ad shows, the banner, creation, and the level start and zoom-out hooks of GameManager.
#include "services/kestav_ads_service.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "game/game_manager.h"
#include "level/pixel_art_image.h"
#include "map/map_manager.h"
#include "platform/audio/haptics.h"
#include "platform/core/log.h"
#include "platform/core/method_table.h"
#include "platform/core/world.h"
#include "platform/storage/storage.h"
#include "player/player_controller.h"
#include "publisher/quorvane.h"
#include "publisher/remote_config.h"
#include "publisher/scripted_ad_client.h"
#include "services/remote_settings.h"
#include "support/level_fixture.h"

namespace {


/// A caller of ShowRewarded: records each answer and how many events had been sent by then.
class Receiver : public platform::Component {
 public:
  // Answers in the order they arrive. Comparing the whole vector with one element checks both the
  // value and that the receiver was called exactly once.
  std::vector<bool> answers;
  // Runs parallel to answers: entry i is the number of analytics events already sent when answer i
  // came.
  std::vector<size_t> eventsAtAnswer;
  // The service is given this method's name as a string, so it is reached through the method table
  // below and not by a direct call.
  void RewardedCallback(bool watched) {
    answers.push_back(watched);
    // The count is taken inside the callback, because afterwards a test could no longer tell
    // whether an event went out before or after the answer.
    eventsAtAnswer.push_back(Quorvane::Analytics().Events().size());
  }
  // The name registered here has to match the string the tests pass to ShowRewarded.
  TESSERA_METHODS(Receiver, TESSERA_BOOL_METHOD(RewardedCallback))
};

// Types are copied in sending order, so comparing against a list checks the order and the absence
// of extra events as well as presence.
std::vector<std::string> EventTypes() {
  std::vector<std::string> types;
  for (const AnalyticsEvent& e : Quorvane::Analytics().Events()) types.push_back(e.type);
  return types;
}

// Returns the first event of that type, or null when none was sent, so callers assert on the
// pointer before reading it. It points into the recorded list and must be used before that list is
// cleared.
const AnalyticsEvent* FindEvent(const std::string& type) {
  for (const AnalyticsEvent& e : Quorvane::Analytics().Events())
    if (e.type == type) return &e;
  return nullptr;
}

/// Fresh store, remote settings, events and a scripted client for every test.
class AdsTestBase : public ::testing::Test {
 protected:
  // A base constructor runs before the derived fixtures' members are built, so their worlds and
  // services start with the store already empty and the scripted client already installed.
  AdsTestBase() {
    platform::Store().DeleteAll();
    RemoteConfig::GetInstance().ClearForTesting();
    Quorvane::Analytics().Clear();
    platform::Haptics::ResetForTesting();
    // Kept as a plain pointer for scripting the client; the destructor takes the client out again
    // with Install(nullptr).
    client = &ScriptedAdClient::InstallNew();
  }
  // Runs after the derived fixture's members are gone, so the world and its services are destroyed
  // while the client is still installed.
  ~AdsTestBase() override {
    KestavAdvertisementManager::Install(nullptr);
    RemoteConfig::GetInstance().ClearForTesting();
  }

  // Timing matters to callers: the application key is read when the service is activated, the
  // switches on its first frame, so settings have to be in place before then.
  static void SetRemote(const std::string& key, const std::string& value) {
    RemoteConfig::GetInstance().SetForTesting(key, value);
  }

  /// The service as its template would create it: configured while inactive, then activated.
  static KestavAdsService& CreateService(platform::World& world, bool debug = false) {
    // The last argument creates the object inactive, which leaves room to set fields before the
    // service wakes up.
    platform::GameObject& object = world.CreateObject("KestavAdsService", nullptr, false);
    KestavAdsService& service = object.AddComponent<KestavAdsService>();
    service.debug = debug;
    // Activation sends the client's init at once; no frame has to run first. The switches still
    // hold their unread values until the first frame.
    object.SetActive(true);
    return service;
  }

  ScriptedAdClient* client = nullptr;
};

/// A bare world with the level's objects the service reads: the map (completed pictures), a
/// game manager playing the picture "Cat", and the player.
class AdsServiceTest : public AdsTestBase {
 protected:
  // The player's level is completedPictures + 1, so Boot(4) gives impressions at level 5. Call it
  // before Service() when the test needs a level from the first frame.
  void Boot(int completedPictures) {
    map = &world().CreateObject("Map").AddComponent<MapManager>();
    // Starts from an empty list whatever the new map holds, so the count is exactly
    // completedPictures.
    map->CompletedPixelArtIds.clear();
    for (int i = 0; i < completedPictures; ++i)
      map->CompletedPixelArtIds.push_back("done" + std::to_string(i));
    game = &world().CreateObject("GameManager").AddComponent<GameManager>();
    picture.ArtId = "cat";
    // Differs from the id in its capital letter on purpose of the checks: events carry "Cat" as
    // Level_Id, which shows that the name is sent and not the id.
    picture.ArtName = "Cat";
    level.PixelArtSerilizedId = "cat";
    level.PixelArt = &picture;
    // The game manager is handed the address, which is why level and picture are members of the
    // fixture and not locals of this method.
    game->CurrentLevel = &level;
    player = &world().CreateObject("Player").AddComponent<PlayerController>();
  }

  KestavAdsService& Service(bool debug = false) { return CreateService(world(), debug); }

  /// Starts over in a new world, for tables of cases; the remote settings are emptied too.
  void Restart() {
    // The assignment destroys the old world before the store and the records are emptied, so
    // whatever it writes on its way out is wiped too. It also leaves map, game and player pointing
    // at destroyed objects until Boot is called again.
    world_ = std::make_unique<platform::World>();
    platform::Store().DeleteAll();  // the game manager saves the completed list
    RemoteConfig::GetInstance().ClearForTesting();
    Quorvane::Analytics().Clear();
    // Empties the list of calls while the client itself stays installed, so the same scripted
    // client serves each world of a table.
    client->ClearCalls();
  }

  platform::World& world() { return *world_; }

  Receiver& NewReceiver() { return world().CreateObject("Caller").AddComponent<Receiver>(); }

  // Runs whole frames. Adding 0.5 before the cast rounds to the nearest count, so a quotient that
  // lands just under a whole number does not lose a frame; Run(kStep) gives 1.5, cut to one frame.
  void Run(float seconds) {
    const int frames = static_cast<int>(seconds / kStep + 0.5f);
    for (int i = 0; i < frames; ++i) world().RunFrame(kStep);
  }

  std::unique_ptr<platform::World> world_ = std::make_unique<platform::World>();
  // The three pointers below refer to components owned by the world. They are null until Boot and
  // are replaced by each later Boot.
  MapManager* map = nullptr;
  GameManager* game = nullptr;
  PlayerController* player = nullptr;
  PixelArtImage picture;
  GameManager::Level level;
};

// ---- Creation and start ----------------------------------------------------------------------

TEST_F(AdsServiceTest, StartsTheNetworkWithTheConfiguredKeyAndReadsTheDefaultSwitches) {
  // Two stages are checked separately: the network start, which happens on activation, and the
  // switches, which need one frame.
  Boot(0);
  KestavAdsService& service = Service();
  EXPECT_EQ(KestavAdsService::instance.get(), &service);
  // The object was created without naming a scene, so its place in the persistent scene is the
  // service's own doing.
  EXPECT_EQ(service.gameObject().sceneId(), platform::World::kPersistentScene);
  // An assertion and not an expectation, because the next line reads the front of the call list.
  ASSERT_EQ(client->CountOf("init"), 1);
  EXPECT_EQ(client->calls().front(), std::string("init(") + remote::kAdAppKey.def + ")");

  Run(kStep);
  EXPECT_EQ(service.timeout, 30);
  EXPECT_EQ(service.intersitialStartLevel, 2);
  EXPECT_TRUE(service.CallIntersitialInRecycle);
  EXPECT_FALSE(service.CallIntersitialInTimeoutFinish);
  EXPECT_TRUE(service.ResetTimerOnLevelStart);
  EXPECT_TRUE(service.CallIntersitialInLevelEnd);
  EXPECT_FALSE(service.InterInStackEnabled);
  EXPECT_EQ(service.InterInStackStartLevel, 3);
  EXPECT_FALSE(service.CallIntersitialInZoomOut);
  // Height over width, about 1.78 for a 1080 by 1920 display.
  EXPECT_FLOAT_EQ(service.ratio, 1920.0f / 1080.0f);
}

// Each remote value differs from its default, for example 45 against 30 and 7 against 3, so a
// switch that was not read cannot pass by accident.
TEST_F(AdsServiceTest, RemoteSwitchesAreReadOnceWhenTheServiceStarts) {
  const std::pair<const char*, const char*> remote[] = {
      {"AdTimeout", "45"},
      {"intersitialStartLevel", "4"},
      {"CallIntersitialInRecycle", "false"},
      {"CallIntersitialInTimeoutFinish", "true"},
      {"ResetTimerOnLevelStart", "false"},
      {"CallIntersitialInLevelEnd", "false"},
      {"InterInStackEnabled", "true"},
      {"InterInStackStartLevel", "7"},
      {"CallIntersitialInZoomOut", "true"},
  };
  for (const auto& [key, value] : remote) SetRemote(key, value);
  Boot(0);
  KestavAdsService& service = Service();
  EXPECT_EQ(service.timeout, 0) << "read at start, not at creation";
  Run(kStep);
  // The second frame runs with the settings gone. A service that read them each frame would fall
  // back to a timeout of 30 here, and the 45 below would fail.
  RemoteConfig::GetInstance().ClearForTesting();  // later changes are not seen
  Run(kStep);
  EXPECT_EQ(service.timeout, 45);
  EXPECT_EQ(service.intersitialStartLevel, 4);
  EXPECT_FALSE(service.CallIntersitialInRecycle);
  EXPECT_TRUE(service.CallIntersitialInTimeoutFinish);
  EXPECT_FALSE(service.ResetTimerOnLevelStart);
  EXPECT_FALSE(service.CallIntersitialInLevelEnd);
  EXPECT_TRUE(service.InterInStackEnabled);
  EXPECT_EQ(service.InterInStackStartLevel, 7);
  EXPECT_TRUE(service.CallIntersitialInZoomOut);
}

// A usable key is nine hexadecimal characters. A malformed one falls back to the default with an
// error in the log, while an unset one falls back without any.
TEST_F(AdsServiceTest, TheApplicationKeyComesFromTheRemoteConfigurationWhenWellFormed) {
  struct Case {
    const char* remote;
    std::string expected;
    bool error;
  };
  const Case cases[] = {
      {"0a1b2c3d4", "0a1b2c3d4", false},
      {"0a1b2c3d", remote::kAdAppKey.def, true},   // eight characters
      {"0a1b2c3dZ", remote::kAdAppKey.def, true},  // not hexadecimal
      {"", remote::kAdAppKey.def, false},          // unset: the default, quietly
  };
  for (const Case& c : cases) {
    // The world lives for one case only, so its service is gone before the next is created;
    // otherwise the next would count as a second service and remove itself. No map or game manager
    // is needed to read the key.
    platform::World fresh;
    client->ClearCalls();
    SetRemote(remote::kAdAppKey.key, c.remote);
    // Opened before the service is created, because the error is logged during activation.
    platform::LogCapture log;
    KestavAdsService& service = CreateService(fresh);
    EXPECT_EQ(service._appKey, c.expected) << c.remote;
    EXPECT_EQ(client->calls().at(0), "init(" + c.expected + ")") << c.remote;
    EXPECT_EQ(log.Contains(platform::LogLevel::Error, "ADS: "), c.error) << c.remote;
  }
}

TEST_F(AdsServiceTest, AFailingNetworkStartIsLoggedAndTheServiceStillWorks) {
  Boot(2);
  // Names the client operations that fail; each assignment replaces the former list.
  client->failing = {"init"};
  platform::LogCapture log;
  KestavAdsService& service = Service();
  EXPECT_TRUE(log.Contains(platform::LogLevel::Error, "ADS: scripted failure in init"));
  EXPECT_EQ(KestavAdsService::instance.get(), &service);
  Receiver& receiver = NewReceiver();
  Run(kStep);
  service.ShowRewarded("Bomb", &receiver, "RewardedCallback");
  // The caller is not left waiting: it hears one false even though the network start failed.
  EXPECT_EQ(receiver.answers, std::vector<bool>{false});
}

TEST_F(AdsServiceTest, ASecondServiceRemovesItsObjectAndLeavesTheFirstInCharge) {
  Boot(2);
  KestavAdsService& first = Service();
  KestavAdsService& second = Service();
  // A Ref turns false when its object is destroyed, which makes the removal testable. The plain
  // reference must not be used after the next frame.
  platform::Ref<platform::GameObject> secondObject(&second.gameObject());
  // Checked before the frame runs: the second service does not start the network even for the
  // moment it exists.
  EXPECT_EQ(client->CountOf("init"), 1);
  Run(kStep);
  EXPECT_FALSE(secondObject);
  EXPECT_EQ(KestavAdsService::instance.get(), &first);
  // Only the first one reacts to the client.
  client->OnKestavAdsRewardedVideoShownEvent.Raise();
  // Two listening services would have sent the impression twice, so a single entry shows that the
  // second one left no handler behind.
  EXPECT_EQ(EventTypes(), std::vector<std::string>{"rw_ad_impression"});
}

// ---- Interstitial rules ----------------------------------------------------------------------

struct RuleCase {
  const char* name;
  // Settings laid over the defaults for this case; an empty list means the defaults alone.
  std::vector<std::pair<std::string, std::string>> remote;
  int completed;
  bool inRecycle;
  bool printerFilling;
  // Expected outcome once the timer has run out.
  bool shown;
};

// The client is ready in each case, so the outcome rests on the rules alone. The thresholds
// include their own value: the in-stack rule starts at 3, so 3 completed pictures show an ad and 2
// do not.
TEST_F(AdsServiceTest, InterstitialRulesAfterTheTimerRunsOut) {
  const RuleCase cases[] = {
      {"defaults: at a recycler from two pictures", {}, 2, true, false, true},
      {"defaults: one picture is too early", {}, 1, true, false, false},
      {"defaults: away from a recycler", {}, 2, false, false, false},
      {"defaults: filling at a printer", {}, 5, false, true, false},
      {"recycler rule off", {{"CallIntersitialInRecycle", "false"}}, 2, true, false, false},
      {"as soon as run out", {{"CallIntersitialInTimeoutFinish", "true"}}, 2, false, false, true},
      {"in-stack rule", {{"InterInStackEnabled", "true"}}, 3, false, true, true},
      {"in-stack rule below its level", {{"InterInStackEnabled", "true"}}, 2, false, true, false},
      {"in-stack rule, not filling", {{"InterInStackEnabled", "true"}}, 3, false, false, false},
      {"start level lowered", {{"intersitialStartLevel", "0"}}, 0, true, false, true},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    // Has to come after Restart, which empties the settings, and before the first frame, when the
    // service reads them.
    for (const auto& [key, value] : c.remote) SetRemote(key, value);
    client->interstitialReady = true;
    Boot(c.completed);
    // Held for the whole run, so the rule is already met in the frame where the count reaches the
    // timeout.
    game->inRecycle = c.inRecycle;
    player->InPrinterFilling = c.printerFilling;
    Service();

    // One second short of the default timeout of 30, so nothing may be shown even where the rule
    // is met.
    Run(29.0f);
    EXPECT_EQ(client->CountOf("showInterstitial"), 0) << "before the timeout";
    Run(2.0f);  // run out at 30 s, shown half a second after the call
    // The clock is now at 31 seconds: an ad called for at 30 went out at about 30.5.
    EXPECT_EQ(client->CountOf("showInterstitial"), c.shown ? 1 : 0);
    // The event goes with the call for an ad, so a case that shows nothing must not report one
    // either.
    EXPECT_EQ(FindEvent("Interstitial") != nullptr, c.shown);
  }
}

// Follows one ad through its steps: the frame that schedules it resets the count, releases the
// haptics and sends the event, and the show itself comes half a second later.
TEST_F(AdsServiceTest, AScheduledInterstitialIsShownHalfASecondLaterAndReported) {
  Boot(2);
  client->interstitialReady = true;
  KestavAdsService& service = Service();
  game->inRecycle = true;
  Run(kStep);
  // Puts the count at the timeout directly, which saves 30 seconds of frames; the next frame finds
  // it run out.
  service.IntersitialCounter = 30.0f;
  Run(kStep);
  // The count restarts when the ad is scheduled and not when it appears, so the same run-out timer
  // cannot schedule a second one during the delay.
  EXPECT_EQ(service.IntersitialCounter, 0.0f);
  EXPECT_EQ(client->CountOf("showInterstitial"), 0);
  EXPECT_FALSE(platform::Haptics::IsInitialized()) << "released for the ad";
  const AnalyticsEvent* scheduled = FindEvent("Interstitial");
  ASSERT_NE(scheduled, nullptr);
  // This event is sent with level 0 and names the picture in its parameters, unlike the impression
  // and tap events, which carry the player's level.
  EXPECT_EQ(scheduled->level, 0);
  EXPECT_EQ(scheduled->parameters, Params::New().Set("Level_Id", "Cat"));
  // 0.45 seconds is just inside the half-second delay; the 0.1 added below brings it to 0.55, just
  // past it.
  Run(0.45f);
  EXPECT_EQ(client->CountOf("showInterstitial"), 0);
  Run(0.1f);
  EXPECT_EQ(client->CountOf("showInterstitial"), 1);
}

TEST_F(AdsServiceTest, AnInterstitialNotReadyKeepsTheTimerRunOutUntilOneIs) {
  Boot(2);
  client->interstitialReady = false;
  KestavAdsService& service = Service();
  game->inRecycle = true;
  // Five seconds longer than the timeout, with the recycler rule met throughout: a missing ad is
  // what holds the show back, and the count is not reset meanwhile.
  Run(35.0f);
  EXPECT_GE(service.IntersitialCounter, 30.0f);
  EXPECT_EQ(FindEvent("Interstitial"), nullptr);
  EXPECT_GT(client->CountOf("isInterstitialReady"), 1) << "asked again every frame";

  client->interstitialReady = true;
  // A single frame is enough once an ad is ready, because the timer had stayed run out.
  Run(kStep);
  EXPECT_EQ(service.IntersitialCounter, 0.0f);
  Run(0.6f);
  EXPECT_EQ(client->CountOf("showInterstitial"), 1);
}

TEST_F(AdsServiceTest, TheTimerCountsRealSecondsAndStandsStillWhileAnAdShows) {
  Boot(2);
  KestavAdsService& service = Service();
  // At this scale ten real seconds are 2.5 game seconds, so a timer fed by the game clock would
  // read 2.5 below and not 10.
  world().time().timeScale = 0.25f;  // a slowed game clock does not slow the timer
  Run(10.0f);
  EXPECT_NEAR(service.IntersitialCounter, 10.0f, 0.05f);

  world().time().timeScale = 1.0f;
  client->OnKestavAdsRewardedVideoShownEvent.Raise();
  // Twenty seconds of frames pass with the ad up, and the count stays at 10.
  Run(20.0f);
  EXPECT_NEAR(service.IntersitialCounter, 10.0f, 0.05f);
  // The rewarded close is used because it leaves the count alone; dismissing an interstitial would
  // set it to zero and hide whether it had stood still.
  client->OnKestavAdsRewardedVideoClosedEvent.Raise();
  Run(5.0f);
  EXPECT_NEAR(service.IntersitialCounter, 15.0f, 0.05f);
}

TEST_F(AdsServiceTest, TheTimerWaitsForALevelAndForTheStartLevel) {
  // One picture is below the default start level of 2, so the timer does not even begin.
  Boot(1);
  KestavAdsService& service = Service();
  Run(5.0f);
  EXPECT_EQ(service.IntersitialCounter, 0.0f) << "one picture completed";
  // The completed count is read while playing: reaching 2 starts the timer without anything being
  // told to the service.
  map->CompletedPixelArtIds.push_back("second");
  Run(5.0f);
  EXPECT_NEAR(service.IntersitialCounter, 5.0f, 0.05f);
  world().Destroy(*game);
  // Losing the game manager pauses the count at 5; it is not set back to zero.
  Run(5.0f);
  EXPECT_NEAR(service.IntersitialCounter, 5.0f, 0.05f) << "no level loaded";
}

TEST_F(AdsServiceTest, CallIntersitialFromTheLevelEndShowsOnlyOnceTheTimerRanOut) {
  Boot(2);
  client->interstitialReady = true;
  KestavAdsService& service = Service();  // away from recyclers: the timer alone shows nothing
  Run(20.0f);
  // A direct call needs no recycler, but it is still bound by the timer: at 20 of 30 seconds it is
  // refused.
  service.CallIntersitial();
  Run(1.0f);
  EXPECT_EQ(client->CountOf("showInterstitial"), 0);
  EXPECT_NEAR(service.IntersitialCounter, 21.0f, 0.05f) << "a refused call keeps the count";
  // The count passes 30 here. Since no rule asks for an ad away from a recycler, it waits for the
  // next explicit call.
  Run(10.0f);
  EXPECT_EQ(client->CountOf("showInterstitial"), 0);
  service.CallIntersitial();
  Run(1.0f);
  EXPECT_EQ(client->CountOf("showInterstitial"), 1);
}

// ---- The game clock while an ad shows --------------------------------------------------------

TEST_F(AdsServiceTest, AnAdOnScreenStopsTheGameClockAndItsEndRestartsIt) {
  struct Case {
    const char* name;
    // Pointers to members let one table drive both kinds of ad through the same steps, with the
    // event pair chosen by the case.
    KestavAdNotification KestavAdvertisementManager::*shown;
    KestavAdNotification KestavAdvertisementManager::*closed;
    const char* impression;
    // Dismissing an interstitial restarts the count. Closing a rewarded video does not, because
    // there the outcome restarts it.
    bool closingResetsTimer;
  };
  using M = KestavAdvertisementManager;
  const Case cases[] = {
      {"interstitial", &M::OnKestavAdsInterstitialShownEvent,
       &M::OnKestavAdsInterstitialDismissedEvent, "int_ad_impression", true},
      {"rewarded", &M::OnKestavAdsRewardedVideoShownEvent, &M::OnKestavAdsRewardedVideoClosedEvent,
       "rw_ad_impression", false},
  };
  Boot(4);
  KestavAdsService& service = Service();
  Run(kStep);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Quorvane::Analytics().Clear();
    // Any value that is neither zero nor at the timeout would do: it shows a reset and cannot call
    // for an ad by itself.
    service.IntersitialCounter = 12.0f;
    platform::Haptics::Release();  // as the service does before it shows an ad
    (client->*c.shown).Raise();
    EXPECT_EQ(world().time().timeScale, 0.0f);
    // Frames go on running while the clock is stopped; they just carry a game time step of zero.
    Run(1.0f);
    EXPECT_EQ(world().time().deltaTime, 0.0f);
    (client->*c.closed).Raise();
    EXPECT_EQ(world().time().timeScale, 1.0f);
    EXPECT_TRUE(platform::Haptics::IsInitialized());
    EXPECT_EQ(service.IntersitialCounter, c.closingResetsTimer ? 0.0f : 12.0f);
    const AnalyticsEvent* impression = FindEvent(c.impression);
    ASSERT_NE(impression, nullptr);
    EXPECT_EQ(impression->level, 5) << "completed pictures + 1";
    EXPECT_TRUE(impression->parameters.Empty());
  }
}

TEST_F(AdsServiceTest, TapsAreReportedWithThePlayersLevel) {
  Boot(2);
  Service();
  Run(kStep);
  client->OnKestavAdsInterstitialClickedEvent.Raise();
  client->OnKestavAdsRewardedVideoClickedEvent.Raise();
  // Both taps arrive in the order raised, each with level 3, that is two completed pictures plus
  // one.
  EXPECT_EQ(EventTypes(), (std::vector<std::string>{"int_ad_tapped", "rw_ad_tapped"}));
  for (const AnalyticsEvent& e : Quorvane::Analytics().Events()) EXPECT_EQ(e.level, 3);
}

TEST_F(AdsServiceTest, ADisabledServiceDoesNotHearTheClient) {
  Boot(2);
  KestavAdsService& service = Service();
  Run(kStep);
  // Disabling has to drop the handlers and enabling has to take them back. A handler left behind
  // would stop the game clock for a service that is switched off.
  service.SetEnabled(false);
  client->OnKestavAdsInterstitialShownEvent.Raise();
  EXPECT_EQ(world().time().timeScale, 1.0f);
  service.SetEnabled(true);
  client->OnKestavAdsInterstitialShownEvent.Raise();
  EXPECT_EQ(world().time().timeScale, 0.0f);
}

// ---- Rewarded videos -------------------------------------------------------------------------

TEST_F(AdsServiceTest, NoVideoAnswersFalseBeforeReturningAfterTheTwoRequestEvents) {
  Boot(2);
  client->rewardedAvailable = false;
  KestavAdsService& service = Service();
  Receiver& receiver = NewReceiver();
  Run(kStep);
  // Set away from zero so that the restart checked at the end can be seen.
  service.IntersitialCounter = 20.0f;

  service.ShowRewarded("Bomb", &receiver, "RewardedCallback");
  // No frame runs between the request and this check, so the answer came from inside ShowRewarded.
  // A caller must be ready for its callback before the request returns.
  ASSERT_EQ(receiver.answers, std::vector<bool>{false});
  EXPECT_EQ(receiver.eventsAtAnswer.front(), 2u);
  // Each request sends two events: one named after what the video is for, and a total without
  // parameters.
  EXPECT_EQ(EventTypes(), (std::vector<std::string>{"rw_Bomb", "rw_TOTAL"}));
  const auto& events = Quorvane::Analytics().Events();
  EXPECT_EQ(events[0].level, 0);
  EXPECT_EQ(events[0].parameters, Params::New().Set("Level_Id", "Cat"));
  EXPECT_EQ(events[1].level, 0);
  EXPECT_TRUE(events[1].parameters.Empty());
  EXPECT_EQ(client->CountOf("showRewardedVideo"), 0);
  EXPECT_EQ(service.IntersitialCounter, 0.0f) << "a failed video restarts the count too";
}

TEST_F(AdsServiceTest, AShownVideoAnswersWhenItsOutcomeArrives) {
  struct Case {
    KestavRewardedAdResult result;
    bool answer;
  };
  const Case cases[] = {{KestavRewardedAdResult::Finished, true},
                        {KestavRewardedAdResult::Skipped, false},
                        {KestavRewardedAdResult::Failed, false}};
  Boot(2);
  client->rewardedAvailable = true;
  KestavAdsService& service = Service();
  Run(kStep);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.result));
    // A new receiver for each case, so its answers hold this video's outcome alone.
    Receiver& receiver = NewReceiver();
    client->ClearCalls();
    // Without this the check that the haptics were released could pass on haptics that were never
    // running.
    platform::Haptics::Initialize();
    service.ShowRewarded("3X MONEY", &receiver, "RewardedCallback");
    EXPECT_EQ(client->CountOf("showRewardedVideo"), 1);
    EXPECT_FALSE(platform::Haptics::IsInitialized()) << "released for the video";
    EXPECT_TRUE(receiver.answers.empty()) << "no answer before the outcome";
    // Time alone must not bring an answer; the caller stays pending until the client reports an
    // outcome.
    Run(1.0f);
    EXPECT_TRUE(receiver.answers.empty());
    // Set after the wait, right before the outcome, so the zero below can come from nothing but
    // the outcome.
    service.IntersitialCounter = 25.0f;
    client->Complete(c.result);
    EXPECT_EQ(receiver.answers, std::vector<bool>{c.answer});
    EXPECT_EQ(service.IntersitialCounter, 0.0f);
  }
}

// The client reports its outcome from inside the show call. The service therefore has to store the
// receiver before it asks the client to show, or this answer would have nobody to go to.
TEST_F(AdsServiceTest, AnOutcomeReportedWhileShowingIsAnsweredBeforeReturning) {
  Boot(2);
  client->rewardedAvailable = true;
  client->rewardedOutcomeNow = KestavRewardedAdResult::Finished;
  KestavAdsService& service = Service();
  Receiver& receiver = NewReceiver();
  Run(kStep);
  service.ShowRewarded("Speed", &receiver, "RewardedCallback");
  EXPECT_EQ(receiver.answers, std::vector<bool>{true});
}

TEST_F(AdsServiceTest, AClientFailureAnswersFalseOnceAndIsLogged) {
  const char* failingOperations[] = {"isRewardedVideoAvailable", "showRewardedVideo"};
  Boot(2);
  client->rewardedAvailable = true;
  KestavAdsService& service = Service();
  Run(kStep);
  for (const char* operation : failingOperations) {
    SCOPED_TRACE(operation);
    // Replaces the former name, so one operation fails at a time: first the question whether a
    // video is available, then the show.
    client->failing = {operation};
    Receiver& receiver = NewReceiver();
    platform::LogCapture log;
    service.ShowRewarded("Bomb", &receiver, "RewardedCallback");
    // One false and not two: a failure must not be answered once where it happens and again by the
    // normal path.
    EXPECT_EQ(receiver.answers, std::vector<bool>{false});
    EXPECT_TRUE(log.Contains(platform::LogLevel::Error,
                             std::string("ADS: scripted failure in ") + operation));
  }
}

TEST_F(AdsServiceTest, ANewRequestReplacesThePendingReceiver) {
  Boot(2);
  client->rewardedAvailable = true;
  KestavAdsService& service = Service();
  Run(kStep);
  Receiver& first = NewReceiver();
  Receiver& second = NewReceiver();
  service.ShowRewarded("Bomb", &first, "RewardedCallback");
  service.ShowRewarded("Speed", &second, "RewardedCallback");
  client->Complete(KestavRewardedAdResult::Finished);
  // The replaced caller hears nothing at all, not even false. A caller that disables its buttons
  // while waiting has to take that into account.
  EXPECT_TRUE(first.answers.empty());
  EXPECT_EQ(second.answers, std::vector<bool>{true});
  // The receiver stays pending after its answer: a stray later outcome reaches it again.
  client->Complete(KestavRewardedAdResult::Skipped);
  // This is the repeat that Upgrade::RewardedCallback drops by means of its videoPending_ flag; a
  // receiver without such a guard would count twice.
  EXPECT_EQ(second.answers, (std::vector<bool>{true, false}));
}

TEST_F(AdsServiceTest, ADestroyedReceiverIsNotCalled) {
  Boot(2);
  client->rewardedAvailable = true;
  KestavAdsService& service = Service();
  Run(kStep);
  platform::GameObject& caller = world().CreateObject("Popup");
  caller.AddComponent<Receiver>();
  service.ShowRewarded("Bomb", caller.GetComponent<Receiver>(), "RewardedCallback");
  // Destroying the object takes its component with it. The frame below lets the removal complete
  // before the outcome arrives.
  world().Destroy(caller);
  Run(kStep);
  // Opened after the request, so the empty log speaks for the outcome alone: a receiver that has
  // gone is an ordinary case and not an error.
  platform::LogCapture log;
  service.IntersitialCounter = 10.0f;
  client->Complete(KestavRewardedAdResult::Finished);  // would touch freed memory if called
  EXPECT_TRUE(log.Lines().empty());
  EXPECT_EQ(service.IntersitialCounter, 0.0f) << "the outcome still restarts the count";
}

TEST_F(AdsServiceTest, DebugModeSimulatesRewardsAndLogsUntilTheServiceStarts) {
  Boot(2);
  platform::LogCapture log;
  // The debug flag is set before activation and holds until the service's first frame, so the
  // request below has to come before any Run.
  KestavAdsService& service = Service(/*debug=*/true);
  EXPECT_TRUE(log.Contains(platform::LogLevel::Info, "ADS: Ad Network is initialized."));
  Receiver& receiver = NewReceiver();
  service.ShowRewarded("Bomb", &receiver, "RewardedCallback");
  EXPECT_EQ(receiver.answers, std::vector<bool>{true});
  EXPECT_TRUE(log.Contains("ADS: Rewarded is simulated."));
  // A simulated reward leaves no trace in the analytics and does not ask the client for a video.
  EXPECT_TRUE(Quorvane::Analytics().Events().empty());
  EXPECT_EQ(client->CountOf("isRewardedVideoAvailable"), 0);

  Run(kStep);  // start clears debug mode
  EXPECT_FALSE(service.debug);
  // Drops the debug lines from before the start, which would otherwise satisfy the check at the
  // end.
  log.Clear();
  client->rewardedAvailable = true;
  service.ShowRewarded("Bomb", &receiver, "RewardedCallback");
  EXPECT_EQ(client->CountOf("showRewardedVideo"), 1);
  EXPECT_FALSE(log.Contains("ADS: Rewarded is loaded.")) << "debug lines only in debug mode";
}

// ---- Failed shows ----------------------------------------------------------------------------

// What the client does inside a show before it fails or answers.
enum class AdsDuring { Nothing, RaiseShown, ReportFinished };

// Whatever way a show goes wrong, the caller hears exactly one answer, the clock runs again, and
// the haptics return to the state they had before the request.
TEST_F(AdsServiceTest, AFailedRewardedShowGivesBackTheHapticsAndTheClock) {
  struct Case {
    const char* name;
    bool throws;                // showRewardedVideo throws
    AdsDuring during;           // inside showRewardedVideo
    bool laterFailed;           // the client reports Failed afterwards, with no close
    bool releasedBefore;        // the haptics were released already (an interstitial pending)
    // In the case where an outcome precedes the throw, the list is {true}: the reward already
    // given stands, and the failure adds no false after it.
    std::vector<bool> answers;  // what the caller hears
  };
  const Case cases[] = {
      {"the client throws", true, AdsDuring::Nothing, false, false, {false}},
      {"shown, then the client throws", true, AdsDuring::RaiseShown, false, false, {false}},
      {"an outcome, then the client throws", true, AdsDuring::ReportFinished, false, false, {true}},
      {"reported failed later, never closed", false, AdsDuring::Nothing, true, false, {false}},
      {"shown, then reported failed, never closed",
       false,
       AdsDuring::RaiseShown,
       true,
       false,
       {false}},
      {"the haptics were released before the show", true, AdsDuring::Nothing, false, true, {false}},
  };
  Boot(2);
  client->rewardedAvailable = true;
  KestavAdsService& service = Service();
  Run(kStep);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::Haptics::Initialize();
    // Here somebody else holds the haptics released. The failed video must not initialise them,
    // since it did not release them itself.
    if (c.releasedBefore) platform::Haptics::Release();
    client->failing.clear();
    if (c.throws) client->failing = {"showRewardedVideo"};
    // The hook stays on the client beyond this statement, so the case's value is captured by copy.
    client->duringCall = [this, during = c.during](const std::string& operation) {
      if (operation != "showRewardedVideo") return;
      if (during == AdsDuring::RaiseShown) client->OnKestavAdsRewardedVideoShownEvent.Raise();
      if (during == AdsDuring::ReportFinished) client->Complete(KestavRewardedAdResult::Finished);
    };
    Receiver& receiver = NewReceiver();
    platform::LogCapture log;
    service.ShowRewarded("Bomb", &receiver, "RewardedCallback");
    if (c.laterFailed) {
      Run(1.0f);
      // No close event follows, so the outcome alone has to restart a clock that the shown event
      // stopped.
      client->Complete(KestavRewardedAdResult::Failed);
    }
    EXPECT_EQ(receiver.answers, c.answers);
    // True when the video released the haptics itself, false when they were released before it.
    EXPECT_EQ(platform::Haptics::IsInitialized(), !c.releasedBefore);
    EXPECT_EQ(world().time().timeScale, 1.0f);
    EXPECT_EQ(log.Contains(platform::LogLevel::Error, "ADS: scripted failure"), c.throws);
    // The game goes on: the clock runs and the haptics are felt again.
    Run(kStep);
    EXPECT_GT(world().time().deltaTime, 0.0f);
  }
  // Removes the hook, which refers to this fixture, before teardown begins.
  client->duringCall = nullptr;
}

TEST_F(AdsServiceTest, AFailedInterstitialShowGivesBackTheHapticsTheClockAndTheRunOutTimer) {
  struct Case {
    const char* name;
    bool raiseShown;  // the client reports the ad shown before it throws
  };
  const Case cases[] = {{"the client throws", false}, {"shown, then the client throws", true}};
  Boot(2);
  client->interstitialReady = true;
  KestavAdsService& service = Service();
  Run(kStep);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case counts its own shows, one failed and one successful, so the list has to start
    // empty.
    client->ClearCalls();
    client->failing = {"showInterstitial"};
    client->duringCall = [this, raise = c.raiseShown](const std::string& operation) {
      if (raise && operation == "showInterstitial")
        client->OnKestavAdsInterstitialShownEvent.Raise();
    };
    platform::Haptics::Initialize();
    // Just past the timeout of 30, so the explicit call is accepted; no recycler rule is met that
    // could call for an ad by itself.
    service.IntersitialCounter = 31.0f;
    platform::LogCapture log;
    service.CallIntersitial();
    EXPECT_FALSE(platform::Haptics::IsInitialized()) << "released for the ad";
    // Covers the half-second delay, so the failure happens within these frames and not inside
    // CallIntersitial.
    Run(0.6f);
    ASSERT_EQ(client->CountOf("showInterstitial"), 1);
    EXPECT_TRUE(
        log.Contains(platform::LogLevel::Error, "ADS: scripted failure in showInterstitial"));
    EXPECT_TRUE(platform::Haptics::IsInitialized());
    EXPECT_EQ(world().time().timeScale, 1.0f);
    // Scheduling had set the count to zero, and 0.6 seconds of frames could not bring it back to
    // 31. The service has to restore the old count when the show fails.
    EXPECT_GE(service.IntersitialCounter, 31.0f) << "nothing was shown: the timer stays run out";

    // So the next call gets one shown, without another 30 seconds of play.
    client->failing.clear();
    service.CallIntersitial();
    Run(0.6f);
    // The failed attempt counts as the first call, this one as the second.
    EXPECT_EQ(client->CountOf("showInterstitial"), 2);
    EXPECT_LT(service.IntersitialCounter, 1.0f) << "a shown interstitial restarted the timer";
    // Ends the ad before the next step. In the second case the hook raised the shown event for
    // this show too, so the clock is stopped until the dismissal.
    client->OnKestavAdsInterstitialDismissedEvent.Raise();
  }
  client->duringCall = nullptr;
}

// ---- Banner ----------------------------------------------------------------------------------

struct BannerCase {
  const char* name;
  int completed;
  // Width, then height, in pixels.
  glm::vec2 display;
  std::vector<std::pair<std::string, std::string>> remote;
  // Loading and showing are expected separately: the load depends on the level and the switch, the
  // show on the screen's shape as well.
  bool loads;
  bool shows;
};

// The height must be more than 1.5 times the width: 1920 / 1080 is about 1.78 and shows, 1500 /
// 1000 is exactly 1.5 and does not, although its banner is loaded.
TEST_F(AdsServiceTest, TheBannerLoadsFromItsLevelAndShowsOnTallScreensOnly) {
  const BannerCase cases[] = {
      {"tall phone from two pictures", 2, {1080, 1920}, {}, true, true},
      {"one picture is too early", 1, {1080, 1920}, {}, false, false},
      {"exactly one and a half times as tall", 2, {1000, 1500}, {}, true, false},
      {"landscape", 2, {1920, 1080}, {}, true, false},
      {"banner switched off", 2, {1080, 1920}, {{"IsBannerEnabledANDROID", "false"}}, false, false},
      {"the iOS switch is not this platform's",
       2,
       {1080, 1920},
       {{"IsBannerEnabledIOS", "false"}},
       true,
       true},
      {"banner level lowered", 0, {1080, 1920}, {{"BannerShowLevel", "0"}}, true, true},
  };
  for (const BannerCase& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    for (const auto& [key, value] : c.remote) SetRemote(key, value);
    Boot(c.completed);
    // Built by hand and not with CreateService, because the display size has to be set between
    // adding the component and activating it.
    platform::GameObject& object = world().CreateObject("KestavAdsService", nullptr, false);
    KestavAdsService& service = object.AddComponent<KestavAdsService>();
    service.displayPixels = c.display;
    platform::LogCapture log;
    object.SetActive(true);

    Run(1.0f);
    EXPECT_EQ(client->CountOf("loadBanner"), 0) << "not before the network is initialised";
    // Sets the flag the load waits for. A second of frames before it brought no load, even with
    // the level reached.
    client->OnKestavAdsSdkInitializedEvent.Raise();
    EXPECT_TRUE(service.SDKInitilized);
    Run(1.0f);
    EXPECT_EQ(client->CountOf("loadBanner"), c.loads ? 1 : 0);
    EXPECT_EQ(log.Contains(platform::LogLevel::Info, "ADS: Load banner"), c.loads);
    if (c.loads) client->OnKestavAdsAdLoadedEvent.Raise();
    // Checked with no frame in between: the show follows straight from the loaded event.
    EXPECT_EQ(client->CountOf("showBanner"), c.shows ? 1 : 0);
  }
}

TEST_F(AdsServiceTest, TheBannerWaitsForALevelToBeLoaded) {
  // Created before any map or game manager exists, so the service has to get through its first
  // frames without them.
  Service();
  client->OnKestavAdsSdkInitializedEvent.Raise();
  map = &world().CreateObject("Map").AddComponent<MapManager>();
  map->CompletedPixelArtIds = {"a", "b"};
  Run(1.0f);
  EXPECT_EQ(client->CountOf("loadBanner"), 0);
  // A game manager without a current level is enough to count as loaded; the map with two pictures
  // was not, on its own.
  world().CreateObject("GameManager").AddComponent<GameManager>();
  Run(kStep);
  EXPECT_EQ(client->CountOf("loadBanner"), 1);
}

TEST_F(AdsServiceTest, BannerFailuresAreLogged) {
  Boot(2);
  client->failing = {"loadBanner", "showBanner"};
  platform::LogCapture log;
  Service();
  client->OnKestavAdsSdkInitializedEvent.Raise();
  Run(kStep);
  EXPECT_TRUE(log.Contains(platform::LogLevel::Error, "ADS: scripted failure in loadBanner"));
  // Raised by hand, since the load above failed. The two failures are independent, and each one
  // logs its own operation.
  client->OnKestavAdsAdLoadedEvent.Raise();
  EXPECT_TRUE(log.Contains(platform::LogLevel::Error, "ADS: scripted failure in showBanner"));
}

// ---- The level's hooks -----------------------------------------------------------------------

/// The level scene as the map leaves it, with the ads service beside it.
class AdsLevelTest : public AdsTestBase {
 protected:
  KestavAdsService& Service() {
    // Reuses a service the level already has, because a second one would remove its own object and
    // leave the caller with a dead reference.
    if (KestavAdsService* existing = KestavAdsService::instance.get()) return *existing;
    return CreateService(fixture.world);
  }

  LevelFixture fixture;
};

TEST_F(AdsLevelTest, StartingALevelRestartsTheTimerUnlessSwitchedOff) {
  KestavAdsService& service = Service();
  // Lets the service start and read its switches first. Otherwise its start would overwrite the
  // value this test sets by hand further down.
  fixture.driver.Step();
  ASSERT_TRUE(service.ResetTimerOnLevelStart) << "the default";
  service.IntersitialCounter = 17.0f;
  fixture.Start("sun");
  EXPECT_EQ(service.IntersitialCounter, 0.0f);

  // Writing the field is enough here, as the remote settings are not read again after the start.
  service.ResetTimerOnLevelStart = false;
  service.IntersitialCounter = 17.0f;
  fixture.Start("sun");
  EXPECT_EQ(service.IntersitialCounter, 17.0f);
}

TEST_F(AdsLevelTest, ZoomingOutCallsForAnInterstitialOnlyWhenSwitchedOn) {
  KestavAdsService& service = Service();
  client->interstitialReady = true;
  fixture.driver.Step();
  fixture.Start("sun");
  GameManager& game = *GameManager::instance;
  for (bool switchedOn : {false, true}) {
    SCOPED_TRACE(switchedOn);
    service.CallIntersitialInZoomOut = switchedOn;
    client->ClearCalls();
    service.IntersitialCounter = 30.0f;  // run out: only the switch decides
    // 1 asks for the wide view and 0, below, for the way back.
    game.SwitchToBigview(1.0f);
    // Long enough for the half-second delay between the call and the show.
    fixture.driver.RunFor(1.0f);
    EXPECT_EQ(client->CountOf("showInterstitial"), switchedOn ? 1 : 0);
    game.SwitchToBigview(0.0f);  // back: the return asks for nothing
    // The count covers both directions: with the switch on, the client was asked once, on the way
    // out; with it off, it was not asked at all.
    EXPECT_EQ(client->CountOf("isInterstitialReady"), switchedOn ? 1 : 0);
  }
}

}  // namespace
