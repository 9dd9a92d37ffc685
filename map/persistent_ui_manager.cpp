// PersistentUIManager: keeps the first instance for the run and the money counter current.
#include "map/persistent_ui_manager.h"

#include <string>

#include "map/map_manager.h"
#include "platform/core/world.h"
#include "platform/motion/tween.h"

// Update derives the counter's text from the map's money, while FadeCurtain hands its work to a
// tween that runs on after the call returns. Awake claims `instance` and OnDestroy gives it up
// only if this object holds it, so a duplicate destroying itself leaves the first one's claim in
// place.
platform::Ref<PersistentUIManager> PersistentUIManager::instance;

void PersistentUIManager::Awake() {
  if (platform::HeldByAnotherLive(*this, instance)) {
    world().Destroy(gameObject());
    return;
  }
  instance = this;
  world().DontDestroyOnLoad(gameObject());
}

void PersistentUIManager::Update() {
  MapManager* map = MapManager::instance.get();
  if (!map || !CurrencyText) return;
  // Compared first: the drawing lays a text out again only when it changes.
  std::string text = std::to_string(map->TotalCurrency);
  if (CurrencyText->text != text) CurrencyText->text = std::move(text);
}

void PersistentUIManager::FadeCurtain(float seconds) {
  platform::UIImage* curtain = Curtain.get();
  if (!curtain) return;
  platform::GameObject& veil = curtain->gameObject();
  // A fade still running would keep writing alpha and, on completing, hide the curtain in the
  // middle of the new fade.
  world().Get<platform::TweenManager>().Kill(veil);
  curtain->color.a = 1.0f;
  veil.SetActive(true);
  // The callbacks run in later frames, so they test this reference before touching the image.
  const platform::Ref<platform::UIImage> ref(curtain);
  platform::DoFloatFromTo(
      veil, 1.0f, 0.0f,
      [ref](float alpha) {
        if (ref) ref->color.a = alpha;
      },
      seconds)
      .SetUnscaled()
      .OnComplete([ref] {
        if (ref) ref->gameObject().SetActive(false);
      });
}

void PersistentUIManager::OnDestroy() {
  if (instance == this) instance.Reset();
}
