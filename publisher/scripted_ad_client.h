// ScriptedAdClient: an ad client for tests. Every call is recorded, and each answer (an ad
// available or not, an outcome now or later, a failure) is what the test scripted.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "publisher/kestav_advertisement_manager.h"

class ScriptedAdClient final : public KestavAdvertisementManager {
 public:
  /// Installs a new scripted client as the shared one and returns it (owned by the slot).
  static ScriptedAdClient& InstallNew();

  // ---- Script ----
  bool rewardedAvailable = false;
  bool interstitialReady = false;
  /// When set, showRewardedVideo reports this outcome before it returns; otherwise the
  /// outcome waits for Complete().
  std::optional<KestavRewardedAdResult> rewardedOutcomeNow;
  /// Operation names ("init", "showRewardedVideo", ...) that throw std::runtime_error.
  std::vector<std::string> failing;
  /// Runs inside each call with the operation's name, before its answer or its failure: what a
  /// network does during a call (raise a notification, report an outcome).
  std::function<void(const std::string& operation)> duringCall;

  /// Reports the outcome of the pending rewarded video through rewardedAdResultCallback.
  void Complete(KestavRewardedAdResult result);

  // ---- Record ----
  /// Every call in order: the operation's name, "init(<key>)" for init.
  const std::vector<std::string>& calls() const { return calls_; }
  /// How many times the operation was called ("init" counts every init(...)).
  int CountOf(const std::string& operation) const;
  void ClearCalls() { calls_.clear(); }

  // ---- KestavAdvertisementManager ----
  void init(const std::string& appKey) override;
  bool isRewardedVideoAvailable() override;
  void showRewardedVideo() override;
  bool isInterstitialReady() override;
  void showInterstitial() override;
  void loadBanner() override;
  void showBanner() override;

 private:
  // Records the call and throws when the script says this operation fails.
  void Record(const std::string& operation, const std::string& text);

  std::vector<std::string> calls_;
};
