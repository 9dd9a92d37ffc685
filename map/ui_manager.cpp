// UIManager: the level interface claims its instance; a second live one removes itself.
#include "map/ui_manager.h"

#include "game/game_manager.h"
#include "map/map_manager.h"
#include "map/persistent_ui_manager.h"
#include "map/pixel_art_block.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/motion/tween.h"

platform::Ref<UIManager> UIManager::instance;

void UIManager::TakePersistentCoin() {
  if (CurrenctCoin) return;
  if (PersistentUIManager* persistent = PersistentUIManager::instance.get())
    CurrenctCoin = persistent->CurrencyCoin;
}

void UIManager::Awake() {
  if (platform::HeldByAnotherLive(*this, instance)) {
    world().Destroy(*this);  // the component only: its object stays as the scene made it
    return;
  }
  instance = this;
  TakePersistentCoin();
}

void UIManager::Start() {
  TakePersistentCoin();  // the level may come up before the persistent interface
  MapManager* map = MapManager::instance.get();
  if (map && map->CompletedLevelCount() > 0 && ReturnMapButton) ReturnMapButton->SetActive(true);
}

void UIManager::ReturnToMap() {
  // The level stays loaded behind the map, but the next level started there replaces it: what
  // was painted since the last save is kept now.
  GameManager::SaveNow();
  MapManager* map = MapManager::instance.get();
  if (!map || !map->CurrentlyPlayedPixelArt) {
    platform::LogInfo("Return to map: no map to return to");
    return;
  }
  map->SwitchToMap({map->CurrentlyPlayedPixelArt});
}

void UIManager::OnDestroy() {
  if (instance == this) instance.Reset();
}

void UIManager::CurrencyAnim() {
  if (!CurrenctCoin) return;
  platform::DoBlendableScaleBy(CurrenctCoin->transform(), glm::vec3(1.0f / 6.0f), 0.05f)
      .SetLoops(2, platform::LoopType::Yoyo)
      .SetDecorative();
}
