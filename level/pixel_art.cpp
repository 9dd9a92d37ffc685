// PixelArt: builds the level from its picture (cells, colours, printers, placement, bounds,
// groups, camera framing), paints cells, saves the progress and runs the end of the level.
#include "level/pixel_art.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <exception>
#include <string>

#include "game/game_manager.h"
#include "level/color_complete.h"
#include "level/paper_tile.h"
#include "level/pixel_art_image.h"
#include "map/camera_fit.h"
#include "map/map_manager.h"
#include "map/paint_complete.h"
#include "map/ui_manager.h"
#include "platform/core/debug_lines.h"
#include "platform/core/log.h"
#include "platform/core/templates.h"
#include "platform/core/world.h"
#include "platform/motion/tween.h"
#include "platform/physics/cell_grid_trigger.h"
#include "platform/storage/json.h"
#include "platform/storage/storage.h"
#include "platform/storage/stored_record.h"
#include "player/backpack.h"
#include "player/color_direction.h"
#include "player/player_controller.h"
#include "player/printer.h"
#include "services/analytics.h"

namespace {

constexpr float kColorTolerance = 0.1f;
constexpr float kSaveDelaySeconds = 3.0f;
constexpr float kBoundsDrawSeconds = 14.0f;
// A landing pop: specks in the sheet's colour and lighter ones, born just above the cell.
constexpr int kPopSpecks = 4;
constexpr int kPopLightSpecks = 2;
constexpr float kPopHeight = 0.05f;

void SetActive(const platform::Ref<platform::GameObject>& object, bool value) {
  if (object) object->SetActive(value);
}

void SetArrowsActive(const std::vector<ColorDirection*>& arrows, bool value) {
  for (ColorDirection* arrow : arrows)
    if (arrow) arrow->SetActive(value);
}

}  // namespace

// ---- look-ups -------------------------------------------------------------------------------

Tile* HashedTiles::Find(const glm::vec3& localPosition) const {
  if (!level_) return nullptr;
  const float columnF = -localPosition.x;
  const float rowF = -localPosition.z;
  const int column = static_cast<int>(std::lround(columnF));
  const int row = static_cast<int>(std::lround(rowF));
  // Keys are exact cell positions: anything off the grid finds nothing.
  if (static_cast<float>(column) != columnF || static_cast<float>(row) != rowF ||
      localPosition.y != 0.0f)
    return nullptr;
  Tile* tile = level_->TileAt(column, row);
  return tile && tile->ColorClass == owner_ ? tile : nullptr;
}

Tile* PixelArt::TileAt(int column, int row) const {
  if (column < 0 || row < 0 || column >= width_ || row >= height_) return nullptr;
  return grid_[static_cast<size_t>(row) * static_cast<size_t>(width_) +
               static_cast<size_t>(column)];
}

Tile* PixelArt::TileById(int tileId) const {
  if (tileId < 0 || static_cast<size_t>(tileId) >= grid_.size()) return nullptr;
  return grid_[static_cast<size_t>(tileId)];
}

bool PixelArt::InWrappedTiles(int tileId) const {
  return tileId >= 0 && static_cast<size_t>(tileId) < listed_.size() &&
         listed_[static_cast<size_t>(tileId)] != 0;
}

void PixelArt::MarkWrapped(int tileId) {
  if (tileId >= 0 && static_cast<size_t>(tileId) < listed_.size())
    listed_[static_cast<size_t>(tileId)] = 1;
}

bool PixelArt::AreColorsSimilar(const platform::Color& c1, const platform::Color& c2,
                                float tolerance) {
  return std::fabs(c1.r - c2.r) < tolerance && std::fabs(c1.g - c2.g) < tolerance &&
         std::fabs(c1.b - c2.b) < tolerance;
}

void PixelArt::DrawBounds(platform::World& world, const platform::Bounds& b, float delay) {
  platform::DrawBox(world.debugLines(), b, platform::Color(0.0f, 1.0f, 0.0f, 1.0f),
                    world.time().time, delay);
}

// ---- construction ---------------------------------------------------------------------------

