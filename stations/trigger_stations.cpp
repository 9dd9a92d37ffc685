// Trigger stations: the visit, the countdown, the menu station and its menu, the action station.
#include "stations/trigger_stations.h"

#include <algorithm>

#include "game/game_manager.h"
#include "platform/core/world.h"
#include "platform/motion/tween.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/collider.h"
#include "player/player_controller.h"

namespace {

// The character's capsule is moving (its velocity is exactly zero while it stands still).
bool PlayerMoving() {
  const PlayerController* player = PlayerController::Current();
  // A missing player or capsule counts as standing still.
  const platform::CharacterController* capsule =
      player ? player->CharacterController.get() : nullptr;
  return capsule && glm::length(capsule->velocity()) != 0.0f;
}

}  // namespace

// ---- TriggerStation --------------------------------------------------------------------------

void TriggerStation::OnTriggerEnter(platform::Collider& other) {
  // The scaling is relative, so entries and exits must stay paired; growing twice and shrinking
  // once would leave the interface too large.
  if (!other.CompareTag("Player") || infield_) return;
  if (UI)
    platform::DoBlendableScaleBy(UI->transform(), glm::vec3(kGrowth), kGrowSeconds).SetDecorative();
  infield_ = true;
}

void TriggerStation::OnTriggerExit(platform::Collider& other) {
  if (!other.CompareTag("Player") || !infield_) return;
  if (UI)
    platform::DoBlendableScaleBy(UI->transform(), glm::vec3(-kGrowth), kGrowSeconds)
        .SetDecorative();
  // Re-arms the station for the next visit; counter_ is zeroed by the next Update that finds the
  // player outside.
  opened_ = false;
  infield_ = false;
}

void TriggerStation::ShowCountdown() {
  if (!CountdownFiller) return;
  // The last step can overshoot, such as 0.99 + 0.02 against 1.0, hence the clamp. A countdown of
  // 0 shows as full.
  const float progress = CountdownToOpen > 0.0f ? counter_ / CountdownToOpen : 1.0f;
  CountdownFiller->fillAmount = std::clamp(progress, 0.0f, 1.0f);
}

// ---- UIMenu ----------------------------------------------------------------------------------

void UIMenu::Show(::OpenUIPlace& place) {
  // Close goes back through this station, because hiding the root alone would leave the character
  // frozen.
  OpenUIPlace = platform::Ref<::OpenUIPlace>(place);
  if (UI) UI->SetActive(true);
}

void UIMenu::Close() {
  if (::OpenUIPlace* place = OpenUIPlace.get()) place->CloseUI();
}

bool UIMenu::IsOpen() const {
  return UI && UI->activeInHierarchy();
}

// ---- OpenUIPlace -----------------------------------------------------------------------------

void OpenUIPlace::Update() {
  if (New) {
    const bool news = TargetUI && TargetUI->HasNewChanges;
    if (New->activeSelf() != news) New->SetActive(news);
  }
  if (infield_) {
    // Filling and opening are separate branches, so opening falls one frame after the limit is
    // reached: with 1 second and frames of 0.25, four frames fill and the fifth opens.
    if (counter_ < CountdownToOpen) {
      counter_ += world().time().deltaTime;
    } else if (!opened_) {
      OpenUI();
    }
  } else {
    counter_ = 0.0f;
  }
  ShowCountdown();
}

void OpenUIPlace::OpenUI() {
  // Set even without a menu, otherwise Update would call this again every frame of the visit.
  opened_ = true;
  if (GameManager* gm = GameManager::instance.get()) gm->CanMove = false;
  if (UIMenu* menu = TargetUI.get()) menu->Show(*this);
}

void OpenUIPlace::CloseUI() {
  if (UIMenu* menu = TargetUI.get(); menu && menu->UI) menu->UI->SetActive(false);
  // Runs even when the menu is gone, since OpenUI stops movement whether or not there is one.
  if (GameManager* gm = GameManager::instance.get()) gm->ReleaseMovement();
}

// ---- WaitToAction ----------------------------------------------------------------------------

void WaitToAction::Update() {
  // Moving restarts the count but leaves opened_ alone, so a station that has acted can refill its
  // image without acting again.
  if (!infield_ || (StopToFill && PlayerMoving())) {
    counter_ = 0.0f;
  } else if (counter_ < CountdownToOpen) {
    counter_ += world().time().deltaTime;
  } else if (!opened_) {
    Action();
  }
  ShowCountdown();
}

void WaitToAction::Action() {
  // Update tests this flag, so a direct call during a visit also uses up that visit's automatic
  // run.
  opened_ = true;
  for (const Call& call : m_MyEvent) platform::CallMethod(call.target, call.method);
}
