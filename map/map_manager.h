// MapManager: the long-lived owner of the map, the money, the completed pictures and the
// player's level count. Survives every scene load.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "map/pixel_canvas.h"
#include "platform/core/object.h"
#include "platform/core/geometry.h"
#include "platform/core/routine.h"
#include "platform/motion/tween.h"
#include "platform/storage/json_record.h"

class PixelArtImage;
class PixelArtBlock;
class PanZoom;
class MapTutorial;
namespace platform {
class Animator;
}

class MapManager : public platform::Behaviour {
 public:
  /// The whole map: its canvases in build order.
  struct CanvasCluster {
    std::vector<PixelCanvas::PixelCanvasClass> PixelCanvasList;
    TESSERA_JSON_RECORD(CanvasCluster, PixelCanvasList)
  };

  static constexpr const char* kCurrencyKey = "Currency";
  static constexpr const char* kCurrentlyPlayedKey = "CurrentlyPlayed";
  static constexpr const char* kLastPaintedKey = "LastPainted";
  static constexpr const char* kOldSaveKey = "save";
  static platform::Ref<MapManager> instance;

  /// The greys of the blocks' previews (the brightest and the darkest pixel of a picture).
  static constexpr float kDefaultMaxGray = 0.85f;
  static constexpr float kDefaultMinGray = 0.55f;
  float MaxGray = kDefaultMaxGray;
  float MinGray = kDefaultMinGray;
  std::string PixelCanvasRef = "PixelCanvas";      ///< template name
  std::string PixelArtBlockRef = "PixelArtBlock";  ///< template name
  PixelArtImage* StartLevel = nullptr;
  platform::Ref<platform::Animator> PlayerIdenticator;
  platform::Ref<::PanZoom> PanZoom;
  platform::Ref<PixelCanvas> CurrentCanvas;
  int TotalCurrency = 0;
  /// Coins owed for painted cells that are not banked yet (still to drop, lying on the floor or
  /// flying). Run time only. A save stores TotalCurrency plus these (StoredMoney), in the same
  /// write as the painted cells, so a stored cell always has its coin in the stored money;
  /// banking a coin later moves it from here into TotalCurrency and leaves that sum unchanged.
  int UnbankedCoins = 0;
  std::vector<std::string> CompletedPixelArtIds;
  bool LockInteract = false;
  platform::Ref<PixelArtBlock> CurrentlyPlayedPixelArt;
  platform::Ref<PixelArtBlock> LastPainted;
  platform::Ref<platform::GameObject> ReturnPaintingButton;
  platform::Ref<platform::GameObject> InMapUI;
  platform::Ref<::MapTutorial> MapTutorial;
  std::vector<platform::Ref<PixelCanvas>> CreatedCanvases;
  /// Where the map's object stood when the canvases were built: their bounds, taken in world
  /// space then, are in the map's own space relative to it.
  glm::vec3 BuiltAt{0.0f};
  /// The blocks the last framing move showed (run time only).
  std::vector<platform::Ref<PixelArtBlock>> FramedBlocks;
  /// Whether creation builds the map. Off only in scenes that play a level without one (the
  /// level tests' map scene).
  bool BuildMap = true;

  /// Creation steps: claim the instance (a later copy destroys its object), survive scene
  /// loads, read the completed list and the money from "Save_V2", build the map (BuildMap).
  void Awake() override;
  void OnDestroy() override;

  /// Number of completed pictures: the player's level.
  int CompletedLevelCount() const { return static_cast<int>(CompletedPixelArtIds.size()); }
  /// A painted cell's coins are owed: counted in the stored money from now on.
  void OweCoins(int count);
  /// Owed coins arrive (or can no longer be shown): TotalCurrency rises by count, saturated,
  /// and as many owed coins are settled.
  void BankCoins(int count);
  /// The money a save stores: TotalCurrency and the coins still owed, saturated.
  int StoredMoney() const;
  /// Loading the save record: the stored money already counts the coins owed now, so only the
  /// rest becomes TotalCurrency.
  void SetStoredMoney(int stored);

  /// Stores the money (StoredMoney: TotalCurrency and the coins still owed) under "Currency".
  void Save();
  /// Reads "Currency" as the money (SetStoredMoney); a missing key leaves it as it is.
  void LoadSave();
  /// The description to build the map from (map/map_description.h): the remote setting
  /// "RemoteCanvas" when it is set and sound, else the built-in map; checked against
  /// ArtDatabase::instance with StartLevel as the first picture. None when neither can be used
  /// (logged).
  std::optional<CanvasCluster> ChooseDescription() const;