void PixelArt::Awake() {
  if (!PixelImage) {
    platform::LogError("PixelArt: no picture set before activation; the level stays empty");
    return;
  }
  const platform::Image& image = PixelImage->Image;
  width_ = image.Width();
  height_ = image.Height();
  grid_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), nullptr);
  listed_.assign(grid_.size(), 0);
  floor_ = gameObject().GetComponent<platform::CellFloor>();
  // Every pixel starts as a hole; cells fill in as they are built.
  if (floor_) floor_->Resize(width_, height_);
  // The floor's trigger grid (when the level has one) covers exactly the picture's cells.
  if (auto* cells = gameObject().GetComponent<platform::CellGridTrigger>()) {
    cells->width = width_;
    cells->height = height_;
    cells->hasCell = [this](int column, int row) { return TileAt(column, row) != nullptr; };
  }

  size_t opaque = 0;
  for (const platform::Rgba8& pixel : image.Pixels()) opaque += pixel.a != 0;
  if (opaque == 0) {
    platform::LogError("PixelArt: picture '" + PixelImage->ArtId +
                       "' has no opaque pixel; the level stays empty");
    return;
  }

  LoadArtSave();
  BuildCells(opaque);
  BuildPrinters();
  PlacePicture();
  BuildBoundsAndGroups();
  AddStationsToBounds();
  StartRoutine(WaitForEnding());
  DrawBounds(world(), MapBound, kBoundsDrawSeconds);
  FitPlayingField();
  FrameCamera();
  built_ = true;
}

void PixelArt::BuildCells(size_t opaque) {
  const std::vector<platform::Rgba8>& pixels = PixelImage->Image.Pixels();
  // Cells are held by address (colours, groups, the grid): reserve so they never move.
  tiles_.clear();
  tiles_.reserve(opaque);

  // A pixel value always matches the class it matched before (classes are only appended), so a
  // value seen lately skips the search: a small table of them, by value.
  struct Seen {
    std::uint32_t value = 0;
    ColorClass* colorClass = nullptr;
  };
  std::array<Seen, 256> seen{};
  restoring_ = true;
  columnSum_ = 0;
  rowSum_ = 0;
  spreadState_.assign(static_cast<size_t>(width_ + 2) * static_cast<size_t>(height_ + 2), -1);
  for (size_t i = 0; i < pixels.size(); ++i) {
    const platform::Rgba8 pixel = pixels[i];
    if (pixel.a == 0) continue;
    const int id = static_cast<int>(i);
    const int row = id / width_;
    const int column = id - row * width_;

    const std::uint32_t value =
        static_cast<std::uint32_t>(pixel.r) | static_cast<std::uint32_t>(pixel.g) << 8 |
        static_cast<std::uint32_t>(pixel.b) << 16 | static_cast<std::uint32_t>(pixel.a) << 24;
    Seen& recent = seen[(value * 2654435761u) >> 24];
    ColorClass* colorClass = nullptr;
    if (recent.colorClass && recent.value == value) {
      colorClass = recent.colorClass;
    } else {
      const platform::Color colour = platform::ToFloat(pixel);
      for (auto& entry : ColorClasses) {
        if (AreColorsSimilar(entry->Color, colour, kColorTolerance)) {
          colorClass = entry.get();
          break;
        }
      }
      if (!colorClass) {
        auto created = std::make_unique<ColorClass>();
        created->id = static_cast<int>(ColorClasses.size());
        created->Color = colour;
        created->hashedTiles.level_ = this;
        created->hashedTiles.owner_ = created.get();
        colorClass = created.get();
        ColorClasses.push_back(std::move(created));
      }
      recent = Seen{value, colorClass};
    }

    Tile& tile = tiles_.emplace_back();
    tile.localPosition = glm::vec3(-static_cast<float>(column), 0.0f, -static_cast<float>(row));
    colorClass->Tiles.push_back(&tile);
    grid_[i] = &tile;
    ++colorClass->hashedTiles.count_;
    tile.TileId = id;
    tile.connectedPixelArt = this;
    tile.ColorClass = colorClass;
    tile.Init();
    const int slot = (row + 1) * (width_ + 2) + column + 1;
    if (!tile.Wrapped) spreadState_[static_cast<size_t>(slot)] = colorClass->id;
    columnSum_ += column;
    rowSum_ += row;
  }
  restoring_ = false;
}

