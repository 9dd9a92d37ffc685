// SimulatedAdClient: initialisation and banner loading in real time, interstitials and rewarded
// videos that run while the game clock stands still, their reports and outcomes, availability,
// the ad card's state, and a rewarded video through the ads service from request to answer.
#include "publisher/simulated_ad_client.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/game_manager.h"
#include "map/map_manager.h"
#include "platform/core/method_table.h"
#include "platform/core/world.h"
#include "platform/storage/storage.h"
#include "publisher/quorvane.h"
#include "publisher/remote_config.h"
#include "services/kestav_ads_service.h"

namespace {


/// Listens to every notification and outcome of a client, in order.
class Recorder {
 public:
  // Subscribes to the client's notifications and takes over its one outcome callback. A later
  // Recorder on the same client replaces that callback, so only the newest one hears outcomes, and
  // it has to be alive when an outcome arrives.
  explicit Recorder(KestavAdvertisementManager& client) {
    Listen(client.OnKestavAdsSdkInitializedEvent, "initialized");
    Listen(client.OnKestavAdsAdLoadedEvent, "banner loaded");
    Listen(client.OnKestavAdsInterstitialShownEvent, "interstitial shown");
    Listen(client.OnKestavAdsInterstitialClickedEvent, "interstitial clicked");
    Listen(client.OnKestavAdsInterstitialDismissedEvent, "interstitial dismissed");
    Listen(client.OnKestavAdsRewardedVideoShownEvent, "rewarded shown");
    Listen(client.OnKestavAdsRewardedVideoClickedEvent, "rewarded clicked");
    Listen(client.OnKestavAdsRewardedVideoClosedEvent, "rewarded closed");
    client.rewardedAdResultCallback = [this](KestavRewardedAdResult result) {
      // Indexed by the enum's value, so the names must keep the enum's order: 0 gives "Failed" and
      // 2 gives "Finished".
      const char* names[] = {"Failed", "Skipped", "Finished"};
      heard.push_back(names[static_cast<int>(result)]);
    };
  }

  std::vector<std::string> heard;

 private:
  void Listen(KestavAdNotification& notification, std::string name) {
    // The name is captured by value because the parameter is gone by the time the notification is
    // raised.
    subscriptions_.push_back(notification.Subscribe([this, name] { heard.push_back(name); }));
  }
  // Declared after heard and so destroyed before it.
  std::vector<KestavAdNotification::Subscription> subscriptions_;
};

using Heard = std::vector<std::string>;

class SimulatedAdClientTest : public ::testing::Test {
 protected:
  SimulatedAdClientTest() {
    RemoteConfig::GetInstance().ClearForTesting();
    client = &SimulatedAdClient::InstallNew(world, timing);
  }
  // The body runs before the members are destroyed, so the client is taken out while the world it
  // was installed with still exists.
  ~SimulatedAdClientTest() override {
    KestavAdvertisementManager::Install(nullptr);
    RemoteConfig::GetInstance().ClearForTesting();
  }

  // Advances the world by whole frames, without waiting on a real clock. Adding 0.5 rounds to the
  // nearest frame: 0.4 s is 24 frames even if the division gives slightly less than 24.
  void Run(float seconds) {
    const int frames = static_cast<int>(seconds / kStep + 0.5f);
    for (int i = 0; i < frames; ++i) world.RunFrame(kStep);
  }

  /// An initialised client, with the game clock stopped (as it is while an ad shows).
  void Ready() {
    // With the timing below this runs 0.6 s, past the 0.5 s that initialising takes. A Recorder
    // made after Ready does not hear "initialized", which keeps the expected lists short.
    client->init("0a1b2c3d4");
    Run(timing.initSeconds + 0.1f);
    ASSERT_TRUE(client->IsInitialized());
    world.time().timeScale = 0.0f;
  }

