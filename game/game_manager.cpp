// GameManager: instance claim, the save record "Save_V2", the upgrades and what they change,
// the start of a level and the whole-picture view.
#include "game/game_manager.h"

#include <cmath>
#include <exception>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "game/money.h"
#include "level/pixel_art.h"
#include "level/pixel_art_image.h"
#include "level/tutorial.h"
#include "map/camera_fit.h"
#include "map/map_manager.h"
#include "map/ui_manager.h"
#include "platform/core/log.h"
#include "platform/core/templates.h"
#include "platform/core/world.h"
#include "platform/storage/json.h"
#include "platform/storage/snapshot_writer.h"
#include "platform/storage/storage.h"
#include "platform/storage/stored_record.h"
#include "player/backpack.h"
#include "player/player_controller.h"
#include "services/analytics.h"
#include "services/kestav_ads_service.h"
#include "services/rate_screen.h"
#include "services/remote_settings.h"
#include "stations/trigger_stations.h"

platform::Ref<GameManager> GameManager::instance;

namespace {

constexpr const char* kSpeed = "Speed";
constexpr const char* kStackSize = "Stack Size";
constexpr const char* kZoomOut = "Zoom Out";

// Whether a float converts to int without overflow (the conversion truncates toward zero).
bool FitsInt(float value) {
  return std::isfinite(value) && value > -2147483648.0f && value < 2147483648.0f;
}

void SetActiveIfAny(const platform::Ref<platform::GameObject>& object, bool value) {
  if (object) object->SetActive(value);
}

// What LoadSave reads back of "Save_V2": only these fields, so a field that is written but never
// read (an upgrade's prices, its icon) cannot make the record unreadable. A counter that could
// not be read keeps this mark and leaves the configured value alone.
constexpr int kGmUnreadCounter = std::numeric_limits<int>::min();
struct GmSavedUpgradeState {
  std::string UpgradeName;
  int UpgradeLevel = kGmUnreadCounter;
  int TempRewardedCounter = kGmUnreadCounter;
  int RewardedWatched = kGmUnreadCounter;
  TESSERA_JSON_RECORD(GmSavedUpgradeState, UpgradeName, UpgradeLevel, TempRewardedCounter,
                      RewardedWatched)
};
struct GmSavedState {
  std::vector<GmSavedUpgradeState> Upgrades;
  int Money = 0;
  TESSERA_JSON_RECORD(GmSavedState, Upgrades, Money)
};

// A raw remote text for the log: a huge one is cut, so one setting cannot flood it.
std::string GmLoggedText(const std::string& text) {
  constexpr std::size_t kLogged = 1024;
  if (text.size() <= kLogged) return text;
  return text.substr(0, kLogged) + "... (" + std::to_string(text.size()) + " bytes)";
}

}  // namespace

// ---- Prices and level values ---------------------------------------------------------------

int GameManager::Upgrade::Cost() const {
  if (UpgradeLevel >= 0 && Prices.size() > static_cast<size_t>(UpgradeLevel))
    return Prices[static_cast<size_t>(UpgradeLevel)];
  if (!Prices.empty()) return Prices.back();
  // Each level adds half the start cost, truncated: 15 steps by 7. Saturated: a price never
  // wraps to a negative one.
  const long long step = static_cast<long long>(StartCost) * 50 / 100;
  return money::Clamp(static_cast<long long>(StartCost) +
                      static_cast<long long>(UpgradeLevel) * step);
}

float GameManager::Upgrade::LevelValue() const {
  if (Values.empty())
    return ExtensionMethods::Remap(static_cast<float>(UpgradeLevel), 0.0f,
                                   static_cast<float>(MaxLevel), static_cast<float>(DefaultValue),
                                   static_cast<float>(MaxValue));
  if (UpgradeLevel >= 0 && static_cast<size_t>(UpgradeLevel) < Values.size())
    return Values[static_cast<size_t>(UpgradeLevel)];
  return Values.back();
}

void GameManager::Upgrade::InvokeOnUpgrade() const {
  // A copy: an action may add further actions to this upgrade.
  auto actions = OnUpgrade;
  for (auto& action : actions)
    if (action) action();
}

// ---- Lifecycle -------------------------------------------------------------------------------

