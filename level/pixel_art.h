// PixelArt: the painting level built from one picture: cells, colours with their printers and
// clusters, placement, bounds, camera framing, painting, the periodic save and the end of level.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "level/tile.h"
#include "platform/core/geometry.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/render/particles.h"
#include "platform/render/render.h"
#include "platform/storage/json_record.h"

class PixelArtImage;
class Printer;
class CameraFit;
class ColorDirection;
class PaperTile;

/// A connected cluster of unpainted cells of one colour (PixelArt::ColorGroups).
struct PixelArtColorGroups {
  std::vector<Tile*> Tiles;
  glm::vec3 center{0.0f};            ///< running sum of the members' world x and z
  glm::vec3 centercalculated{0.0f};  ///< the members' mean position, y = 0
  ::ColorDirection* ColorDirection = nullptr;
};

/// The cells of one colour by local position, for neighbour look-up. Backed by the level's
/// dense grid of cells, so a look-up is an index, not a hash.
class HashedTiles {
 public:
  /// The cell of this colour at a local position, or null.
  Tile* Find(const glm::vec3& localPosition) const;
  size_t size() const { return count_; }

 private:
  friend class PixelArt;
  const PixelArt* level_ = nullptr;
  const PixelArtColorClass* owner_ = nullptr;
  size_t count_ = 0;
};

/// One colour of the picture (PixelArt::ColorClass).
struct PixelArtColorClass {
  int id = 0;
  platform::Color Color{0.0f};
  std::vector<Tile*> Tiles;
  HashedTiles hashedTiles;
  int paintedCount = 0;
  float Percantage = 0.0f;
  /// Every cell shows the template's dark tint, painted or not (PixelArt::TintColor): the
  /// colour is carried. Over any tint a cell was given of its own.
  bool darkened = false;
  std::vector<std::function<void()>> UpdateCounter;  ///< invoked after each painted cell
  /// Held by pointer so a group's address is stable (cells and arrows point at it).
  std::vector<std::unique_ptr<PixelArtColorGroups>> ColorGroupsList;
  platform::Ref<::Printer> Printer;

  void InvokeUpdateCounter() const {
    for (auto& action : UpdateCounter) action();
  }
};

class PixelArt : public platform::Behaviour {
 public:
  using ColorClass = PixelArtColorClass;
  using ColorGroups = PixelArtColorGroups;

  /// Stored progress of one picture, under "Art_" + ArtId.
  struct ArtSave {
    std::string ArtId;
    std::vector<int> CompletedTiles;
    TESSERA_JSON_RECORD(ArtSave, ArtId, CompletedTiles)
  };
  static std::string SaveKey(const std::string& artId) { return "Art_" + artId; }

  PixelArtImage* PixelImage = nullptr;
  /// The cell template: the tints every cell shows (Tile::Light, Tile::Dark).
  TileTemplate tilePrefab;
  std::vector<int> WrappedTiles;
  /// Colours in order of first appearance; held by pointer so addresses are stable.
  std::vector<std::unique_ptr<ColorClass>> ColorClasses;
  float saveTimer = 0.0f;
  bool saved = false;
  bool StartedPainting = false;
  bool ReturningHome = false;
  int PrinterRow = 3;
  platform::Ref<platform::GameObject> centerp;
  platform::Bounds MapBound;
  platform::Bounds ImageBound;
  platform::Ref<CameraFit> OrthoCamera;
  /// The level's pool of landing pops (world space); none leaves the landings quiet.
  platform::Ref<platform::ParticleSystem> PaperPop;

  /// Construction runs here, once, when the object is first activated.
  void Awake() override;
  void Update() override;  ///< the periodic save

  void PaintTile(Tile& tile, bool newpaint);
  /// Stores the progress and the save record in one write (GameManager::SaveGame).
  void Save();
  /// The stored form of the progress, copied into `key` ("Art_" + ArtId) and `record`, whose
  /// buffers are reused (a periodic save allocates nothing once they have grown). False, with
  /// nothing copied, before the stored progress was read, and while an unreadable stored text is
  /// kept (nothing painted).
  bool CopyProgress(std::string& key, ArtSave& record);
  void LoadArtSave();
  /// Save, on the save worker when there is a game manager (the same single write).
  void SaveSoon();
  platform::Routine WaitForEnding();
  /// The end of the ending: the camera rises over the whole picture and the end screen opens.
  void ShowEndScreen();
  platform::WaitUntil UntilAllColorsComplete();
  /// A sheet has landed on its cell: a few specks in its colour spring up from the cell.
  void PopPaper(const Tile& tile);
  platform::Routine DisableTileAnimator(platform::Ref<PaperTile> paperTile);
  static bool AreColorsSimilar(const platform::Color& c1, const platform::Color& c2,
                               float tolerance);
  static void DrawBounds(platform::World& world, const platform::Bounds& b, float delay);