  // Seconds for initialising, loading a banner, an interstitial and a rewarded video, in that
  // order. Waits in the tests are chosen to fall just before or after these, such as 0.4 and 0.6
  // around 0.5, so a change here means changing them too.
  SimulatedAdClient::Timing timing{0.5f, 1.0f, 3.0f, 4.0f};
  platform::World world;
  SimulatedAdClient* client = nullptr;
};

TEST_F(SimulatedAdClientTest, InitialisationCompletesInRealTimeAndIsReportedOnce) {
  Recorder recorder(*client);
  world.time().timeScale = 0.0f;
  client->init("0a1b2c3d4");
  EXPECT_TRUE(recorder.heard.empty()) << "never from inside init";
  EXPECT_EQ(client->appKey(), "0a1b2c3d4");
  Run(0.4f);
  EXPECT_FALSE(client->IsInitialized());
  EXPECT_FALSE(client->isInterstitialReady());
  Run(0.2f);
  EXPECT_TRUE(client->IsInitialized());
  // A second init after the first has completed must not report again; the 1.0 s that follows is
  // twice what initialising takes.
  client->init("0a1b2c3d4");
  Run(1.0f);
  EXPECT_EQ(recorder.heard, Heard{"initialized"});
}

TEST_F(SimulatedAdClientTest, AnInterstitialCountsDownReportsTapsAndDismissesItself) {
  Ready();
  Recorder recorder(*client);
  ASSERT_TRUE(client->isInterstitialReady());
  client->showInterstitial();
  EXPECT_TRUE(client->IsShowing());
  EXPECT_EQ(client->Showing(), SimulatedAdClient::AdKind::Interstitial);
  EXPECT_FALSE(client->isInterstitialReady()) << "one ad at a time";
  Run(1.0f);
  // 3.0 s less the 1.0 s run leaves 2.0; the tolerance is three frames.
  EXPECT_NEAR(client->SecondsLeft(), 2.0f, 0.05f);
  client->Tap();
  // Brings the total to 3.1 s, just past the end. The tap is reported but does not end the ad,
  // since the dismissal comes last.
  Run(2.1f);
  EXPECT_FALSE(client->IsShowing());
  EXPECT_EQ(client->SecondsLeft(), 0.0f);
  EXPECT_EQ(recorder.heard,
            (Heard{"interstitial shown", "interstitial clicked", "interstitial dismissed"}));
}

// In both cases the closing is reported before the outcome. Both run on one client, so the second
// also shows that a video is available again after the first has ended.
TEST_F(SimulatedAdClientTest, ARewardedVideoFinishesAtItsEndAndIsSkippedWhenClosedBefore) {
  struct Case {
    const char* name;
    float watched;  // real seconds before the close button, or past the end
    bool close;
    Heard heard;
  };
  const Case cases[] = {
      {"watched to the end", 4.1f, false, {"rewarded shown", "rewarded closed", "Finished"}},
      {"closed early", 1.0f, true, {"rewarded shown", "rewarded closed", "Skipped"}},
  };
  Ready();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder recorder(*client);
    ASSERT_TRUE(client->isRewardedVideoAvailable());
    client->showRewardedVideo();
    // 4.1 s is past the 4.0 s video, which then closes by itself; 1.0 s leaves it running for
    // Close to cut short.
    Run(c.watched);
    if (c.close) {
      EXPECT_TRUE(client->IsShowing());
      client->Close();
    }
    EXPECT_FALSE(client->IsShowing());
    EXPECT_EQ(recorder.heard, c.heard);
  }
}

TEST_F(SimulatedAdClientTest, AvailabilityFollowsTheRemoteSettingUnlessOverridden) {
  Ready();
  RemoteConfig::GetInstance().SetForTesting(SimulatedAdClient::kAvailableKey, "false");
  EXPECT_FALSE(client->isInterstitialReady());
  EXPECT_FALSE(client->isRewardedVideoAvailable());
  Recorder recorder(*client);
  client->showInterstitial();
  client->showRewardedVideo();
  EXPECT_FALSE(client->IsShowing());
  // Only the rewarded request leaves a trace: an interstitial that cannot be shown is dropped
  // without a report.
  EXPECT_EQ(recorder.heard, Heard{"Failed"}) << "a rewarded show with no video fails";

  // The remote setting still says "false" here, so the video can only be available through the
  // override.
  client->SetAvailable(true);
  EXPECT_TRUE(client->isRewardedVideoAvailable());
  // An empty value lifts the override. The remote setting has to be cleared as well, or its
  // "false" would count again.
  client->SetAvailable(std::nullopt);
  RemoteConfig::GetInstance().ClearForTesting();
  EXPECT_TRUE(client->isRewardedVideoAvailable()) << "available by default";
}