void GameManager::Awake() {
  if (platform::HeldByAnotherLive(*this, instance)) {
    world().Destroy(*this);
    return;
  }
  instance = this;
  world().time().targetFrameRate = 60;

  // The actions go through a Ref: the upgrade records may be copied into a save record that
  // outlives this object.
  platform::Ref<GameManager> self(this);
  if (Upgrade* speed = FindUpgrade(kSpeed))
    speed->OnUpgrade.push_back([self] {
      if (self) self->OnSpeedUpgrade();
    });
  if (Upgrade* stack = FindUpgrade(kStackSize))
    stack->OnUpgrade.push_back([self] {
      if (self) self->OnStackUpgrade();
    });
  if (Upgrade* zoom = FindUpgrade(kZoomOut))
    zoom->OnUpgrade.push_back([self] {
      if (self) self->IsZoomUnlocked();
    });
}

void GameManager::Update() {
  if (instance != this || loaded_) return;
  loaded_ = true;
  LoadSave();
}

void GameManager::OnDestroy() {
  FlushSaves();
  if (instance == this) instance.Reset();
}

// ---- Save record -----------------------------------------------------------------------------

void GameManager::LoadSave() {
  platform::KeyValueStore& store = platform::Store();
  MapManager* map = MapManager::instance.get();
  GmSavedState save;
  // Money that cannot be read stays as it is (with the coins still owed).
  save.Money = map ? map->StoredMoney() : 0;
  // Whatever it holds, the text is read as far as it can be; if not read whole it is noted,
  // and the next save keeps it under a backup key before replacing it.
  const platform::RecordRead read =
      platform::ReadRecord(store, kSaveKey, save, "Save_V2 could not be read whole");
  if (read == platform::RecordRead::kMissing) {
    SaveGame();  // first run: the record exists from now on
  } else if (read != platform::RecordRead::kUnreadable) {
    if (map) map->SetStoredMoney(save.Money);
    for (const GmSavedUpgradeState& saved : save.Upgrades) {
      if (Upgrade* configured = FindUpgrade(saved.UpgradeName)) {
        if (saved.UpgradeLevel != kGmUnreadCounter) configured->UpgradeLevel = saved.UpgradeLevel;
        if (saved.TempRewardedCounter != kGmUnreadCounter)
          configured->TempRewardedCounter = saved.TempRewardedCounter;
        if (saved.RewardedWatched != kGmUnreadCounter)
          configured->RewardedWatched = std::max(saved.RewardedWatched, 0);
      }
    }
  }

  for (Upgrade& upgrade : upgrades) {
    const std::string text = remote::ReadUpgradeOverride(upgrade.UpgradeName);
    platform::LogInfo(upgrade.UpgradeName + ": " + GmLoggedText(text));
    if (text.empty()) continue;
    try {
      const Upgrade tuning = platform::FromJson<Upgrade>(text);
      // All six, named in the text or not: an absent one takes a fresh record's value.
      upgrade.MaxLevel = tuning.MaxLevel;
      upgrade.MaxValue = tuning.MaxValue;
      upgrade.DefaultValue = tuning.DefaultValue;
      upgrade.RewardedCount = tuning.RewardedCount;
      upgrade.Prices = tuning.Prices;
      upgrade.Values = tuning.Values;
    } catch (const std::exception& error) {
      // The upgrade keeps its values; the raw text is logged above.
      platform::LogError("Remote upgrade \"" + upgrade.UpgradeName +
                         "\" is not used: " + error.what());
    }
  }

  // Videos already watched toward an upgrade count against what the configuration (or the
  // remote text) asks, so a restart never asks for them again.
  for (Upgrade& upgrade : upgrades) {
    const long long left = static_cast<long long>(upgrade.RewardedCount) -
                           static_cast<long long>(upgrade.RewardedWatched);
    upgrade.RewardedCount = static_cast<int>(std::max(left, 0LL));
  }

  OnSpeedUpgrade();
  OnStackUpgrade();
  IsZoomUnlocked();
}

// What one save writes, copied from the game on the frame thread: the encoding and the write
// read only this.
struct GameManager::SaveSnapshot {
  bool hasProgress = false;
  std::string progressKey;
  ::PixelArt::ArtSave progress;
  bool hasSave = false;
  Save save;
};

GameManager::GameManager() = default;
GameManager::~GameManager() = default;

void GameManager::CopySave(::PixelArt* level, SaveSnapshot& snapshot) {
  snapshot.hasProgress = level && level->CopyProgress(snapshot.progressKey, snapshot.progress);
  MapManager* map = MapManager::instance.get();
  snapshot.hasSave = map != nullptr;
  if (!map) {
    // Money and the completed list live on the map: without it a save would erase them.
    platform::LogError("SaveGame: no map, Save_V2 left as it is");
    return;
  }
  Save& save = snapshot.save;
  save.Levels = map->CompletedPixelArtIds;
  platform::CopyRecord(upgrades, save.Upgrades);  // the stored fields, not the actions
  // With the coins still owed for painted cells: the cells are stored in this same write.
  save.Money = map->StoredMoney();
}