  /// Every cell, in pixel order (stable addresses).
  const std::vector<Tile>& tiles() const { return tiles_; }
  std::vector<Tile>& tiles() { return tiles_; }
  /// The cell at a picture column and row (row 0 is the bottom row), or null.
  Tile* TileAt(int column, int row) const;
  int width() const { return width_; }
  int height() const { return height_; }
  /// Whether a pixel index is listed in WrappedTiles (constant time; kept in step with it).
  bool InWrappedTiles(int tileId) const;
  /// The cell of a picture pixel index, or null (outside the picture or transparent).
  Tile* TileById(int tileId) const;

  /// The layer that draws the cells (a CellFloor on this object, sized at construction), or
  /// null for a level without one.
  platform::CellFloor* floor() const { return floor_.get(); }
  /// Writes a cell's tint and number into the floor layer (its paper stays as it is).
  void ShowOnFloor(const Tile& tile);
  /// Changes only the tint the floor shows for `tile` (its number and presence stay).
  void ShowTintOnFloor(const Tile& tile);
  /// Darkens every cell of a colour, or gives them their own tints again: in constant time
  /// where the floor layer tints the colour's number (however many cells it has).
  void TintColor(ColorClass& color, bool dark);
  /// A sheet has come to rest on its cell: the floor layer draws it from now on in the sheet's
  /// colour. A sheet the level made (TakeSheet) is put away, out of sight, for a later print;
  /// any other goes. False without a floor layer.
  bool SettlePaper(Tile& tile);
  /// A sheet for a print from the template `templateName`, inactive and where the template puts
  /// it: one put away when it settled, or a new copy. Null (an error logged) when the template
  /// makes no sheet.
  PaperTile* TakeSheet(const std::string& templateName);
  /// A new copy of a sheet template, inactive; null (an error logged) when it makes no sheet.
  static PaperTile* NewSheet(platform::World& world, const std::string& templateName);
  /// Sheets handed out by TakeSheet.
  long long sheetsPrinted() const { return sheetsPrinted_; }
  /// The painted cell a sheet lies on (the sheet being the cell's `paper`), or null.
  Tile* TileUnder(const PaperTile& sheet) const;
  /// The sheet a cell holds (Tile::paper), or null once it is gone.
  PaperTile* SheetOn(int tileId) const;
  /// Construction ran to its end.
  bool IsBuilt() const { return built_; }
  /// Every colour's cells are painted: the level is over.
  bool AllColorsComplete() const;

 private:
  friend class HashedTiles;
  friend class Tile;
  // The steps of construction, in the order Awake runs them.
  void BuildCells(size_t opaque);
  void BuildPrinters();
  void PlacePicture();
  void BuildBoundsAndGroups();
  void AddStationsToBounds();
  void FitPlayingField();
  void FrameCamera();
  /// Validated ids of a stored progress text; false when the text is unusable as a whole.
  bool ReadStoredIds(const std::string& text);
  void MarkWrapped(int tileId);
  /// Keeps (or, for null, drops) the sheet on a cell; whether one is kept.
  bool HoldSheet(int tileId, PaperTile* sheet);
  /// A tint other than the template's that a cell shows (Tile::SetBackground).
  const platform::Color& OtherTint(int tileId) const;
  void KeepOtherTint(int tileId, const platform::Color& tint);
  /// Depth-first spreading of `start`'s group (Tile::Swap), not looking back along `skip`
  /// (a neighbour index 0..3, or -1).
  void Spread(Tile& start, int skip);

  std::vector<Tile> tiles_;
  /// The sheets lying on cells, by cell id: few at a time with a floor layer (each goes when
  /// it settles), so they are kept here rather than in every cell, in a list that keeps its
  /// room (laying a sheet allocates nothing once the list has grown).
  std::vector<std::pair<int, platform::Ref<PaperTile>>> sheets_;
  /// Settled sheets put away under the picture for later prints: as many as were ever in the
  /// backpack and in the air at once.
  std::vector<platform::Ref<PaperTile>> spareSheets_;
  long long sheetsPrinted_ = 0;
  std::unordered_map<int, platform::Color> otherTints_;  ///< by cell id
  platform::Ref<platform::CellFloor> floor_;
  std::vector<Tile*> grid_;            ///< width * height, null where the pixel is transparent
  std::vector<unsigned char> listed_;  ///< width * height: the id is in WrappedTiles
  /// During construction only, per pixel with a border of one (width + 2 by height + 2): the
  /// cell's colour id while it is unpainted and in no group, -2 - ordinal once in a group, else
  /// -1 (painted cells, transparent pixels, the border). Grouping tests neighbours here, in one
  /// small array, instead of in the cell records.
  std::vector<int> spreadState_;
  int spreadMark_ = -1;      ///< the spreading group's mark in spreadState_: -2 - ordinal
  long long columnSum_ = 0;  ///< sums of the cells' columns and rows, for the mean position
  long long rowSum_ = 0;
  int width_ = 0;
  int height_ = 0;
  bool built_ = false;      ///< construction ran to its end
  bool restoring_ = false;  ///< cells listed in WrappedTiles are being restored
  /// The stored progress text could not be read: it is kept, unwritten, until the player paints.
  bool keepUnreadableProgress_ = false;
  bool progressLoaded_ = false;  ///< LoadArtSave ran: WrappedTiles is the picture's progress
  bool replacingUnreadableProgress_ = false;
};
