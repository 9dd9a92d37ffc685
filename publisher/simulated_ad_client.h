// SimulatedAdClient: the ad client the game runs with. Its "ads" are countdowns of real time
// that report what a network reports; it exposes the ad on screen for the ad card to draw.
#pragma once

#include <optional>
#include <string>

#include "platform/core/object.h"
#include "publisher/kestav_advertisement_manager.h"

namespace platform {
class World;
}
class SimulatedAdTicker;

/// Real seconds of each step. "A few seconds" for the ads themselves.
struct SimulatedAdTiming {
  float initSeconds = 0.5f;
  float bannerLoadSeconds = 1.0f;
  float interstitialSeconds = 5.0f;
  float rewardedSeconds = 6.0f;
};

/// Availability: the remote setting kAvailableKey (default true; "remote_config.json" in the
/// data folder sets it), unless SetAvailable overrides it. It covers every kind of ad.
///
/// Timeline, in real seconds (the game clock stands still while an ad shows, so the
/// simulation must not use it): init -> initSeconds -> OnKestavAdsSdkInitializedEvent;
/// loadBanner -> bannerLoadSeconds -> OnKestavAdsAdLoadedEvent; an ad shown -> its length ->
/// it closes by itself. An interstitial reports shown, clicked (per Tap), dismissed. A
/// rewarded video reports shown, clicked (per Tap), closed, then its outcome: Finished when
/// it ran to its end, Skipped when closed before, Failed when shown with no video available.
class SimulatedAdClient final : public KestavAdvertisementManager {
 public:
  static constexpr const char* kAvailableKey = "SimulatedAdsAvailable";

  enum class AdKind { None, Interstitial, Rewarded };

  using Timing = SimulatedAdTiming;

  explicit SimulatedAdClient(Timing timing = Timing());
  ~SimulatedAdClient() override;

  /// Installs a new simulated client as the shared one, driven by `world`'s real time.
  static SimulatedAdClient& InstallNew(platform::World& world, Timing timing = Timing());

  /// Drives this client from `world`: a persistent object ticks it with the frame's unscaled
  /// seconds. Attaching again moves it to the new world.
  void AttachTo(platform::World& world);
  /// Moves the simulation on by `realSeconds`.
  void Advance(float realSeconds);

  /// Overrides the remote availability; nullopt goes back to it.
  void SetAvailable(std::optional<bool> available) { availableOverride_ = available; }
  bool IsAvailable() const;

  // ---- The ad on screen, for the ad card (countdown and close button) ----
  bool IsShowing() const { return showing_ != AdKind::None; }
  AdKind Showing() const { return showing_; }
  /// Real seconds until the ad on screen ends by itself; 0 when none shows.
  float SecondsLeft() const { return IsShowing() ? secondsLeft_ : 0.0f; }
  /// The ad card (a full-screen canvas above every other interface) while the client is
  /// attached to a world; shown exactly while an ad is on screen.
  platform::GameObject* Card() const;
  /// The countdown as the card shows it: whole seconds left, rounded up ("3" for 2.2 s).
  static std::string CountdownText(float secondsLeft);
  /// The close button. A rewarded video closed before its end counts as skipped.
  void Close();
  /// A tap on the ad: its clicked notification.
  void Tap();

  bool IsInitialized() const { return initialized_; }
  bool IsBannerLoaded() const { return bannerLoaded_; }
  bool IsBannerVisible() const { return bannerVisible_; }
  const std::string& appKey() const { return appKey_; }
  const Timing& timing() const { return timing_; }

  // ---- KestavAdvertisementManager ----
  void init(const std::string& appKey) override;
  bool isRewardedVideoAvailable() override;
  void showRewardedVideo() override;
  bool isInterstitialReady() override;
  void showInterstitial() override;
  void loadBanner() override;
  void showBanner() override;

 private:
  friend class SimulatedAdTicker;

  // Takes the ad off the screen and reports it; `ranToEnd` tells a finished video from a skip.
  void End(bool ranToEnd);

  Timing timing_;
  std::optional<bool> availableOverride_;
  std::string appKey_;
  std::optional<float> initLeft_;        // seconds until init completes, while it runs
  std::optional<float> bannerLoadLeft_;  // seconds until the banner has loaded, while loading
  bool initialized_ = false;
  bool bannerLoaded_ = false;
  bool bannerVisible_ = false;
  AdKind showing_ = AdKind::None;
  float secondsLeft_ = 0.0f;
  platform::Ref<SimulatedAdTicker> ticker_;
};
