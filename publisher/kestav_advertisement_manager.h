// KestavAdvertisementManager: the publisher's ad client as the game sees it (operations,
// notifications, the rewarded outcome callback), and the slot that holds the installed client.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

/// The ad client's outcome of one rewarded video.
enum class KestavRewardedAdResult { Failed = 0, Skipped = 1, Finished = 2 };

/// One notification of the ad client: handlers subscribe and are called in subscription order
/// each time it is raised. Main thread only.
class KestavAdNotification {
 public:
  using Handler = std::function<void()>;
  using Slots = std::vector<std::pair<int, Handler>>;  // subscription id, handler

  /// Unsubscribes when destroyed or reset. Harmless once the notification itself is gone.
  class Subscription {
   public:
    Subscription() = default;
    Subscription(Subscription&& other) noexcept;
    Subscription& operator=(Subscription&& other) noexcept;
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { Reset(); }

    void Reset();
    explicit operator bool() const { return id_ != 0 && !slots_.expired(); }

   private:
    friend class KestavAdNotification;
    Subscription(std::weak_ptr<Slots> slots, int id) : slots_(std::move(slots)), id_(id) {}

    std::weak_ptr<Slots> slots_;
    int id_ = 0;
  };

  KestavAdNotification();
  KestavAdNotification(const KestavAdNotification&) = delete;
  KestavAdNotification& operator=(const KestavAdNotification&) = delete;

  [[nodiscard]] Subscription Subscribe(Handler handler);
  /// Calls every handler subscribed when the raise begins and still subscribed when its turn
  /// comes; handlers may subscribe or unsubscribe from inside.
  void Raise() const;
  int SubscriberCount() const { return static_cast<int>(slots_->size()); }

 private:
  std::shared_ptr<Slots> slots_;
  int nextId_ = 0;
};

/// The ad client contract. One client is installed for the process: the game installs the
/// simulated client, tests a scripted one. Every operation may throw std::exception; callers
/// catch and log. Notifications and the rewarded outcome arrive on the main thread.
class KestavAdvertisementManager {
 public:
  virtual ~KestavAdvertisementManager() = default;

  /// The installed client; a client that never has an ad to show when none was installed.
  static KestavAdvertisementManager& Instance();
  /// Makes `client` the shared client, destroying the previous one. Null restores the inert one.
  static void Install(std::unique_ptr<KestavAdvertisementManager> client);
  /// True when a client other than the inert one is installed.
  static bool IsInstalled();

  /// Starts the ad network with the application key; OnKestavAdsSdkInitializedEvent follows
  /// when it is ready (never from inside this call).
  virtual void init(const std::string& appKey) = 0;
  virtual bool isRewardedVideoAvailable() = 0;
  /// Shows a rewarded video; its outcome arrives once through rewardedAdResultCallback.
  virtual void showRewardedVideo() = 0;
  virtual bool isInterstitialReady() = 0;
  virtual void showInterstitial() = 0;
  /// Starts loading a banner; OnKestavAdsAdLoadedEvent reports that it has loaded.
  virtual void loadBanner() = 0;
  virtual void showBanner() = 0;

  /// Called once with the outcome of every rewarded video shown. Empty: outcomes are dropped.
  std::function<void(KestavRewardedAdResult)> rewardedAdResultCallback;

  KestavAdNotification OnKestavAdsAdLoadedEvent;
  KestavAdNotification OnKestavAdsSdkInitializedEvent;
  KestavAdNotification OnKestavAdsInterstitialShownEvent;
  KestavAdNotification OnKestavAdsInterstitialDismissedEvent;
  KestavAdNotification OnKestavAdsInterstitialClickedEvent;
  KestavAdNotification OnKestavAdsRewardedVideoShownEvent;
  KestavAdNotification OnKestavAdsRewardedVideoClosedEvent;
  KestavAdNotification OnKestavAdsRewardedVideoClickedEvent;

 protected:
  /// Reports a rewarded outcome through the callback, when one is set.
  void ReportRewardedResult(KestavRewardedAdResult result);
};
