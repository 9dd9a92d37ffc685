// The social SDK as the platform offers it: initialisation with a completion callback, app
// activation reports and app events. The stand-in completes at once and records what it hears.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

class SocialSdk {
 public:
  static SocialSdk& Instance();

  bool IsInitialized() const { return initialized_; }
  /// Starts initialisation; `onComplete` runs when it ends (at once in the stand-in, unless
  /// failures are simulated: then the SDK stays uninitialised).
  void Init(std::function<void()> onComplete);
  void ActivateApp() { ++activations_; }
  /// Throws std::runtime_error when failures are simulated (callers catch and log).
  void LogAppEvent(const std::string& name);
  /// The application identifier the SDK is configured with.
  const std::string& AppId() const { return appId_; }

  // For tests and tools.
  int activations() const { return activations_; }
  const std::vector<std::string>& loggedEvents() const { return events_; }
  void SimulateFailures(bool fail) { fail_ = fail; }
  void ResetForTesting();

 private:
  bool initialized_ = false;
  bool fail_ = false;
  int activations_ = 0;
  std::vector<std::string> events_;
  std::string appId_ = "tessera-social";
};

}  // namespace platform
