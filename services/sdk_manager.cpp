// SDKManager: instance claim, the social SDK's start-up and the render resolution.
#include "services/sdk_manager.h"

#include <cmath>
#include <string>

#include "platform/core/log.h"
#include "platform/core/social_sdk.h"
#include "platform/core/world.h"

// Awake claims the shared instance, sets the frame rate and either activates the social SDK or
// begins its initialisation, whose callback then does the activation. Start later turns
// displayPixels into a render resolution and passes it to applyResolution when one is set. A
// duplicate is flagged in Awake, so its Start requests nothing.
platform::Ref<SDKManager> SDKManager::instance;

namespace {

// The completion of the social SDK's initialisation: activation, or the failure logged.
void OnSocialSdkInitialized() {
  platform::SocialSdk& sdk = platform::SocialSdk::Instance();
  if (sdk.IsInitialized()) {
    sdk.ActivateApp();
  } else {
    platform::LogError("Failed to initialize the social SDK");
  }
}

}  // namespace

void SDKManager::Awake() {
  if (platform::HeldByAnotherLive(*this, instance)) {
    duplicate_ = true;
    world().Destroy(gameObject());
    return;
  }
  instance = this;
  world().DontDestroyOnLoad(gameObject());
  world().time().targetFrameRate = kTargetFrameRate;

  platform::SocialSdk& sdk = platform::SocialSdk::Instance();
  if (sdk.IsInitialized()) {
    sdk.ActivateApp();
  } else {
    sdk.Init(OnSocialSdkInitialized);
    platform::LogInfo("Social SDK app id: " + sdk.AppId());
  }
}

void SDKManager::Start() {
  if (duplicate_) return;
  requestedResolution = ResolutionFor(displayPixels);
  if (applyResolution) applyResolution(*requestedResolution);
}

void SDKManager::OnDestroy() {
  // A duplicate is destroyed as well and must not clear the first one's claim.
  if (instance == this) instance.Reset();
}

SDKManager::ScreenResolution SDKManager::ResolutionFor(glm::vec2 display) {
  ScreenResolution resolution;
  resolution.width = kRenderWidth;
  // 1080 by 1920 gives floor(1.777... * 720) = 1280; a width of 0 gives height 0 instead of
  // dividing by zero.
  resolution.height =
      display.x > 0.0f ? static_cast<int>(std::floor(display.y / display.x * kRenderWidth)) : 0;
  resolution.fullScreen = true;
  resolution.refreshRate = kTargetFrameRate;
  return resolution;
}
