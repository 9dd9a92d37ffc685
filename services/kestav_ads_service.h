// KestavAdsService: the game's one gateway to advertising. Paces interstitials with a play-time
// timer, runs rewarded videos for any caller with a callback by method name, loads the banner.
#pragma once

#include <optional>
#include <string>

#include <glm/vec2.hpp>

#include "platform/core/method_table.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "publisher/kestav_advertisement_manager.h"

/// Long-lived (survives scene loads); the first one created claims `instance`, a later one
/// destroys its object. It binds to the ad client installed when it starts (its first tick):
/// install the client before. While an ad is on screen the game clock's time scale is 0.
class KestavAdsService : public platform::Behaviour {
 public:
  static platform::Ref<KestavAdsService> instance;

  /// Debug mode: simulated rewards, no banner, debug lines logged. Set before the object is
  /// activated (as a template would); cleared when the service starts.
  bool debug = false;
  platform::Ref<platform::Component> callbackClass;  ///< receiver of the pending outcome
  std::string callbackMethod;                        ///< its void(bool) method's name
  float ratio = 0.0f;             ///< display height / width in device pixels, at start
  int timeout = 0;                ///< seconds of play between two interstitials
  int intersitialStartLevel = 0;  ///< player's level from which interstitials may show
  bool SDKInitilized = false;     ///< the ad client reported its initialisation complete
  bool CallIntersitialInTimeoutFinish = false;
  bool CallIntersitialInRecycle = false;
  bool ResetTimerOnLevelStart = false;     ///< read by the level start
  bool CallIntersitialInLevelEnd = false;  ///< read by the end-of-level screen
  bool CallIntersitialInZoomOut = false;   ///< read by the zoom-out
  /// The ad network's application key: the remote "AdAppKey" when set (9 hexadecimal
  /// characters), else this default, when the object is created.
  std::string _appKey;
  /// Seconds of play (real time, not while an ad shows) since the last interstitial or
  /// rewarded outcome.
  float IntersitialCounter = 0.0f;
  int InterInStackStartLevel = 0;
  bool InterInStackEnabled = false;

  /// The main display in device pixels (width, height), from which `ratio` is taken at start.
  /// The scene sets it from the platform's display; a portrait phone until then.
  glm::vec2 displayPixels{1080.0f, 1920.0f};

  KestavAdsService();

  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void Update() override;  ///< the interstitial timer
  void OnDisable() override;
  void OnDestroy() override;

  /// Runs a rewarded video for placement `name` (analytics only) and invokes
  /// `callbackMethod(bool)` of `callbackClass` once per outcome: true exactly for a finished
  /// video. The answer may come before this returns (no video, failure, simulation) or later;
  /// a receiver destroyed meanwhile is not called. A new request replaces the pending receiver.
  void ShowRewarded(const std::string& name, platform::Ref<platform::Component> callbackClass,
                    const std::string& callbackMethod);
  /// Schedules an interstitial (shown 0.5 s later) when the timer has run out and one is ready.
  void CallIntersitial();
  /// The rewarded outcome, from the client or from ShowRewarded itself.
  void RewardedAdResultCallback(KestavRewardedAdResult result);
  /// An interstitial or a rewarded video is under way (scheduled or on screen).
  bool AdShowing() const { return interstitialShow_.has_value() || rewardedShow_.has_value(); }
  /// Shows the loaded banner on tall screens (ratio above 1.5), outside debug mode.
  void ShowBanner();
  /// The delayed half of CallIntersitial: the client's showInterstitial.
  void ShowInterstitial();

  TESSERA_METHODS(KestavAdsService, TESSERA_METHOD(ShowInterstitial))

 private:
  Routine BannerRoutine();
  /// Until a level is loaded, the player reached `bannerLevel` and the SDK is up.
  platform::WaitUntil UntilBannerCanLoad(int bannerLevel);
  /// "ADS: <message>" at info level, in debug mode only.
  void DebugLog(const std::string& message) const;
  /// The player's level: completed pictures (0 without a map).
  static int PlayerLevel();
  /// ArtName of the current level's picture; empty when no level is being played.
  static std::string CurrentArtName();

  /// What showing an ad changes, taken just before: put back when the show fails, so a failed
  /// ad leaves the haptics, the game clock and the interstitial timer as they were.
  struct ShowState {
    bool hapticsInitialized = true;  ///< the haptics were ready before the ad released them
    float timeScale = 1.0f;          ///< the game clock's scale before the ad could stop it
    float intersitialCounter = 0.0f;
  };
  ShowState CurrentShowState() const;
  /// An ad is over (closed, dismissed or failed): movement a menu could not give back while it
  /// showed is given back now, unless something else still holds it.
  static void AdEnded();
  /// Puts back the haptics and the clock (and, for an interstitial, the timer) of `before`.
  void RestoreAfterFailedShow(const ShowState& before, bool restoreTimer);

  bool duplicate_ = false;
  KestavAdNotification::Subscription subscriptions_[8];
  /// From CallIntersitial until the interstitial is dismissed or its show fails.
  std::optional<ShowState> interstitialShow_;
  /// From showRewardedVideo until the video is closed or reported failed.
  std::optional<ShowState> rewardedShow_;
  int rewardedOutcomes_ = 0;  ///< outcomes handled so far, to tell one came during a show
};
