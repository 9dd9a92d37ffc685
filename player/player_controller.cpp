// PlayerController: the character claims its instance; a later one removes itself.
#include "player/player_controller.h"

#include "platform/world.h"

platform::Ref<PlayerController> PlayerController::instance;

namespace {

// A level scene that replaces another is built before the old player is destroyed at the end
// of that frame; an instance whose destruction is queued no longer counts.
bool HeldByAnotherLivePlayer(const PlayerController& self) {
  PlayerController* held = PlayerController::instance.get();
  if (!held || held == &self) return false;
  for (PlayerController* live : self.world().FindObjectsOfType<PlayerController>(true))
    if (live == held) return true;
  return false;
}

}  // namespace

void PlayerController::Awake() {
  if (HeldByAnotherLivePlayer(*this)) {
    world().Destroy(*this);  // the component only, and nothing more
    return;
  }
  instance = this;
}

void PlayerController::OnDestroy() {
  if (instance == this) instance.Reset();
}