namespace {
// The upgrade station's distance outward from the first printer place of its row (world units).
constexpr float kStationOutward = 2.0f;
}  // namespace

void PixelArt::BuildPrinters() {
  GameManager* gm = GameManager::instance.get();
  if (!gm || !world().templates().Has(gm->printeReferance)) {
    platform::LogError("PixelArt: no printer template; the level has no printers");
    return;
  }
  int perRow = PrinterRow;
  if (perRow < 1) {
    platform::LogError("PixelArt: PrinterRow " + std::to_string(perRow) + " is below 1; using 1");
    perRow = 1;
  }
  platform::Transform* parent = gm->PrintersPos ? &gm->PrintersPos->transform() : nullptr;
  const int n = static_cast<int>(ColorClasses.size());
  const int rows = n / perRow;
  for (int r = 0; r <= rows; ++r) {
    for (int k = r * perRow; k < std::min((r + 1) * perRow, n); ++k) {
      ColorClass& colorClass = *ColorClasses[static_cast<size_t>(k)];
      platform::GameObject* object = world().templates().Instantiate(gm->printeReferance, parent);
      Printer* printer = object ? object->GetComponent<Printer>() : nullptr;
      if (!printer) {
        platform::LogError("PixelArt: the printer template has no Printer");
        if (object) world().Destroy(*object);
        return;
      }
      printer->ColorClass = &colorClass;
      colorClass.Printer = printer;
      const int j = k - r * perRow;
      const float x = (static_cast<float>(perRow) * 0.5f - static_cast<float>(j)) * 2.5f - 1.25f;
      object->transform().SetLocalPosition(glm::vec3(x, 0.0f, static_cast<float>(r) * 3.5f));
      object->SetActive(true);
      MapBound.Encapsulate(object->transform().position());
      platform::Ref<Printer> ref(printer);
      colorClass.UpdateCounter.push_back([ref] {
        if (ref) ref->UpdateCounter();
      });
    }
  }
  // The upgrade station stands past the outer end of the row after the last printers': in view
  // under the printers, beside their column, so a walk up from it passes none of them.
  if (gm->UpgradeStation) {
    const int used = n == 0 ? 0 : (n - 1) / perRow + 1;
    const float x = static_cast<float>(perRow) * 0.5f * 2.5f - 1.25f + kStationOutward;
    const glm::vec3 local(x, 0.0f, static_cast<float>(used) * 3.5f);
    gm->UpgradeStation->transform().SetPosition(parent ? parent->TransformPoint(local) : local);
  }
}

void PixelArt::PlacePicture() {
  // The mean of the cells' world positions is the world position of their mean local position
  // (the placement is affine), and that mean is exact from whole-number sums.
  const glm::mat4& toWorld = transform().localToWorldMatrix();
  const double count = static_cast<double>(tiles_.size());
  const glm::vec3 meanLocal(static_cast<float>(-static_cast<double>(columnSum_) / count), 0.0f,
                            static_cast<float>(-static_cast<double>(rowSum_) / count));
  const glm::vec3 mean(toWorld * glm::vec4(meanLocal, 1.0f));
  const float meanX = mean.x;
  const float meanZ = mean.z;
  const float firstZ = glm::vec3(toWorld * glm::vec4(tiles_.front().localPosition, 1.0f)).z;

  if (centerp) {
    centerp->transform().SetPosition(glm::vec3(meanX, 0.0f, meanZ));
    centerp->transform().SetParent(&transform(), true);
  }
  // The pivot joins the level's own hierarchy (and so its scene), whatever scene is current.
  platform::GameObject& pivot = world().CreateObject("PixelArt Pivot", transform().parent());
  pivot.transform().SetPosition(glm::vec3(meanX, 0.0f, firstZ));
  transform().SetParent(&pivot.transform(), true);
  if (GameManager* gm = GameManager::instance.get())
    if (gm->ArtCenter) pivot.transform().SetPosition(gm->ArtCenter->transform().position());
}

