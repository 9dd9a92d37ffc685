// MapManager: the long-lived owner of the map, the money, the completed pictures and the
// player's level count. Survives every scene load.
#pragma once

#include <string>
#include <vector>

#include "map/pixel_canvas.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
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

  float MaxGray = 0.85f;
  float MinGray = 0.55f;
  std::string PixelCanvasRef = "PixelCanvas";      ///< template name
  std::string PixelArtBlockRef = "PixelArtBlock";  ///< template name
  PixelArtImage* StartLevel = nullptr;
  platform::Ref<platform::Animator> PlayerIdenticator;
  platform::Ref<::PanZoom> PanZoom;
  platform::Ref<PixelCanvas> CurrentCanvas;
  int TotalCurrency = 0;
  std::vector<std::string> CompletedPixelArtIds;
  bool LockInteract = false;
  platform::Ref<PixelArtBlock> CurrentlyPlayedPixelArt;
  platform::Ref<PixelArtBlock> LastPainted;
  platform::Ref<platform::GameObject> ReturnPaintingButton;
  platform::Ref<platform::GameObject> InMapUI;
  platform::Ref<::MapTutorial> MapTutorial;
  std::vector<platform::Ref<PixelCanvas>> CreatedCanvases;

  /// Creation steps: claim the instance (a later copy destroys its object), survive scene
  /// loads, read the completed list from "Save_V2". Building the map comes with the map.
  void Awake() override;
  void OnDestroy() override;

  /// Number of completed pictures: the player's level.
  int CompletedLevelCount() const { return static_cast<int>(CompletedPixelArtIds.size()); }
  /// Stores TotalCurrency under "Currency".
  void Save();
  /// Reads "Currency" into TotalCurrency; a missing key leaves it as it is.
  void LoadSave();
  /// Replaces CompletedPixelArtIds with the "Levels" of "Save_V2" as far as they can be read:
  /// elements that are not text are left out; unreadable text or a "Levels" that is not a list
  /// keeps the list. A record not read whole logs "Faulty save or old save". Returns whether
  /// the list was read whole.
  bool ReadCompletedList();
};
