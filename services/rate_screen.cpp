// RateScreen: the stored answer, the prepared review request, the prompt's stars and its close.
#include "services/rate_screen.h"

#include <algorithm>
#include <string>

#include "game/game_manager.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/storage/storage.h"
#include "platform/storage/stored_record.h"

platform::Ref<RateScreen> RateScreen::instance;


void RateScreen::Awake() {
  voted = platform::ReadStoredInt(platform::Store(), kRatedKey, 0) != 0;
  if (platform::HeldByAnotherLive(*this, instance)) {
    world().Destroy(gameObject());
    return;
  }
  instance = this;
  world().DontDestroyOnLoad(gameObject());
  prepare_ = StartRoutine(Prepare());
}

void RateScreen::OnDestroy() {
  if (instance == this) instance.Reset();
}

// Prepares the review flow so that it opens without delay once the player rates highly.
platform::Routine RateScreen::Prepare() {
  if (voted) co_return;
  _reviewManager = std::make_unique<platform::ReviewClient>(world());
  request_ = _reviewManager->RequestReviewFlow();
  co_await platform::WaitForReview(request_);
  if (request_->Error().empty() && request_->Result()) {
    reviewInfo = request_->Result();
  } else {
    platform::LogInfo("Rating prompt: no review flow prepared: " + request_->Error());
  }
}

void RateScreen::ShowReview() {
  // Once answered it never shows again; an open prompt is not opened twice (the stars would
  // pulse from a pulsed scale and shrink for good).
  if (voted || WaitReview) return;
  if (GameManager* gm = GameManager::Shown()) gm->CanMove = false;
  if (RateUI) RateUI->SetActive(true);
  pulses_.clear();
  for (const platform::Ref<platform::UIImage>& star : stars) {
    if (!star) continue;
    platform::Transform& t = star->transform();
    pulses_.push_back(platform::DoScale(t, t.localScale() * kPulseScale, kPulseSeconds)
                          .SetLoops(-1, platform::LoopType::Yoyo));
  }
  WaitReview = true;
}

void RateScreen::RateStar(int i) {
  if (rated) return;
  if (i < 1 || i > 5) {
    platform::LogError("Rating prompt: a choice of " + std::to_string(i) +
                       " stars ignored (1 to 5)");
    return;
  }
  rated = true;
  if (i > 3) {
    StartRoutine(Review());
  } else {
    CloseUI();
  }
  for (platform::Tween& pulse : pulses_) pulse.Kill();
  pulses_.clear();
  LightStars(i);
}

// Each of the first `count` stars swells and settles back, one after the other, while its gold
// fill sweeps in.
void RateScreen::LightStars(int count) {
  const int lit = std::min(count, static_cast<int>(stars.size()));
  for (int k = 0; k < lit; ++k) {
    platform::UIImage* star = stars[static_cast<size_t>(k)].get();
    if (!star) continue;
    const float delay = static_cast<float>(k) * kLightStagger;
    platform::Transform& t = star->transform();
    platform::DoScale(t, t.localScale() * kLightScale, kLightSeconds)
        .SetDelay(delay)
        .SetLoops(2, platform::LoopType::Yoyo);
    if (t.childCount() == 0) continue;
    platform::UIImage* fill = t.GetChild(0)->gameObject().GetComponent<platform::UIImage>();
    if (!fill) continue;
    platform::DoFloatFromTo(
        *fill, 0.0f, 1.0f, [fill](float amount) { fill->fillAmount = amount; }, kLightSeconds)
        .SetDelay(delay);
  }
}

// Made outside the routine: a lambda written in a routine would live in its frame, a type
// without linkage there.
platform::WaitWhile RateScreen::UntilPrepared() {
  return platform::WaitWhile([this] { return world().routines().IsRunning(prepare_); });
}

// Four or five stars: the store's review flow, then the close. Without a prepared ticket there
// is nothing to launch, and the prompt closes at once.
platform::Routine RateScreen::Review() {
  co_await UntilPrepared();
  if (reviewInfo && _reviewManager) {
    launch_ = _reviewManager->LaunchReviewFlow(*reviewInfo);
    co_await platform::WaitForReview(launch_);
    launch_.reset();
  }
  reviewInfo.reset();
  CloseUI();
}

void RateScreen::CloseUI() {
  if (!platform::WriteStoredInt(platform::Store(), kRatedKey, 1))
    platform::LogError("Rating prompt: the answer could not be stored");
  voted = true;
  // A level hidden behind the map keeps standing still: the map lets it move when it returns.
  if (GameManager* gm = GameManager::Shown()) gm->ReleaseMovement();
  if (animator) animator->SetTrigger("Close");
  // Without a closing animation nothing would ever hide the panel, which takes every press.
  if (!animator || !animator->FindClip("Close")) CloseTrigger();
}

void RateScreen::CloseTrigger() {
  finished = true;
  if (RateUI) RateUI->SetActive(false);
}

void CloseRate::CloseRateUI() {
  if (RateScreen::instance) RateScreen::instance->CloseTrigger();
}