void PixelArt::BuildBoundsAndGroups() {
  const glm::mat4& toWorld = transform().localToWorldMatrix();
  // The box of every cell position, taken in at once: the same box as growing it cell by cell.
  // The placement is affine, so along one row the extremes lie at its first and last cell.
  glm::vec3 lo(0.0f);
  glm::vec3 hi(0.0f);
  bool any = false;
  auto takeIn = [&](int column, int row) {
    const glm::vec3 p(toWorld *
                      glm::vec4(-static_cast<float>(column), 0.0f, -static_cast<float>(row), 1.0f));
    lo = any ? glm::min(lo, p) : p;
    hi = any ? glm::max(hi, p) : p;
    any = true;
  };
  for (int row = 0; row < height_; ++row) {
    const Tile* const* line = grid_.data() + static_cast<size_t>(row) * static_cast<size_t>(width_);
    int first = 0;
    while (first < width_ && !line[first]) ++first;
    if (first == width_) continue;
    int last = width_ - 1;
    while (!line[last]) --last;
    takeIn(first, row);
    takeIn(last, row);
  }
  if (any) {
    MapBound.Encapsulate(lo);
    MapBound.Encapsulate(hi);
    ImageBound.Encapsulate(lo);
    ImageBound.Encapsulate(hi);
  }

  // Spreading marks each member pixel with its group's ordinal; the cells learn their group in
  // one pass in pixel order at the end, so the walk never touches the cell records. Groups start
  // in one pass over the pixels: a colour's groups come in the order of their first cells, as
  // when each colour's cells are taken in turn (colours never meet in a group), and the state
  // array is read once, in order, instead of once per colour.
  std::vector<ColorGroups*> ordinals;
  const size_t paddedWidth = static_cast<size_t>(width_) + 2;
  for (int row = 0; row < height_; ++row) {
    int* states = spreadState_.data() + static_cast<size_t>(row + 1) * paddedWidth + 1;
    Tile* const* cells = grid_.data() + static_cast<size_t>(row) * static_cast<size_t>(width_);
    for (int column = 0; column < width_; ++column) {
      int& state = states[column];
      if (state < 0) continue;  // a hole, painted, or already in a group
      Tile* tile = cells[column];
      ColorClass& colorClass = *ColorClasses[static_cast<size_t>(state)];
      const glm::vec3 p(toWorld * glm::vec4(tile->localPosition, 1.0f));
      auto group = std::make_unique<ColorGroups>();
      ColorGroups& g = *group;
      spreadMark_ = -2 - static_cast<int>(ordinals.size());
      ordinals.push_back(&g);
      state = spreadMark_;
      tile->ColorGroup = &g;
      g.Tiles.push_back(tile);
      colorClass.ColorGroupsList.push_back(std::move(group));
      g.center.x += p.x;
      g.center.z += p.z;
      g.centercalculated = g.center / static_cast<float>(g.Tiles.size());
      g.centercalculated.y = 0.0f;
      try {
        tile->Swap(false, glm::vec3(0.0f));
      } catch (const std::exception& error) {
        platform::LogError(std::string("PixelArt: spreading a colour group failed: ") +
                           error.what());
      }
    }
  }
  for (int row = 0; row < height_; ++row) {
    const int* states = spreadState_.data() + static_cast<size_t>(row + 1) * paddedWidth + 1;
    Tile* const* cells = grid_.data() + static_cast<size_t>(row) * static_cast<size_t>(width_);
    for (int column = 0; column < width_; ++column)
      if (states[column] <= -2)
        cells[column]->ColorGroup = ordinals[static_cast<size_t>(-2 - states[column])];
  }
  spreadState_.clear();
  spreadState_.shrink_to_fit();
}

namespace {

// The side neighbours in the order groups spread: local +x, -x, +z, -z. A cell sits at
// (-column, 0, -row), so +x is the column to the left and +z the row below.
constexpr int kColumnStep[4] = {-1, 1, 0, 0};
constexpr int kRowStep[4] = {0, 0, -1, 1};
constexpr int kOpposite[4] = {1, 0, 3, 2};

}  // namespace

