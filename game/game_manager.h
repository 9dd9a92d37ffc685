// GameManager: the level scene's central object. Scene anchors and templates of the level, the
// shared flags of a level, the configured upgrades, the save record "Save_V2", level start and
// the whole-picture view.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/render/render.h"
#include "platform/storage/json_record.h"

class PixelArt;
class PixelArtImage;
namespace platform {
template <class Snapshot>
class SnapshotWriter;
}
class PlayerController;
class Tutorial;

class GameManager : public platform::Behaviour {
 public:
  /// One playable picture; also part of the map's block description.
  struct Level {
    std::string PixelArtSerilizedId;
    bool completed = false;
    PixelArtImage* PixelArt = nullptr;     ///< run time only: looked up by id
    /// Run time only: the level built for it (it goes with its level scene).
    platform::Ref<::PixelArt> CurrentPixelart;
    int TotalEarningInLevel = 0;
    TESSERA_JSON_RECORD(Level, PixelArtSerilizedId, completed, PixelArt, CurrentPixelart,
                        TotalEarningInLevel)
  };

  /// One upgrade ("Speed", "Stack Size", "Zoom Out").
  struct Upgrade {
    std::string Icon;  ///< sprite name; written, never read back
    std::string UpgradeName;
    int UpgradeLevel = 0;
    int MaxLevel = 0;
    int DefaultValue = 0;
    int MaxValue = 0;
    int StartCost = 0;
    int RewardedCount = 0;
    std::vector<int> Prices;
    std::vector<float> Values;
    int TempRewardedCounter = 0;
    /// Rewarded videos watched to the end toward this upgrade's video levels, for good: what
    /// RewardedCount still asks is the configured count less these (stored and read back).
    int RewardedWatched = 0;
    /// Invoked after every level gained; not stored.
    std::vector<std::function<void()>> OnUpgrade;

    /// Price of the next level.
    int Cost() const;
    /// Value at the current level (speed, stack size, ...).
    float LevelValue() const;
    void InvokeOnUpgrade() const;
    TESSERA_JSON_RECORD(Upgrade, Icon, UpgradeName, UpgradeLevel, MaxLevel, DefaultValue, MaxValue,
                        StartCost, RewardedCount, Prices, Values, TempRewardedCounter,
                        RewardedWatched)
  };

  /// The save record stored under "Save_V2".
  struct Save {
    std::vector<std::string> Levels;
    std::vector<Upgrade> Upgrades;
    int Money = 0;
    TESSERA_JSON_RECORD(Save, Levels, Upgrades, Money)
  };

  static constexpr const char* kSaveKey = "Save_V2";
  static platform::Ref<GameManager> instance;

  // Scene anchors and templates (set by the scene, never reassigned by the code).
  platform::Ref<platform::GameObject> PrintersPos;
  platform::Ref<platform::GameObject> ArtCenter;
  std::string printeReferance = "Printer";   ///< template name of a Printer
  std::string tileReferance = "PaperTile";   ///< template name of a PaperTile
  platform::Ref<platform::SpriteRenderer> BoundrySprite;
  bool CanMove = false;
  platform::Ref<::Tutorial> Tutorial;
  platform::Ref<platform::GameObject> GameScene;
  int MoneyDropPerTile = 1;
  std::vector<Upgrade> upgrades;
  std::vector<platform::Ref<platform::GameObject>> powerupPoints;
  bool AllColorsInOne = false;
  bool inRecycle = false;
  bool InBigView = false;
  std::string PixelArtReferance = "PixelArt";  ///< template name of a PixelArt (stored inactive)
  platform::Ref<::PlayerController> PlayerController;
  platform::Ref<platform::GameObject> MapBoundCollider;
  platform::Ref<platform::GameObject> Recycler1;
  platform::Ref<platform::GameObject> Recycler2;
  /// The floor's upgrade shop station; the level places it after its printers' rows, and it is
  /// part of the playing field.
  platform::Ref<platform::GameObject> UpgradeStation;
  /// The level being played: the map's block record, which outlives the level scene.
  Level* CurrentLevel = nullptr;

