// Powerup offers on screen and on the floor: the button's faces and its take (a free use or a
// rewarded video), the popup's countdown, the running effect's badge.
#include "powerups/powerup_button.h"

#include <cmath>
#include <string>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/motion/tween.h"
#include "platform/ui/ui_rect.h"
#include "powerups/powerup.h"
#include "services/kestav_ads_service.h"
#include "services/remote_settings.h"

namespace {

// A copy of the kind's picture under `point`: an image of its sprite filling the point.
void MakeVisual(platform::World& world, platform::GameObject& point, const std::string& sprite,
                const platform::Color& tint) {
  platform::GameObject& visual = world.CreateObject("Visual", &point.transform());
  visual.transform().SetLocalPosition(glm::vec3(0.0f));
  visual.transform().SetLocalScale(glm::vec3(1.0f));
  auto& rect = visual.AddComponent<platform::RectTransform>();
  rect.SetAnchorMin({0.0f, 0.0f});
  rect.SetAnchorMax({1.0f, 1.0f});
  rect.SetSizeDelta({0.0f, 0.0f});
  auto& image = visual.AddComponent<platform::UIImage>();
  image.sprite = sprite;
  image.color = tint;
  image.raycastTarget = false;
}

}  // namespace

// ---- PowerupButton ---------------------------------------------------------------------------

void PowerupButton::OnEnable() {
  PowerupManager::PowerupClass* entry = ConnectedPowerup;
  if (!entry) return;
  if (PowerupContent) PowerupContent->text = entry->Description;
  // A kind that does not last (the bomb, the refill) says no duration.
  if (TimerText) TimerText->text = entry->Timer > 0 ? std::to_string(entry->Timer) + " SEC" : "";
  ShowFace();
  const PowerupManager* manager = PowerupManager::instance.get();
  const ::Powerup* effect = manager ? manager->TemplateOf(*entry) : nullptr;
  if (!effect) return;
  if (PowerupVisual && !visualMade_) {
    MakeVisual(world(), *PowerupVisual, effect->Visual, platform::kWhite);
    visualMade_ = true;
  }
  if (background) {
    const platform::Color c = effect->PopupColor;
    background->color = c;
    if (auto* shadow = background->gameObject().GetComponent<platform::UIShadow>())
      shadow->color = {0.75f * c.r, 0.75f * c.g, 0.75f * c.b, 1.0f};
  }
}

void PowerupButton::ShowFace() {
  const bool free = ConnectedPowerup && ConnectedPowerup->FreeUsageAmount > 0;
  if (Free) Free->SetActive(free);
  if (WithAd) WithAd->SetActive(!free);
}

void PowerupButton::Run() {
  if (!canInteract) return;
  ShowRewarded();
}

void PowerupButton::ShowRewarded() {
  canInteract = false;
  pending_ = true;
  PowerupManager::PowerupClass* entry = ConnectedPowerup;
  if (entry && entry->FreeUsageAmount > 0) {
    RewardedCallback(true);
    return;
  }
  const PowerupManager* manager = PowerupManager::instance.get();
  const ::Powerup* effect = manager && entry ? manager->TemplateOf(*entry) : nullptr;
  KestavAdsService* ads = KestavAdsService::instance.get();
  if (!ads || !effect) {
    RewardedCallback(false);  // no ads service: no video, as when none is available
    return;
  }
  ads->ShowRewarded(effect->PowerUpName, platform::Ref<platform::Component>(*this),
                    "RewardedCallback");
}

void PowerupButton::RewardedCallback(bool status) {
  // One answer a request: the ads service hands a receiver every later outcome too.
  if (!pending_) return;
  pending_ = false;
  platform::Ref<PowerupButton> self(this);
  // A copy: a listener may close the popup that holds this button.
  const auto listeners = RewardedReturn;
  for (const auto& listener : listeners)
    if (listener) listener(status);
  if (!self) return;
  PowerupManager::PowerupClass* entry = ConnectedPowerup;
  PowerupManager* manager = PowerupManager::instance.get();
  if (!status || !entry || !manager) {
    platform::LogInfo("Rewarded failled");
    canInteract = true;
    return;
  }
  // Once per offer: a video that stored a free use lowered them, the free take after it does not.
  if (!countsLowered_) {
    if (entry->offeredAmount > 0) --entry->offeredAmount;
    if (entry->popupOffered > 0) --entry->popupOffered;
    countsLowered_ = true;
  }
  platform::LogInfo("Rewarded succed");
  if (entry->AddStackOnRewarded && entry->FreeUsageAmount == 0) {
    canInteract = true;
    ++entry->FreeUsageAmount;
    manager->SavePowerupUsage();
    ShowFace();
    return;
  }
  if (entry->FreeUsageAmount > 0) --entry->FreeUsageAmount;
  manager->StartEffect(*entry);
  manager->SavePowerupUsage();
  manager->PowerupUsed(*entry);
  if (self) world().Destroy(gameObject());
}

// ---- PowerupPopup ----------------------------------------------------------------------------

void PowerupPopup::OnEnable() {
  if (PowerupButton && !listening_) {
    platform::Ref<PowerupPopup> self(this);
    PowerupButton->RewardedReturn.push_back([self](bool ok) {
      if (self) self->RewardedReturn(ok);
    });
    listening_ = true;
  }
  PopupTimer = remote::Read(remote::kPopupTimer);
}

void PowerupPopup::Update() {
  if (Button && PowerupButton) Button->interactable = PowerupButton->canInteract;
  if (PopupTimer > timer && !StopTimer) {
    timer += world().time().deltaTime;
    const float left = std::max(PopupTimer - timer, 0.0f);
    if (Fill) Fill->fillAmount = PopupTimer > 0.0f ? left / PopupTimer : 0.0f;
    if (TimerText) TimerText->text = std::to_string(static_cast<int>(left)) + "s";
  } else if (PopupTimer <= timer && !Expired) {
    Expired = true;
    ClosePopup();
  }
}

void PowerupPopup::Click() {
  StopTimer = true;
  if (PowerupButton && PowerupButton->canInteract) PowerupButton->ShowRewarded();
}

void PowerupPopup::RewardedReturn(bool ok) {
  if (ok) {
    ClosePopup();
  } else {
    StopTimer = false;
  }
}

void PowerupPopup::ClosePopup() {
  if (closing_) return;
  closing_ = true;
  if (PowerupButton) PowerupButton->canInteract = false;
  platform::Ref<platform::GameObject> object(gameObject());
  platform::DoScale(transform(), glm::vec3(0.0f), kCloseSeconds).OnComplete([object] {
    if (PowerupManager* manager = PowerupManager::instance.get()) manager->CurrentPopup.Reset();
    if (object) object->world().Destroy(*object);
  });
}

// ---- ActivePowerupIdenticator ----------------------------------------------------------------

void ActivePowerupIdenticator::OnEnable() {
  const ::Powerup* effect = connectedPowerup.get();
  if (!effect || !visualPoint || visualMade_) return;
  MakeVisual(world(), *visualPoint, effect->Visual, platform::kWhite);
  visualMade_ = true;
}

void ActivePowerupIdenticator::Update() {
  const ::Powerup* effect = connectedPowerup.get();
  // The badge goes with its effect: an ended one (or one whose time ran out) shows nothing.
  if (!effect || effect->finished() || effect->Timer <= 0.0f) {
    world().Destroy(gameObject());
    return;
  }
  if (Time) Time->text = std::to_string(static_cast<int>(effect->Timer));
}