bool GameManager::WriteSave(const SaveSnapshot& snapshot) {
  std::vector<std::pair<std::string, std::string>> entries;
  if (snapshot.hasProgress)
    entries.emplace_back(snapshot.progressKey, platform::ToJson(snapshot.progress));
  if (snapshot.hasSave) entries.emplace_back(kSaveKey, platform::ToJson(snapshot.save));
  if (entries.empty()) return false;
  // An unread stored text is kept under a backup key before this write replaces it.
  return platform::WriteRecordTexts(platform::Store(), entries);
}

bool GameManager::SaveGame(::PixelArt* level) {
  FlushSaves();  // a queued save is older than this one
  ::PixelArt* played =
      level ? level : (CurrentLevel ? CurrentLevel->CurrentPixelart.get() : nullptr);
  SaveSnapshot snapshot;
  CopySave(played, snapshot);
  return WriteSave(snapshot);
}

void GameManager::PrepareSave(::PixelArt& level) {
  if (savePreparedFor_ == &level && saveWriter_) return;
  if (!saveWriter_) {
    saveWriter_ =
        std::make_unique<platform::SnapshotWriter<SaveSnapshot>>([](SaveSnapshot& snapshot) {
          // Nothing to write (no map, progress not read yet) is not a failed write.
          return (!snapshot.hasProgress && !snapshot.hasSave) || WriteSave(snapshot);
        });
  }
  savePreparedFor_ = &level;
  // Short ids fit without growing; the painted list gets room for every cell of the picture.
  const size_t cells = level.tiles().size();
  saveWriter_->Prepare([&](SaveSnapshot& snapshot) {
    snapshot.progressKey.reserve(64);
    snapshot.progress.ArtId.reserve(64);
    snapshot.progress.CompletedTiles.reserve(cells);
    if (MapManager* map = MapManager::instance.get())
      snapshot.save.Levels = map->CompletedPixelArtIds;
    platform::CopyRecord(upgrades, snapshot.save.Upgrades);
  });
}

void GameManager::QueueSave(::PixelArt& level) {
  PrepareSave(level);
  saveWriter_->Submit([&](SaveSnapshot& snapshot) { CopySave(&level, snapshot); });
}

void GameManager::QueueSave() {
  ::PixelArt* level = CurrentLevel ? CurrentLevel->CurrentPixelart.get() : nullptr;
  if (level && level->IsBuilt())
    QueueSave(*level);
  else
    SaveGame();
}

bool GameManager::FlushSaves() {
  return !saveWriter_ || saveWriter_->Flush();
}

int GameManager::FailedQueuedSaves() const {
  return saveWriter_ ? saveWriter_->Failures() : 0;
}

bool GameManager::SaveNow() {
  GameManager* manager = instance.get();
  return manager && manager->SaveGame();
}

GameManager* GameManager::Shown() {
  GameManager* manager = instance.get();
  if (!manager || (manager->GameScene && !manager->GameScene->activeInHierarchy())) return nullptr;
  return manager;
}

// ---- Level start and the whole-picture view --------------------------------------------------

void GameManager::InitializeLevel(Level& level) {
  KestavAdsService* ads = KestavAdsService::instance.get();
  if (ads && ads->ResetTimerOnLevelStart) ads->IntersitialCounter = 0.0f;
  CurrentLevel = &level;

  platform::GameObject* root = world().templates().Instantiate(PixelArtReferance);
  if (!root) {
    platform::LogError("InitializeLevel: no painting level template \"" + PixelArtReferance + "\"");
    return;
  }
  ::PixelArt* art = root->GetComponentInChildren<::PixelArt>(true);
  if (!art) {
    platform::LogError("InitializeLevel: template \"" + PixelArtReferance + "\" has no PixelArt");
    world().Destroy(*root);
    return;
  }
  art->PixelImage = level.PixelArt;
  root->SetActive(true);  // construction runs now
  level.CurrentPixelart = art;

  MapManager* map = MapManager::instance.get();
  if (map && level.PixelArt && level.PixelArt == map->StartLevel && Tutorial)
    Tutorial->StartTutorial();
}