void PixelArt::Spread(Tile& start, int skip) {
  ColorGroups* group = start.ColorGroup;
  ColorClass* colour = start.ColorClass;
  if (!group || !colour) return;
  const glm::mat4& toWorld = transform().localToWorldMatrix();
  const bool building = !spreadState_.empty();

  // Depth first with an explicit stack of the cells whose neighbour lists are under way. The
  // current cell stays out of the stack; finding a new member pushes it with the place where its
  // list resumes, exactly as the recursive walk returns there after spreading into the member.
  struct Frame {
    int column;
    int row;
    int next;  // the next neighbour to look at, 0..4
    int skip;  // the neighbour this cell was reached from, or -1
  };
  static thread_local std::vector<Frame> frames;
  std::vector<Frame>& stack = frames;
  stack.clear();
  // Members gather in a reused buffer and join the group in one copy: one allocation per group.
  static thread_local std::vector<Tile*> found;
  std::vector<Tile*>& members = found;
  members.assign(group->Tiles.begin(), group->Tiles.end());
  glm::vec3 center = group->center;

  const int paddedWidth = width_ + 2;
  const int slotStep[4] = {-1, 1, -paddedWidth, paddedWidth};
  int* states = building ? spreadState_.data() : nullptr;
  const int colourId = colour->id;
  Frame at{static_cast<int>(-start.localPosition.x), static_cast<int>(-start.localPosition.z), 0,
           skip};
  int slot = (at.row + 1) * paddedWidth + at.column + 1;
  for (;;) {
    bool descended = false;
    while (at.next < 4) {
      const int direction = at.next++;
      if (direction == at.skip) continue;
      const int column = at.column + kColumnStep[direction];
      const int row = at.row + kRowStep[direction];
      Tile* neighbour;
      if (states) {
        // While building, a cell of this colour that is unpainted and in no group is exactly
        // one that is unpainted and not in this group: every earlier group spread completely.
        // The state array has a border of -1, so no bounds test is needed.
        int& state = states[slot + slotStep[direction]];
        if (state != colourId) continue;
        state = spreadMark_;
        neighbour = grid_[static_cast<size_t>(row) * static_cast<size_t>(width_) +
                          static_cast<size_t>(column)];
      } else {
        neighbour = TileAt(column, row);
        if (!neighbour || neighbour->ColorClass != colour || neighbour->Wrapped ||
            neighbour->ColorGroup == group)
          continue;
        neighbour->ColorGroup = group;  // while building this comes from the marks
      }
      const glm::vec3 p(
          toWorld * glm::vec4(-static_cast<float>(column), 0.0f, -static_cast<float>(row), 1.0f));
      center.x += p.x;
      center.z += p.z;
      members.push_back(neighbour);
      stack.push_back(at);
      at = Frame{column, row, 0, kOpposite[direction]};
      slot += slotStep[direction];
      descended = true;
      break;
    }
    if (descended) continue;
    if (stack.empty()) break;
    at = stack.back();
    stack.pop_back();
    slot = (at.row + 1) * paddedWidth + at.column + 1;
  }
  // The running sums are kept locally and the mean taken once: the same values as updating the
  // group after every member.
  group->Tiles.assign(members.begin(), members.end());
  group->center = center;
  group->centercalculated = center / static_cast<float>(members.size());
  group->centercalculated.y = 0.0f;
}

void PixelArt::AddStationsToBounds() {
  GameManager* gm = GameManager::instance.get();
  if (!gm) return;
  if (gm->Recycler1) MapBound.Encapsulate(gm->Recycler1->transform().position());
  if (gm->Recycler2) MapBound.Encapsulate(gm->Recycler2->transform().position());
  if (gm->UpgradeStation) MapBound.Encapsulate(gm->UpgradeStation->transform().position());
}

void PixelArt::FitPlayingField() {
  GameManager* gm = GameManager::instance.get();
  if (!gm || !gm->MapBoundCollider) return;
  const glm::vec3 size = MapBound.size();
  platform::Transform& box = gm->MapBoundCollider->transform();
  box.SetPosition(MapBound.center);
  box.SetLocalScale(
      glm::vec3(140.0f + 52.0f * size.x, 700.0f + 52.0f * size.y, 120.0f + 52.0f * size.z));
  if (platform::SpriteRenderer* floor = gm->BoundrySprite.get()) {
    const glm::vec3 scale = box.localScale();
    floor->transform().SetPosition(MapBound.center);
    floor->size = glm::vec2((scale.x + 20.0f) / 50.0f, (scale.z + 40.0f) / 50.0f);
  }
}

