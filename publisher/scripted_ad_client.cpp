// The scripted ad client: records, then answers from its script.
#include "publisher/scripted_ad_client.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

// The reference is taken before the move because `client` is empty once Install has the pointer.
// It stays usable only as long as the installed client lives.
ScriptedAdClient& ScriptedAdClient::InstallNew() {
  auto client = std::make_unique<ScriptedAdClient>();
  ScriptedAdClient& ref = *client;
  Install(std::move(client));
  return ref;
}

void ScriptedAdClient::Complete(KestavRewardedAdResult result) {
  ReportRewardedResult(result);
}

int ScriptedAdClient::CountOf(const std::string& operation) const {
  // An entry matches when it is the bare name or starts with the name and an opening bracket.
  // After init("a"), init("b") and loadBanner(), CountOf("init") gives 2. The bracket keeps a name
  // from matching a longer one that begins the same way.
  return static_cast<int>(std::count_if(calls_.begin(), calls_.end(), [&](const std::string& c) {
    return c == operation || c.rfind(operation + "(", 0) == 0;
  }));
}

void ScriptedAdClient::Record(const std::string& operation, const std::string& text) {
  // The entry is stored first, so a call scripted to fail still counts. The hook runs before
  // `failing` is searched, so it can make this very call fail or succeed.
  calls_.push_back(text);
  if (duringCall) duringCall(operation);
  if (std::find(failing.begin(), failing.end(), operation) != failing.end())
    throw std::runtime_error("scripted failure in " + operation);
}

void ScriptedAdClient::init(const std::string& appKey) {
  Record("init", "init(" + appKey + ")");
}

bool ScriptedAdClient::isRewardedVideoAvailable() {
  Record("isRewardedVideoAvailable", "isRewardedVideoAvailable");
  return rewardedAvailable;
}

void ScriptedAdClient::showRewardedVideo() {
  Record("showRewardedVideo", "showRewardedVideo");
  // A scripted failure throws out of Record, so no outcome is reported in that case.
  if (rewardedOutcomeNow) ReportRewardedResult(*rewardedOutcomeNow);
}

bool ScriptedAdClient::isInterstitialReady() {
  Record("isInterstitialReady", "isInterstitialReady");
  return interstitialReady;
}

void ScriptedAdClient::showInterstitial() {
  Record("showInterstitial", "showInterstitial");
}

void ScriptedAdClient::loadBanner() {
  Record("loadBanner", "loadBanner");
}

void ScriptedAdClient::showBanner() {
  Record("showBanner", "showBanner");
}