void GameManager::SwitchToBigview(float speed) {
  UIManager* ui = UIManager::instance.get();
  ::PixelArt* art = CurrentLevel ? CurrentLevel->CurrentPixelart.get() : nullptr;
  CameraFit* camera = art ? art->OrthoCamera.get() : nullptr;

  if (InBigView) {
    if (ui) {
      SetActiveIfAny(ui->Return, false);
      SetActiveIfAny(ui->Bigview, true);
    }
    if (camera) camera->SwitchCamera(false, speed);
    InBigView = false;
    ReleaseMovement();
    return;
  }

  std::string artId;
  if (CurrentLevel)
    artId =
        CurrentLevel->PixelArt ? CurrentLevel->PixelArt->ArtId : CurrentLevel->PixelArtSerilizedId;
  analytics::ZoomOut(artId);
  KestavAdsService* ads = KestavAdsService::instance.get();
  if (ads && ads->CallIntersitialInZoomOut) ads->CallIntersitial();
  if (ui) {
    SetActiveIfAny(ui->Return, true);
    SetActiveIfAny(ui->Bigview, false);
  }
  if (camera) {
    const glm::vec3 c = camera->DefBound.center;
    const glm::vec3 e = camera->DefBound.extents;
    // Shifted toward -z by three quarters of the picture's half depth (an absolute z).
    camera->targetBounds.center = glm::vec3(c.x, c.y, e.z * 25.0f / 100.0f - e.z);
    camera->HeightMarginPercentage = 40.0f;
    camera->SwitchCamera(true, 1.0f);
  }
  InBigView = true;
  CanMove = false;
}

bool GameManager::MovementHeld() const {
  if (InBigView) return true;
  if (GameScene && !GameScene->activeInHierarchy()) return true;
  if (const ::PixelArt* art = CurrentLevel ? CurrentLevel->CurrentPixelart.get() : nullptr;
      art && art->IsBuilt() && art->AllColorsComplete())
    return true;
  if (const RateScreen* rate = RateScreen::instance.get(); rate && rate->WaitReview && !rate->voted)
    return true;
  if (const KestavAdsService* ads = KestavAdsService::instance.get(); ads && ads->AdShowing())
    return true;
  for (const UIMenu* menu : world().FindObjectsOfType<UIMenu>())
    if (menu->IsOpen()) return true;
  return false;
}

void GameManager::ReleaseMovement() {
  // Refused while held; the holder that lets go last (an ad closing) asks again.
  releasePending_ = MovementHeld();
  if (!releasePending_) CanMove = true;
}

void GameManager::RetryMovementRelease() {
  if (releasePending_) ReleaseMovement();
}

// ---- Upgrades --------------------------------------------------------------------------------

GameManager::Upgrade* GameManager::FindUpgrade(const std::string& name) {
  for (Upgrade& upgrade : upgrades)
    if (upgrade.UpgradeName == name) return &upgrade;
  return nullptr;
}

float GameManager::GetDefaultSpeed() {
  Upgrade* speed = FindUpgrade(kSpeed);
  return speed ? speed->LevelValue() : 0.0f;
}

float GameManager::GetDefaultStackSize() {
  Upgrade* stack = FindUpgrade(kStackSize);
  return stack ? stack->LevelValue() : 0.0f;
}

bool GameManager::IsZoomUnlocked() {
  Upgrade* zoom = FindUpgrade(kZoomOut);
  if (!zoom) return false;
  int max = zoom->MaxLevel;
  if (!zoom->Values.empty()) {
    const float last = zoom->Values.back();
    max = FitsInt(last) ? static_cast<int>(last) : 0;
    platform::LogInfo("zOOM OUT MAX " + std::to_string(max));
    zoom->MaxLevel = max;
  }
  const bool unlocked = zoom->UpgradeLevel >= max;
  if (UIManager::instance) SetActiveIfAny(UIManager::instance->Bigview, unlocked);
  return unlocked;
}

void GameManager::OnSpeedUpgrade() {
  const float value = GetDefaultSpeed();
  if (!std::isfinite(value)) {
    // MaxLevel 0 with no Values divides by zero; keep the running speed the player has.
    platform::LogError("Speed upgrade has no usable value: " + std::to_string(value));
    return;
  }
  if (PlayerController) PlayerController->speed = value;
}

void GameManager::OnStackUpgrade() {
  const float value = GetDefaultStackSize();
  if (!FitsInt(std::floor(value))) {
    // MaxLevel 0 with no Values divides by zero; keep the capacity the backpack has.
    platform::LogError("Stack Size upgrade has no usable value: " + std::to_string(value));
    return;
  }
  if (PlayerController && PlayerController->Backpack)
    PlayerController->Backpack->BackpackCapacity = static_cast<int>(std::floor(value));
}

void GameManager::OnZoomUpgrade() {
  IsZoomUnlocked();
}