  GameManager();
  ~GameManager() override;
  void Awake() override;
  void Update() override;  ///< runs LoadSave on the first tick
  void OnDestroy() override;  ///< waits for a queued save

  void LoadSave();
  /// True once LoadSave has run on this manager's first frame tick: a level is built only then,
  /// so the stored money and upgrades are in place before it (and are not read over it later).
  bool SaveLoaded() const { return loaded_; }
  /// Writes "Save_V2" and, in the same transaction, the progress of `level` (null: the level
  /// being played, if any), so the stored money, completed list and painted cells always match.
  /// False (logged) when nothing could be written. Durable when it returns: it waits for a
  /// queued save first, so writes land in the order they were made.
  bool SaveGame(::PixelArt* level = nullptr);
  /// The periodic save: what SaveGame(&level) writes, copied now (allocating nothing once
  /// PrepareSave has run) and encoded and written in one transaction on a worker thread (at
  /// once where there are no threads, in the browser). Saves are written in order, the last one
  /// wins; SaveGame, SaveNow and the manager's end wait for a queued one. A write that fails is
  /// logged and kept by the store for its next write, as with SaveGame, and counted
  /// (FailedQueuedSaves).
  void QueueSave(::PixelArt& level);
  /// QueueSave for the level being played; SaveGame when none is built.
  void QueueSave();
  /// Sizes the queued saves' buffers for `level`; does something once per level.
  void PrepareSave(::PixelArt& level);
  /// Waits until queued saves are written; false when one of them failed since the last wait.
  bool FlushSaves();
  /// Queued saves that could not be written, so far.
  int FailedQueuedSaves() const;
  /// Saves the level being played and the save record now. Hosts call it when the game is
  /// closed, sent to the background or loses focus (the desktop window's events; on the web,
  /// the page's visibilitychange and pagehide). False when there is no level scene or the write
  /// failed.
  static bool SaveNow();
  /// The level's manager while its level is on screen: a level scene is loaded and its scenery
  /// is not hidden behind the map. Null on the map and with no level loaded.
  static GameManager* Shown();
  void InitializeLevel(Level& level);
  void SwitchToBigview(float speed);
  /// Whether something other than the caller keeps the character standing: the whole-picture
  /// view, the level's end (every colour painted), the level hidden behind the map, a rating
  /// prompt waiting for its answer, an ad on screen, a station's menu open.
  bool MovementHeld() const;
  /// Lets the character move again unless something still holds it (MovementHeld): what a
  /// closing menu, prompt or view calls instead of setting CanMove. A release refused is kept
  /// for RetryMovementRelease.
  void ReleaseMovement();
  /// Releases the movement now if a release was refused and nothing holds it any more: what a
  /// holder that never stopped the character itself (an ad) calls when it ends.
  void RetryMovementRelease();

  Upgrade* FindUpgrade(const std::string& name);
  float GetDefaultSpeed();
  float GetDefaultStackSize();
  bool IsZoomUnlocked();
  void OnSpeedUpgrade();
  void OnStackUpgrade();
  void OnZoomUpgrade();

 private:
  struct SaveSnapshot;
  // The save record and the progress of `level` (if any) copied into `snapshot`.
  void CopySave(::PixelArt* level, SaveSnapshot& snapshot);
  static bool WriteSave(const SaveSnapshot& snapshot);

  bool loaded_ = false;
  bool releasePending_ = false;  // a ReleaseMovement was refused while something held it
  std::unique_ptr<platform::SnapshotWriter<SaveSnapshot>> saveWriter_;  // made by PrepareSave
  platform::Ref<::PixelArt> savePreparedFor_;
};

namespace ExtensionMethods {
/// Unclamped linear map of value from [from1, to1] onto [from2, to2].
inline float Remap(float value, float from1, float to1, float from2, float to2) {
  return from2 + (value - from1) / (to1 - from1) * (to2 - from2);
}
}  // namespace ExtensionMethods