void PixelArt::FrameCamera() {
  if (CameraFit* camera = OrthoCamera.get()) {
    camera->targetBounds = ImageBound;
    camera->DefBound = ImageBound;
  }
}

// ---- painting -------------------------------------------------------------------------------

void PixelArt::PaintTile(Tile& tile, bool newpaint) {
  if (newpaint) StartedPainting = true;
  if (!restoring_) {
    WrappedTiles.push_back(tile.TileId);
    MarkWrapped(tile.TileId);
    if (keepUnreadableProgress_) {
      keepUnreadableProgress_ = false;
      replacingUnreadableProgress_ = true;
    }
  }
  ColorClass* colorClass = tile.ColorClass;
  if (!colorClass) {
    platform::LogError("PixelArt: painted a cell with no colour (id " +
                       std::to_string(tile.TileId) + ")");
    saveTimer = 0.0f;
    return;
  }
  ++colorClass->paintedCount;
  colorClass->InvokeUpdateCounter();

  UIManager* ui = UIManager::instance.get();
  if (ColorGroups* group = tile.ColorGroup) {
    auto found = std::find(group->Tiles.begin(), group->Tiles.end(), &tile);
    if (found != group->Tiles.end()) group->Tiles.erase(found);
    tile.ColorGroup = nullptr;  // a painted cell belongs to no group
    // The emptied cluster's own arrow goes; the colour's other clusters keep pointing.
    if (group->Tiles.empty() && group->ColorDirection) group->ColorDirection->SetActive(false);
  }

  Backpack* backpack = PlayerController::CurrentBackpack();
  GameManager* gm = GameManager::instance.get();
  if (colorClass->Percantage == 100.0f && backpack && !backpack->BackpackColors.empty() && gm &&
      gm->CanMove) {
    if (newpaint) {
      StartedPainting = false;
      ReturningHome = true;
    }
    if (ui && ui->ColorComplete) ui->ColorComplete->Show(*colorClass);
    if (ui) SetArrowsActive(ui->RecylceDirection, true);
  }
  if ((!backpack || backpack->PaperTiles.empty()) && newpaint) {
    StartedPainting = false;
    ReturningHome = true;
  }
  saveTimer = 0.0f;
}

void PixelArt::Update() {
  if (!built_) return;  // a level that could not be built has nothing to save
  // Once per level, before any periodic save: their buffers sized for this picture.
  if (GameManager* gm = GameManager::instance.get()) gm->PrepareSave(*this);
  if (saveTimer < kSaveDelaySeconds) {
    saved = false;
    saveTimer += world().time().deltaTime;
  } else if (!saved) {
    if (StartedPainting) {
      StartedPainting = false;
      ReturningHome = true;
    }
    saved = true;
    SaveSoon();
  }
}

void PixelArt::SaveSoon() {
  // Copied now; encoded and written on the save worker, off the frame thread, after any save
  // queued before it.
  if (GameManager* gm = GameManager::instance.get())
    gm->QueueSave(*this);
  else
    Save();
}

platform::Routine PixelArt::DisableTileAnimator(platform::Ref<PaperTile> paperTile) {
  co_await WaitForSeconds(1.0f);
  PaperTile* sheet = paperTile.get();
  if (!sheet) co_return;
  if (sheet->Animator) sheet->Animator->SetEnabled(false);
  SetActive(sheet->TileSkinnedMesh, false);
  // With a floor layer the settled sheet is drawn by the floor; without one, by its still mesh.
  if (Tile* tile = floor_ ? TileUnder(*sheet) : nullptr) {
    SettlePaper(*tile);
    co_return;
  }
  if (platform::MeshRenderer* still = sheet->TileStaticMesh.get()) {
    still->gameObject().SetActive(true);
    still->SetEnabled(true);
  }
}