  /// The part of "Save_V2" that lists the completed pictures, read alone (a fault elsewhere
  /// in the record does not lose it).
  struct SavedLevels {
    std::vector<std::string> Levels;
    TESSERA_JSON_RECORD(SavedLevels, Levels)
  };
  /// Replaces CompletedPixelArtIds with the "Levels" of "Save_V2" as far as they can be read:
  /// elements that are not text are left out; unreadable text or a "Levels" that is not a list
  /// keeps the list. A record not read whole logs "Faulty save or old save". Returns whether
  /// the list was read whole.
  bool ReadCompletedList();

  // ---- Building the map -------------------------------------------------------------------
  /// Builds every canvas from the chosen description, makes the links symmetric and decides
  /// what the player sees first (the first picture, the level left unfinished, or the map).
  void LoadCanvases();
  /// Builds one canvas and its blocks from `data`.
  void LoadCanvas(const PixelCanvas::PixelCanvasClass& data);
  /// Makes a block for `element` under `canvas` (its picture looked up, its links cleared).
  PixelArtBlock* CreateBlock(PixelCanvas& canvas, const PixelCanvas::PixelArtBlockClass& element);
  /// Sizes and places the canvas's border around its CanvasBounds.
  void FitBorder(PixelCanvas& canvas);

  // ---- The player's own pictures ----------------------------------------------------------
  static constexpr const char* kMyPicturesCanvas = "my-pictures";
  /// The canvas of imported pictures, after the built-in ones; none until one is imported.
  platform::Ref<PixelCanvas> MyPicturesCanvas;
  /// A block for every imported picture of the database (part of the build).
  void BuildMyPictures();
  /// A block for an imported picture just added to the database, always open; the canvas is
  /// made when it is the first. Hidden until the map shows when a level is shown.
  PixelArtBlock* AddMyPicture(const std::string& artId);
  /// Removes an imported picture: from the store (its progress and completion too), its grey
  /// preview file, its block; the canvas lays itself out again. False when no block shows it.
  bool RemoveMyPicture(const std::string& artId);
  /// The block of an imported picture, or null.
  PixelArtBlock* FindMyPicture(const std::string& artId) const;
  /// The remove button of an imported picture's block asks here (the interface sets it).
  std::function<void(const std::string& artId)> AskRemoveMyPicture;
  /// Places the imported pictures' blocks in two columns and fits the canvas around them.
  void LayOutMyPictures();

  /// Every block of every canvas, canvas order then block order.
  std::vector<PixelArtBlock*> AllBlocks() const;

  // ---- Moving between the map and a level -------------------------------------------------
  /// From the map into `block`'s level: loads the level scene (or continues the loaded level
  /// when it is this block's). A routine of whoever starts it.
  platform::Routine LoadGame(PixelArtBlock& block);
  /// The map's return-to-painting button.
  void ContinePlay();
  platform::Routine ContinuePlaying();
  /// From a level back to the map, the level left loaded and hidden; frames `focusOnSwitch`.
  void SwitchToMap(const std::vector<platform::Ref<PixelArtBlock>>& focusOnSwitch);
  /// Moves the rig to frame the preview rectangles of `blocks` in `tweentime` seconds (0: at
  /// once); an empty list leaves the rig where it is (the tween returned is already done).
  platform::Tween FocusCamera(const std::vector<platform::Ref<PixelArtBlock>>& blocks,
                              float tweentime);
  /// After the first finished picture: the map tutorial on the first block it links to.
  void TutorialCheck();
  /// Starts the map tutorial on the first block linked to `finished` (none: nothing happens).
  void StartMapTutorialAfter(const PixelArtBlock& finished);
  /// Whether a level scene is loaded and its level is the one of `block`.
  bool IsLevelLoadedFor(const PixelArtBlock& block) const;
  /// The world box of a block's preview rectangle (its point when it has no preview).
  static platform::Bounds PreviewBox(const PixelArtBlock& block);
  /// The level scene a block's level is played in.
  static constexpr const char* kLevelScene = "InGameScene";

 private:
  /// The "Money" of "Save_V2" as the money (SetStoredMoney), as far as it can be read.
  void ReadStoredMoney();
  /// End of the build: the first picture for a new player, the level left unfinished, or the
  /// map framed on the last picture played.
  void ShowFirst();
  /// Blocks other than `shown` hidden (none: every block shown).
  void ShowOnlyBlock(const PixelArtBlock* shown);
  /// Whether the blocks' buttons take presses and their marks show: not while a level is shown
  /// (the buttons would take the joystick's presses, the marks would lie over the level).
  void SetBlocksTakePresses(bool take);
  /// Fades a block's preview to `colour` in `seconds`.
  static void FadePreview(PixelArtBlock& block, const glm::vec4& colour, float seconds);
  void SetMapCameraLive(bool live);
};
