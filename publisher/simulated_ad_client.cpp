// The simulated ad client: countdowns in real time, its ticker component, and what it reports.
#include "publisher/simulated_ad_client.h"

#include <memory>
#include <utility>

#include "platform/world.h"
#include "publisher/remote_config.h"

/// Advances its client by the frame's real seconds; lives in the persistent scene.
class SimulatedAdTicker final : public platform::Component {
 public:
  void Update() override {
    if (client) client->Advance(world().time().unscaledDeltaTime);
  }
  void OnDestroy() override {
    if (client && client->ticker_ == this) client->ticker_.Reset();
  }

  SimulatedAdClient* client = nullptr;
};

SimulatedAdClient::SimulatedAdClient(Timing timing) : timing_(timing) {}

SimulatedAdClient::~SimulatedAdClient() {
  if (SimulatedAdTicker* ticker = ticker_.get()) {
    ticker->client = nullptr;
    ticker->world().Destroy(ticker->gameObject());
  }
}

SimulatedAdClient& SimulatedAdClient::InstallNew(platform::World& world, Timing timing) {
  auto client = std::make_unique<SimulatedAdClient>(timing);
  SimulatedAdClient& ref = *client;
  Install(std::move(client));
  ref.AttachTo(world);
  return ref;
}

void SimulatedAdClient::AttachTo(platform::World& world) {
  if (SimulatedAdTicker* old = ticker_.get()) {
    old->client = nullptr;
    old->world().Destroy(old->gameObject());
  }
  platform::GameObject& object = world.CreateObject("SimulatedAdClient");
  world.DontDestroyOnLoad(object);
  auto& ticker = object.AddComponent<SimulatedAdTicker>();
  ticker.client = this;
  ticker_ = &ticker;
}

void SimulatedAdClient::Advance(float realSeconds) {
  if (initLeft_ && (*initLeft_ -= realSeconds) <= 0.0f) {
    initLeft_.reset();
    initialized_ = true;
    OnKestavAdsSdkInitializedEvent.Raise();
  }
  if (bannerLoadLeft_ && (*bannerLoadLeft_ -= realSeconds) <= 0.0f) {
    bannerLoadLeft_.reset();
    bannerLoaded_ = true;
    OnKestavAdsAdLoadedEvent.Raise();
  }
  if (IsShowing() && (secondsLeft_ -= realSeconds) <= 0.0f) End(true);
}

bool SimulatedAdClient::IsAvailable() const {
  if (availableOverride_) return *availableOverride_;
  return RemoteConfig::GetInstance().GetBool(kAvailableKey, true);
}

void SimulatedAdClient::Close() {
  if (IsShowing()) End(false);  // the countdown has not run out: it would have ended it
}

void SimulatedAdClient::Tap() {
  if (showing_ == AdKind::Interstitial) OnKestavAdsInterstitialClickedEvent.Raise();
  if (showing_ == AdKind::Rewarded) OnKestavAdsRewardedVideoClickedEvent.Raise();
}

void SimulatedAdClient::End(bool ranToEnd) {
  const AdKind ended = showing_;
  // Off the screen before anyone hears of it: a handler may show the next ad at once.
  showing_ = AdKind::None;
  secondsLeft_ = 0.0f;
  if (ended == AdKind::Interstitial) {
    OnKestavAdsInterstitialDismissedEvent.Raise();
  } else if (ended == AdKind::Rewarded) {
    OnKestavAdsRewardedVideoClosedEvent.Raise();
    ReportRewardedResult(ranToEnd ? KestavRewardedAdResult::Finished
                                  : KestavRewardedAdResult::Skipped);
  }
}

// ---- KestavAdvertisementManager --------------------------------------------------------------

void SimulatedAdClient::init(const std::string& appKey) {
  appKey_ = appKey;
  if (!initialized_ && !initLeft_) initLeft_ = timing_.initSeconds;
}

bool SimulatedAdClient::isRewardedVideoAvailable() {
  return initialized_ && !IsShowing() && IsAvailable();
}

void SimulatedAdClient::showRewardedVideo() {
  if (!isRewardedVideoAvailable()) {
    ReportRewardedResult(KestavRewardedAdResult::Failed);
    return;
  }
  showing_ = AdKind::Rewarded;
  secondsLeft_ = timing_.rewardedSeconds;
  OnKestavAdsRewardedVideoShownEvent.Raise();
}

bool SimulatedAdClient::isInterstitialReady() {
  return initialized_ && !IsShowing() && IsAvailable();
}

void SimulatedAdClient::showInterstitial() {
  if (!isInterstitialReady()) return;  // a network drops a show it cannot serve
  showing_ = AdKind::Interstitial;
  secondsLeft_ = timing_.interstitialSeconds;
  OnKestavAdsInterstitialShownEvent.Raise();
}

void SimulatedAdClient::loadBanner() {
  if (!initialized_ || bannerLoaded_ || bannerLoadLeft_ || !IsAvailable()) return;
  bannerLoadLeft_ = timing_.bannerLoadSeconds;
}

void SimulatedAdClient::showBanner() {
  if (bannerLoaded_) bannerVisible_ = true;
}