void PixelArt::PopPaper(const Tile& tile) {
  platform::ParticleSystem* pop = PaperPop.get();
  if (!pop || !pop->isActiveAndEnabled()) return;
  const PaperTile* sheet = tile.paper();
  const platform::Color colour =
      sheet ? sheet->PaperColor : (tile.ColorClass ? tile.ColorClass->Color : platform::kWhite);
  // Mostly the sheet's colour, a couple lighter, so the pop reads on a cell of its own colour.
  const glm::vec3 at = tile.position() + glm::vec3(0.0f, kPopHeight, 0.0f);
  pop->EmitAt(at, kPopSpecks, colour);
  const platform::Color light{glm::mix(glm::vec3(colour), glm::vec3(1.0f), 0.55f), colour.a};
  pop->EmitAt(at, kPopLightSpecks, light);
}

// ---- progress -------------------------------------------------------------------------------

bool PixelArt::CopyProgress(std::string& key, ArtSave& record) {
  if (!PixelImage || !progressLoaded_) return false;
  // Nothing painted since an unreadable text was found: it stays as it is.
  if (keepUnreadableProgress_) return false;
  key.assign("Art_").append(PixelImage->ArtId);  // SaveKey, in the caller's buffer
  if (replacingUnreadableProgress_) {
    platform::LogError("PixelArt: " + key +
                       " held unreadable progress; it is replaced by the cells painted now");
    replacingUnreadableProgress_ = false;
  }
  record.ArtId = PixelImage->ArtId;
  // Room for every cell at once: the list only grows while the level is played.
  record.CompletedTiles.reserve(tiles().size());
  record.CompletedTiles = WrappedTiles;
  return true;
}

void PixelArt::Save() {
  if (!PixelImage) return;
  if (GameManager* gm = GameManager::instance.get()) {
    gm->SaveGame(this);
    return;
  }
  std::string key;
  ArtSave record;
  if (CopyProgress(key, record))
    platform::WriteRecordTexts(platform::Store(), {{key, platform::ToJson(record)}});
}

void PixelArt::LoadArtSave() {
  if (!PixelImage) return;
  const std::string key = SaveKey(PixelImage->ArtId);
  platform::KeyValueStore& store = platform::Store();
  progressLoaded_ = true;
  if (store.HasKey(key)) {
    WrappedTiles.clear();
    if (!ReadStoredIds(store.GetString(key))) {
      WrappedTiles.clear();
      std::fill(listed_.begin(), listed_.end(), 0);
      keepUnreadableProgress_ = true;
    }
    return;
  }
  const int level = (MapManager::instance ? MapManager::instance->CompletedLevelCount() : 0) + 1;
  analytics::MapStarted(level, PixelImage->ArtName);
  Save();
}

bool PixelArt::ReadStoredIds(const std::string& text) {
  const std::string key = SaveKey(PixelImage->ArtId);
  platform::KeyValueStore& store = platform::Store();
  // Each complaint notes the key, so the text is kept under a backup key before it is replaced.
  auto unread = [&](const std::string& line) {
    platform::StoredRecords::NoteUnread(store, key, "PixelArt: " + key + line);
  };
  platform::Json json;
  try {
    json = platform::ParseJson(text);  // refuses deep nesting too
  } catch (const std::exception& error) {
    unread(std::string(" is not readable progress (") + error.what() +
           "); starting with no painted cells, the stored text is kept");
    return false;
  }
  if (!json.is_object()) {
    unread(" is not a progress record; starting with no painted cells, the stored text is kept");
    return false;
  }
  auto found = json.find("CompletedTiles");
  if (found == json.end() || found->is_null()) return true;  // a fresh record: nothing painted
  if (!found->is_array()) {
    unread(
        " has no list of painted cells; starting with no painted cells, the stored text is "
        "kept");
    return false;
  }
  const std::vector<platform::Rgba8>& pixels = PixelImage->Image.Pixels();
  int notNumbers = 0, outside = 0, transparent = 0, repeated = 0;
  WrappedTiles.reserve(found->size());
  for (const platform::Json& item : *found) {
    if (!item.is_number_integer()) {
      ++notNumbers;
      continue;
    }
    const long long id = item.is_number_unsigned()
                             ? static_cast<long long>(std::min<unsigned long long>(
                                   item.get<unsigned long long>(), pixels.size()))
                             : item.get<long long>();
    if (id < 0 || static_cast<unsigned long long>(id) >= pixels.size()) {
      ++outside;
    } else if (pixels[static_cast<size_t>(id)].a == 0) {
      ++transparent;
    } else if (InWrappedTiles(static_cast<int>(id))) {
      ++repeated;
    } else {
      WrappedTiles.push_back(static_cast<int>(id));
      MarkWrapped(static_cast<int>(id));
    }
  }
  const int skipped = notNumbers + outside + transparent + repeated;
  if (skipped > 0) {
    unread(": skipped " + std::to_string(skipped) + " stored cell ids (" + std::to_string(outside) +
           " outside the picture, " + std::to_string(transparent) + " on transparent pixels, " +
           std::to_string(repeated) + " repeated, " + std::to_string(notNumbers) +
           " not whole numbers); kept " + std::to_string(WrappedTiles.size()));
  }
  return true;
}

