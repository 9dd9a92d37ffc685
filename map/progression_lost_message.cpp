// ProgressionLostMessage: offering and granting the compensation.
#include "map/progression_lost_message.h"

#include <string>

#include "game/game_manager.h"
#include "game/money.h"
#include "map/map_manager.h"
#include "map/persistent_ui_manager.h"
#include "platform/core/log.h"
#include "platform/core/templates.h"
#include "platform/core/world.h"
#include "platform/motion/tween.h"
#include "platform/storage/json.h"
#include "platform/storage/storage.h"
#include "platform/storage/stored_record.h"
#include "platform/ui/ui_rect.h"

namespace {

constexpr float kPlmCoinSize = 64.0f;
constexpr float kPlmFlightSeconds = 0.6f;
constexpr float kPlmCoinGapSeconds = 0.07f;

}  // namespace

bool ProgressionLostMessage::ShowCompensation() {
  if (platform::ReadStoredInt(platform::Store(), CompensationId, 0) == 1) {
    grabbed = true;
    return true;
  }
  if (grabbed) return true;
  MapManager* map = MapManager::instance.get();
  platform::GameObject* copy =
      map ? world().templates().Instantiate(kTemplateName, &map->transform()) : nullptr;
  if (!copy) {
    // Not on screen: the old save is kept, so a later start offers the compensation again.
    platform::LogError("The compensation message could not be shown");
    return true;
  }
  if (auto* shown = copy->GetComponentInChildren<ProgressionLostMessage>(true))
    shown->CompensationId = CompensationId;
  return false;
}

void ProgressionLostMessage::GrabCompensention() {
  if (grabbed) return;
  grabbed = true;
  platform::KeyValueStore& store = platform::Store();
  MapManager* map = MapManager::instance.get();
  // Taken already (by another copy, or in an earlier run): nothing more to give.
  const bool taken = platform::ReadStoredInt(store, CompensationId, 0) == 1;
  if (!taken && map) {
    // The coins are stored before the grant is marked taken: a run cut short in between loses
    // nothing (the message is not offered again either way).
    map->TotalCurrency = money::Add(map->TotalCurrency, kCompensation);
    map->Save();
    StoreMoneyInSaveRecord();
    FlyCoins();
  }
  if (!taken && !map) platform::LogError("The compensation has no map to go to");
  if (map || taken) platform::WriteStoredInt(store, CompensationId, 1);
  world().Destroy(gameObject());
}

void ProgressionLostMessage::LateUpdate() {
  if (transform().position() != glm::vec3(0.0f)) transform().SetPosition(glm::vec3(0.0f));
}

void ProgressionLostMessage::StoreMoneyInSaveRecord() {
  // A level's manager that has loaded the record saves it whole; before it has, its upgrades
  // are still the configured ones and must not be written over the stored ones.
  GameManager* gm = GameManager::instance.get();
  if (gm && gm->SaveLoaded()) {
    if (GameManager::SaveNow()) return;
  }
  MapManager* map = MapManager::instance.get();
  if (!map) return;
  platform::KeyValueStore& store = platform::Store();
  const std::string key = GameManager::kSaveKey;
  if (store.HasKey(key)) {
    // Only the money changes: every other field stays as it is stored.
    try {
      platform::Json record = platform::ParseJson(store.GetString(key));
      if (record.is_object()) {
        record["Money"] = map->StoredMoney();
        platform::WriteRecordText(store, key, record.dump());
        return;
      }
    } catch (const platform::JsonError&) {
    }
  }
  // No record, or one that cannot be read: a fresh one with what the map holds (an unread one is
  // noted first, so the write keeps it under a backup key).
  GameManager::Save save;
  platform::ReadRecord(store, key, save, "Save_V2 could not be read whole");
  save.Levels = map->CompletedPixelArtIds;
  save.Money = map->StoredMoney();
  platform::WriteRecord(store, key, save);
}

void ProgressionLostMessage::FlyCoins() const {
  PersistentUIManager* persistent = PersistentUIManager::instance.get();
  if (!persistent || !persistent->CurrencyCoin || !CollectButton) return;
  platform::World& w = world();
  platform::Transform& layer = persistent->gameObject().transform();
  const glm::vec3 from = CollectButton->transform().position();
  const glm::vec3 to = persistent->CurrencyCoin->transform().position();
  platform::Ref<platform::UIImage> counterCoin = persistent->CurrencyCoin;
  for (int i = 0; i < kFlyingCoins; ++i) {
    platform::GameObject& coin = w.CreateObject("CompensationCoin", &layer);
    auto& rect = coin.AddComponent<platform::RectTransform>();
    rect.SetSizeDelta(glm::vec2(kPlmCoinSize));
    auto& image = coin.AddComponent<platform::UIImage>();
    image.sprite = "Coin";
    image.raycastTarget = false;
    // Fanned out a little around the button, then off to the counter one after another.
    const float spread = (static_cast<float>(i) - 0.5f * (kFlyingCoins - 1)) * 18.0f;
    coin.transform().SetPosition(from + glm::vec3(spread, 0.0f, 0.0f));
    platform::Ref<platform::GameObject> flying(coin);
    const bool last = i == kFlyingCoins - 1;
    platform::DoMove(coin.transform(), to, kPlmFlightSeconds)
        .SetDelay(kPlmCoinGapSeconds * static_cast<float>(i))
        .SetEase(platform::Ease::InQuad)
        .SetUnscaled()
        .OnComplete([flying, counterCoin, last] {
          if (last && counterCoin)
            platform::DoPunchScale(counterCoin->transform(), glm::vec3(0.25f), 0.2f)
                .SetDecorative();
          if (flying) flying->world().Destroy(*flying);
        });
  }
}
