// The stand-in social SDK.
#include "platform/core/social_sdk.h"

#include <stdexcept>

namespace platform {

// One shared instance keeps the state; the failure switch decides both initialisation and event
// delivery.
SocialSdk& SocialSdk::Instance() {
  static SocialSdk sdk;
  return sdk;
}

void SocialSdk::Init(std::function<void()> onComplete) {
  initialized_ = !fail_;
  // Runs after a failure too, so completion alone does not mean IsInitialized().
  if (onComplete) onComplete();
}

void SocialSdk::LogAppEvent(const std::string& name) {
  if (fail_) throw std::runtime_error("social SDK: app event '" + name + "' not delivered");
  events_.push_back(name);
}

void SocialSdk::ResetForTesting() { *this = SocialSdk(); }

}  // namespace platform