TEST_F(SimulatedAdClientTest, TheBannerLoadsAfterInitialisationAndShowsOnceLoaded) {
  Recorder recorder(*client);
  client->loadBanner();  // before init: nothing to load with
  client->init("0a1b2c3d4");
  Run(0.6f);
  client->showBanner();
  EXPECT_FALSE(client->IsBannerVisible());
  // The load is timed from this call: after 0.9 s it is still short of 1.0 s, after 1.1 s it is
  // past it. A single "banner loaded" at the end shows that the request made before init was
  // dropped.
  client->loadBanner();
  Run(0.9f);
  EXPECT_FALSE(client->IsBannerLoaded());
  Run(0.2f);
  EXPECT_TRUE(client->IsBannerLoaded());
  client->showBanner();
  EXPECT_TRUE(client->IsBannerVisible());
  EXPECT_EQ(recorder.heard, (Heard{"initialized", "banner loaded"}));
}

TEST_F(SimulatedAdClientTest, ReplacingTheClientRemovesItsTicker) {
  Ready();
  client->showInterstitial();
  // From here on the client pointer must not be used; the checks go through the world and the
  // manager.
  KestavAdvertisementManager::Install(nullptr);
  Run(5.0f);  // the ticker must not advance a client that is gone
  EXPECT_EQ(world.Find("SimulatedAdClient"), nullptr);
  // Instance can still be called with no client installed, and then reports no ad as ready.
  EXPECT_FALSE(KestavAdvertisementManager::Instance().isInterstitialReady());
}

// ---- With the ads service --------------------------------------------------------------------

class AdCaller : public platform::Component {
 public:
  std::vector<bool> answers;
  void RewardedCallback(bool watched) { answers.push_back(watched); }
  // The service is given the method's name as text, so the method has to be listed here to be
  // found.
  TESSERA_METHODS(AdCaller, TESSERA_BOOL_METHOD(RewardedCallback))
};

TEST_F(SimulatedAdClientTest, ARewardedVideoThroughTheServiceStopsTheGameAndAnswersAtItsEnd) {
  platform::Store().DeleteAll();
  Quorvane::Analytics().Clear();
  world.CreateObject("Map").AddComponent<MapManager>();
  world.CreateObject("GameManager").AddComponent<GameManager>();
  KestavAdsService& service = world.CreateObject("Ads").AddComponent<KestavAdsService>();
  AdCaller& caller = world.CreateObject("AdCaller").AddComponent<AdCaller>();
  // The test never calls init itself; that is left to the objects created above. 1.0 s covers the
  // 0.5 s it takes.
  Run(1.0f);  // the network initialises
  ASSERT_TRUE(service.SDKInitilized);

  service.ShowRewarded("3X MONEY", &caller, "RewardedCallback");
  EXPECT_EQ(world.time().timeScale, 0.0f);
  const double gameTime = world.time().time;
  // Stops at 3.5 s, half a second before the end; the next run reaches 4.5 s.
  Run(timing.rewardedSeconds - 0.5f);
  EXPECT_TRUE(caller.answers.empty());
  // An exact comparison works because at time scale 0 the frames add nothing to the game time.
  EXPECT_EQ(world.time().time, gameTime) << "the game clock stands still";
  Run(1.0f);
  // Comparing the whole list also catches a second answer.
  EXPECT_EQ(caller.answers, std::vector<bool>{true});
  EXPECT_EQ(world.time().timeScale, 1.0f);
}

}  // namespace