// ---- end of level ---------------------------------------------------------------------------

bool PixelArt::AllColorsComplete() const {
  for (const auto& colorClass : ColorClasses)
    if (colorClass->paintedCount < static_cast<int>(colorClass->Tiles.size())) return false;
  return true;
}

platform::Routine PixelArt::WaitForEnding() {
  // From the frame after construction on, so a level built complete ends with its camera set.
  co_await NextFrame();
  co_await UntilAllColorsComplete();

  GameManager* gm = GameManager::instance.get();
  UIManager* ui = UIManager::instance.get();
  if (gm) {
    gm->CanMove = false;
    if (gm->InBigView) {
      gm->SwitchToBigview(1.0f);
      if (ui) SetActive(ui->Bigview, false);
      gm->CanMove = false;  // leaving the view lets the player move again; the level is over
    }
  }
  if (ui) SetActive(ui->Ingame, false);

  if (CameraFit* camera = OrthoCamera.get()) {
    const glm::vec3 c = camera->DefBound.center;
    const glm::vec3 e = camera->DefBound.extents;
    camera->targetBounds.center = glm::vec3(c.x, c.y, -e.z);
    camera->HeightMarginPercentage = 35.0f;
    camera->SwitchCamera(true, 1.0f);
  }
  if (gm && gm->CurrentLevel) gm->CurrentLevel->completed = true;

  MapManager* map = MapManager::instance.get();
  const int level = (map ? map->CompletedLevelCount() : 0) + 1;
  analytics::MapCompleted(level, PixelImage->ArtName);
  if (map) {
    // A picture already listed (its progress restored complete) is not counted twice.
    auto& ids = map->CompletedPixelArtIds;
    if (std::find(ids.begin(), ids.end(), PixelImage->ArtId) == ids.end())
      ids.push_back(PixelImage->ArtId);
  }
  // The completed list, every painted cell and the coins still owed for them in one write: a
  // picture is never stored as completed with cells missing from its progress. A large picture
  // takes a while to write, so the worker writes it while the ending plays.
  SaveSoon();
  if (ui) {
    SetActive(ui->Bigview, false);
    SetArrowsActive(ui->RecylceDirection, false);
  }

  co_await WaitForSeconds(1.0f);
  ShowEndScreen();
}

void PixelArt::ShowEndScreen() {
  if (CameraFit* camera = OrthoCamera.get()) {
    const glm::vec3 c = camera->DefBound.center;
    const glm::vec3 e = camera->DefBound.extents;
    platform::Ref<CameraFit> ref(camera);
    platform::DoFloatFromTo(
        *camera, -e.z, -0.5f * e.z,
        [ref, c](float z) {
          if (ref) ref->targetBounds.center = glm::vec3(c.x, c.y, z);
        },
        1.0f);
    camera->HeightMarginPercentage = 52.0f;
    camera->SwitchCamera(true, 1.0f);
  }
  if (UIManager* uiNow = UIManager::instance.get())
    if (uiNow->PaintComplete) uiNow->PaintComplete->gameObject().SetActive(true);
}

platform::WaitUntil PixelArt::UntilAllColorsComplete() {
  // Made outside the routine: a lambda written in a routine would live in its frame, a type
  // without linkage there.
  return platform::WaitUntil([this] { return AllColorsComplete(); });
}
