// The ads service: creation and start, the interstitial timer and rules, rewarded videos with
// their callback by name, the banner routine and the ad client's notifications.
#include "services/kestav_ads_service.h"

#include <cctype>
#include <exception>
#include <utility>

#include "game/game_manager.h"
#include "level/pixel_art_image.h"
#include "map/map_manager.h"
#include "platform/audio/haptics.h"
#include "platform/core/app_info.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "player/player_controller.h"
#include "services/analytics.h"
#include "services/remote_settings.h"

platform::Ref<KestavAdsService> KestavAdsService::instance;

namespace {

constexpr float kInterstitialDelay = 0.5f;  // seconds between the call and the show
constexpr float kTallScreenRatio = 1.5f;    // banners only above this height / width

KestavAdvertisementManager& Client() {
  return KestavAdvertisementManager::Instance();
}

bool IsAppKey(const std::string& key) {
  if (key.size() != 9) return false;
  for (char c : key)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

void LogClientError(const std::exception& error) {
  platform::LogError(std::string("ADS: ") + error.what());
}

// Analytics must never stop an ad flow: a failure is logged by where it happened, and ignored.
template <class Send>
void SendEvent(const char* source, Send send) {
  try {
    send();
  } catch (...) {
    platform::LogError(std::string("ADS: ") + source);
  }
}

}  // namespace

KestavAdsService::KestavAdsService() : _appKey(remote::kAdAppKey.def) {}

// ---- Lifecycle -------------------------------------------------------------------------------

void KestavAdsService::Awake() {
  if (platform::HeldByAnotherLive(*this, instance)) {
    duplicate_ = true;
    world().Destroy(gameObject());
    return;
  }
  instance = this;
  world().DontDestroyOnLoad(gameObject());
  callbackClass.Reset();
  callbackMethod.clear();

  const std::string remoteKey = remote::ReadString(remote::kAdAppKey.key);
  if (IsAppKey(remoteKey)) {
    _appKey = remoteKey;
  } else if (!remoteKey.empty()) {
    platform::LogError(std::string("ADS: remote \"") + remote::kAdAppKey.key +
                       "\" is not 9 hexadecimal characters; the configured key stays");
  }
  try {
    Client().init(_appKey);
    DebugLog("Ad Network is initialized.");
  } catch (const std::exception& error) {
    LogClientError(error);
  }
}

void KestavAdsService::OnEnable() {
  if (duplicate_) return;
  KestavAdvertisementManager& client = Client();
  platform::Ref<KestavAdsService> self(this);
  // Each handler goes through the Ref, so a notification raised during teardown is harmless.
  auto on = [self](void (*handle)(KestavAdsService&)) {
    return [self, handle] {
      if (KestavAdsService* service = self.get()) handle(*service);
    };
  };
  subscriptions_[0] =
      client.OnKestavAdsAdLoadedEvent.Subscribe(on([](KestavAdsService& s) { s.ShowBanner(); }));
  subscriptions_[1] = client.OnKestavAdsSdkInitializedEvent.Subscribe(
      on([](KestavAdsService& s) { s.SDKInitilized = true; }));
  subscriptions_[2] =
      client.OnKestavAdsInterstitialShownEvent.Subscribe(on([](KestavAdsService& s) {
        SendEvent("int_ad_impression",
                  [] { analytics::InterstitialImpression(PlayerLevel() + 1); });
        s.DebugLog("Intersitial opened");
        s.world().time().timeScale = 0.0f;
      }));
  subscriptions_[3] =
      client.OnKestavAdsInterstitialDismissedEvent.Subscribe(on([](KestavAdsService& s) {
        s.DebugLog("Intersitial Closed");
        s.interstitialShow_.reset();
        s.IntersitialCounter = 0.0f;
        s.world().time().timeScale = 1.0f;
        platform::Haptics::Initialize();
        AdEnded();
      }));
  subscriptions_[4] =
      client.OnKestavAdsInterstitialClickedEvent.Subscribe(on([](KestavAdsService&) {
        SendEvent("int_ad_tapped", [] { analytics::InterstitialTapped(PlayerLevel() + 1); });
      }));
  subscriptions_[5] =
      client.OnKestavAdsRewardedVideoShownEvent.Subscribe(on([](KestavAdsService& s) {
        SendEvent("rw_ad_impression", [] { analytics::RewardedImpression(PlayerLevel() + 1); });
        s.world().time().timeScale = 0.0f;
      }));
  subscriptions_[6] =
      client.OnKestavAdsRewardedVideoClosedEvent.Subscribe(on([](KestavAdsService& s) {
        s.rewardedShow_.reset();
        s.world().time().timeScale = 1.0f;
        platform::Haptics::Initialize();
        AdEnded();
      }));
  subscriptions_[7] =
      client.OnKestavAdsRewardedVideoClickedEvent.Subscribe(on([](KestavAdsService&) {
        SendEvent("rw_ad_tapped", [] { analytics::RewardedTapped(PlayerLevel() + 1); });
      }));
}

void KestavAdsService::OnDisable() {
  for (auto& subscription : subscriptions_) subscription.Reset();
}

void KestavAdsService::Start() {
  if (duplicate_) return;
  platform::Ref<KestavAdsService> self(this);
  Client().rewardedAdResultCallback = [self](KestavRewardedAdResult result) {
    if (KestavAdsService* service = self.get()) service->RewardedAdResultCallback(result);
  };

  const bool bannerEnabled = remote::Read(remote::BannerEnabledSetting(platform::app::Platform()));
  timeout = remote::Read(remote::kAdTimeout);
  intersitialStartLevel = remote::Read(remote::kIntersitialStartLevel);
  CallIntersitialInRecycle = remote::Read(remote::kCallIntersitialInRecycle);
  CallIntersitialInTimeoutFinish = remote::Read(remote::kCallIntersitialInTimeoutFinish);
  ResetTimerOnLevelStart = remote::Read(remote::kResetTimerOnLevelStart);
  CallIntersitialInLevelEnd = remote::Read(remote::kCallIntersitialInLevelEnd);
  InterInStackEnabled = remote::Read(remote::kInterInStackEnabled);
  InterInStackStartLevel = remote::Read(remote::kInterInStackStartLevel);
  CallIntersitialInZoomOut = remote::Read(remote::kCallIntersitialInZoomOut);

  ratio = displayPixels.x > 0.0f ? displayPixels.y / displayPixels.x : 0.0f;
  debug = false;
  if (bannerEnabled) StartRoutine(BannerRoutine());
}

void KestavAdsService::OnDestroy() {
  if (instance == this) instance.Reset();
}

// ---- Interstitials ---------------------------------------------------------------------------

void KestavAdsService::Update() {
  if (duplicate_) return;
  GameManager* game = GameManager::instance.get();
  if (!game || PlayerLevel() < intersitialStartLevel) return;
  if (world().time().timeScale == 0.0f) return;  // an ad is on screen

  if (IntersitialCounter < static_cast<float>(timeout)) {
    IntersitialCounter += world().time().unscaledDeltaTime;
    return;
  }
  // Run out: the rules hold every frame until one of them gets an interstitial shown.
  if ((CallIntersitialInRecycle && game->inRecycle) || CallIntersitialInTimeoutFinish) {
    CallIntersitial();
  } else if (InterInStackEnabled && PlayerLevel() >= InterInStackStartLevel) {
    PlayerController* player = PlayerController::instance.get();
    if (player && player->InPrinterFilling) CallIntersitial();
  }
}

void KestavAdsService::CallIntersitial() {
  if (IntersitialCounter < static_cast<float>(timeout)) return;
  try {
    if (!Client().isInterstitialReady()) return;
  } catch (const std::exception& error) {
    LogClientError(error);
    return;
  }
  interstitialShow_ = CurrentShowState();
  IntersitialCounter = 0.0f;
  platform::Haptics::Release();  // the ad takes the device over
  Invoke("ShowInterstitial", kInterstitialDelay);
  DebugLog("Interstitial Loaded");
  SendEvent("Interstitial", [] { analytics::InterstitialScheduled(CurrentArtName()); });
}

void KestavAdsService::ShowInterstitial() {
  // The clock as it is now, half a second after the call: the show may stop it.
  ShowState before = interstitialShow_.value_or(CurrentShowState());
  before.timeScale = world().time().timeScale;
  try {
    Client().showInterstitial();
  } catch (const std::exception& error) {
    LogClientError(error);
    // Nothing is on screen: the timer stays run out, as for an interstitial not ready.
    RestoreAfterFailedShow(before, /*restoreTimer=*/interstitialShow_.has_value());
    interstitialShow_.reset();
    AdEnded();
  }
}

// ---- Rewarded videos -------------------------------------------------------------------------

void KestavAdsService::ShowRewarded(const std::string& name,
                                    platform::Ref<platform::Component> receiver,
                                    const std::string& method) {
  callbackClass = std::move(receiver);
  callbackMethod = method;

  if (debug || platform::app::IsEditor()) {
    DebugLog("Rewarded is simulated.");
    RewardedAdResultCallback(KestavRewardedAdResult::Finished);
    return;
  }

  SendEvent("rw_", [&name] { analytics::RewardedRequested(name, CurrentArtName()); });

  // The answer is given outside the try: a throwing receiver must not be answered twice.
  bool shown = false;
  std::string failure;
  const int outcomesBefore = rewardedOutcomes_;
  try {
    if (Client().isRewardedVideoAvailable()) {
      rewardedShow_ = CurrentShowState();
      platform::Haptics::Release();  // the ad takes the device over
      Client().showRewardedVideo();
      shown = true;
      DebugLog("Rewarded is loaded.");
    }
  } catch (const std::exception& error) {
    failure = error.what();
  }
  if (!shown) {
    if (rewardedShow_) RestoreAfterFailedShow(*rewardedShow_, /*restoreTimer=*/false);
    rewardedShow_.reset();
    AdEnded();
    // An outcome the client reported before it failed was the answer already.
    if (rewardedOutcomes_ == outcomesBefore)
      RewardedAdResultCallback(KestavRewardedAdResult::Failed);
  }
  if (!failure.empty()) platform::LogError("ADS: " + failure);
}

void KestavAdsService::RewardedAdResultCallback(KestavRewardedAdResult result) {
  ++rewardedOutcomes_;
  // A video reported failed was never on screen, or is off it without a close: nothing else
  // will give the haptics and the clock back.
  if (result == KestavRewardedAdResult::Failed && rewardedShow_) {
    RestoreAfterFailedShow(*rewardedShow_, /*restoreTimer=*/false);
    rewardedShow_.reset();
    AdEnded();
  }
  IntersitialCounter = 0.0f;
  if (interstitialShow_) interstitialShow_->intersitialCounter = 0.0f;  // restarted for good
  if (!callbackClass || callbackMethod.empty()) return;
  DebugLog("Rewarded callback is called.");
  // The receiver stays pending: a later outcome of the same request reaches it again.
  platform::CallBoolMethod(callbackClass, callbackMethod,
                           result == KestavRewardedAdResult::Finished);
}

// ---- Banner ----------------------------------------------------------------------------------

// Made outside the routine: a lambda written in a routine would live in its frame, a type
// without linkage there.
platform::WaitUntil KestavAdsService::UntilBannerCanLoad(int bannerLevel) {
  return platform::WaitUntil([this, bannerLevel] {
    return GameManager::instance && PlayerLevel() >= bannerLevel && SDKInitilized;
  });
}

platform::Routine KestavAdsService::BannerRoutine() {
  const int bannerLevel = remote::Read(remote::kBannerShowLevel);
  co_await UntilBannerCanLoad(bannerLevel);
  platform::LogInfo("ADS: Load banner");
  if (debug) co_return;
  try {
    Client().loadBanner();
    DebugLog("Banner is loading...");
  } catch (const std::exception& error) {
    LogClientError(error);
  }
}

void KestavAdsService::ShowBanner() {
  if (debug || platform::app::IsEditor() || ratio <= kTallScreenRatio) return;
  try {
    Client().showBanner();
    DebugLog("Banner is visible now");
  } catch (const std::exception& error) {
    LogClientError(error);
  }
}

// ---- Helpers ---------------------------------------------------------------------------------

KestavAdsService::ShowState KestavAdsService::CurrentShowState() const {
  return ShowState{platform::Haptics::IsInitialized(), world().time().timeScale,
                   IntersitialCounter};
}

void KestavAdsService::AdEnded() {
  // A menu closed while the ad was up left the character standing: it may run again now.
  if (GameManager* gm = GameManager::Shown()) gm->RetryMovementRelease();
}

void KestavAdsService::RestoreAfterFailedShow(const ShowState& before, bool restoreTimer) {
  if (before.hapticsInitialized && !platform::Haptics::IsInitialized())
    platform::Haptics::Initialize();
  world().time().timeScale = before.timeScale;
  // Back to where the call found the timer, unless it has counted further since.
  if (restoreTimer && IntersitialCounter < before.intersitialCounter)
    IntersitialCounter = before.intersitialCounter;
}

void KestavAdsService::DebugLog(const std::string& message) const {
  if (debug) platform::LogInfo("ADS: " + message);
}

int KestavAdsService::PlayerLevel() {
  MapManager* map = MapManager::instance.get();
  return map ? map->CompletedLevelCount() : 0;
}

std::string KestavAdsService::CurrentArtName() {
  GameManager* game = GameManager::instance.get();
  if (!game || !game->CurrentLevel || !game->CurrentLevel->PixelArt) return "";
  return game->CurrentLevel->PixelArt->ArtName;
}
