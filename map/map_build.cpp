// MapManager: building the map once from its description (canvases, blocks, symmetric links,
// the canvas borders) and deciding what the player sees first.
#include <algorithm>
#include <limits>

#include "level/art_database.h"
#include "level/pixel_art_image.h"
#include "map/map_manager.h"
#include "map/map_tutorial.h"
#include "map/persistent_ui_manager.h"
#include "map/progression_lost_message.h"
#include "map/pan_zoom.h"
#include "map/pixel_art_block.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/templates.h"
#include "platform/core/world.h"
#include "platform/render/animator.h"
#include "platform/storage/storage.h"
#include "platform/storage/stored_record.h"
#include "platform/ui/ui_rect.h"

namespace {

// World units left around a canvas's blocks inside its border.
constexpr float kCanvasBorderMargin = 25.0f;

bool Contains(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

const std::string& BlockArtId(const PixelArtBlock& block) {
  return block.PixelArtBlockClass.Level.PixelArtSerilizedId;
}

}  // namespace

// The box starts inside out, lo at plus infinity and hi at minus infinity, so the first corner
// sets both ends. If it is still inside out afterwards, no corner was read: either the preview or
// its rectangle is absent, and a box of zero size stands in.
platform::Bounds MapManager::PreviewBox(const PixelArtBlock& block) {
  glm::vec3 lo(std::numeric_limits<float>::infinity());
  glm::vec3 hi(-std::numeric_limits<float>::infinity());
  if (const platform::UIRawImage* preview = block.previewRenderer.get()) {
    if (const auto* rect = preview->gameObject().GetComponent<platform::RectTransform>()) {
      glm::vec3 corners[4];
      rect->GetWorldCorners(corners);
      for (const glm::vec3& corner : corners) {
        lo = glm::min(lo, corner);
        hi = glm::max(hi, corner);
      }
    }
  }
  if (lo.x > hi.x) {
    const glm::vec3 at = block.transform().position();  // no preview: the block's own point
    return platform::Bounds(at, glm::vec3(0.0f));
  }
  return platform::Bounds::FromMinMax(lo, hi);
}

// Blocks come in canvas order, then in order of creation. A picture may stand on several canvases,
// so a search that stops at the first match finds the block on the earliest canvas.
std::vector<PixelArtBlock*> MapManager::AllBlocks() const {
  std::vector<PixelArtBlock*> blocks;
  for (const auto& canvas : CreatedCanvases) {
    if (!canvas) continue;
    for (const auto& block : canvas->Data.CreatedPixelArtBlocks)
      if (block) blocks.push_back(block.get());
  }
  return blocks;
}

// The order matters: all canvases exist before links are mirrored, links are complete before the
// locks are worked out again, and ShowFirst reads those locks last.
void MapManager::LoadCanvases() {
  std::optional<CanvasCluster> cluster = ChooseDescription();
  if (!cluster) return;  // logged: nothing can be built
  // The canvas bounds are measured with the map standing here; FitBorder needs the point to allow
  // for a later move.
  BuiltAt = transform().position();
  for (const PixelCanvas::PixelCanvasClass& data : cluster->PixelCanvasList) LoadCanvas(data);
  // Links are symmetric: a link written on one block opens both.
  for (PixelArtBlock* block : AllBlocks()) {
    for (const auto& linked : block->PixelArtBlockClass.CreatedConnected) {
      if (!linked) continue;
      auto& back = linked->PixelArtBlockClass.CreatedConnected;
      // The search keeps a link from being added twice. If A lists B and B lists nothing, B gains
      // A, and the later visit to B finds A already linked back. A block linked to itself is found
      // as well, so the list being walked never grows.
      if (std::find(back.begin(), back.end(), platform::Ref<PixelArtBlock>(block)) == back.end())
        back.emplace_back(block);
    }
  }
  // Each block was initialised with the links of its own record: a link written only on the
  // other block opens it too, so the lock states are brought up to date before they are used.
  for (PixelArtBlock* block : AllBlocks()) block->CheckLocked();
  BuildMyPictures();
  ShowFirst();
}

// Works in two passes: every block is created first, then each is linked, initialised and
// measured. A link may name a block that comes later in the description, so linking during
// creation would miss it. A canvas that cannot be made is logged and left out, and the others are
// still built.
void MapManager::LoadCanvas(const PixelCanvas::PixelCanvasClass& data) {
  platform::GameObject* canvasObject = world().templates().Instantiate(PixelCanvasRef, &transform());
  PixelCanvas* canvas = canvasObject ? canvasObject->GetComponent<PixelCanvas>() : nullptr;
  if (!canvas) {
    platform::LogError("MapManager: the canvas template \"" + PixelCanvasRef +
                       "\" has no PixelCanvas");
    if (canvasObject) world().Destroy(*canvasObject);
    return;
  }
  canvasObject->transform().SetPosition(data.CanvasPosition);
  canvasObject->SetName(data.CanvasId.empty() ? "PixelCanvas" : data.CanvasId);
  canvas->Data = data;
  // This list is for the live blocks that CreateBlock adds, so it has to start empty.
  canvas->Data.CreatedPixelArtBlocks.clear();
  canvasObject->SetActive(true);
  // After the whole build this is the last canvas made, the one ShowFirst falls back on.
  CurrentCanvas = canvas;

  for (const PixelCanvas::PixelArtBlockClass& element : data.PixelArtBlocks)
    CreateBlock(*canvas, element);

  bool anyBox = false;
  for (const auto& created : canvas->Data.CreatedPixelArtBlocks) {
    PixelArtBlock& block = *created;
    // Ids are matched within this canvas only. An id that matches no created block, for instance
    // one whose template failed, adds no link.
    for (const auto& other : canvas->Data.CreatedPixelArtBlocks)
      if (Contains(block.PixelArtBlockClass.SerializedConnectedId, BlockArtId(*other)))
        block.PixelArtBlockClass.CreatedConnected.push_back(other);
    block.Init();
    // The preview is sized by Init, so the box is right before any grey file exists.
    const platform::Bounds box = PreviewBox(block);
    // The first box replaces the bounds instead of joining them, so their earlier value cannot
    // stretch the border.
    if (anyBox) {
      canvas->CanvasBounds.Encapsulate(box);
    } else {
      canvas->CanvasBounds = box;
      anyBox = true;
    }
  }
  CreatedCanvases.emplace_back(canvas);

  FitBorder(*canvas);
}

// Gives the block its own copy of the description's record, with the picture looked up by id and
// the live references emptied. On failure nothing is added to the canvas, so its list of created
// blocks holds no null from here.
PixelArtBlock* MapManager::CreateBlock(PixelCanvas& canvas,
                                       const PixelCanvas::PixelArtBlockClass& element) {
  platform::GameObject* blockObject =
      world().templates().Instantiate(PixelArtBlockRef, &canvas.transform());
  PixelArtBlock* block = blockObject ? blockObject->GetComponent<PixelArtBlock>() : nullptr;
  if (!block) {
    platform::LogError("MapManager: the block template \"" + PixelArtBlockRef +
                       "\" has no PixelArtBlock");
    if (blockObject) world().Destroy(*blockObject);
    return nullptr;
  }
  ArtDatabase* database = ArtDatabase::instance.get();
  block->PixelArtBlockClass = element;
  PixelCanvas::PixelArtBlockClass& record = block->PixelArtBlockClass;
  record.Level.PixelArt =
      database ? database->GetPixelArtObject(record.Level.PixelArtSerilizedId) : nullptr;
  record.Level.CurrentPixelart.Reset();
  record.CreatedConnected.clear();
  // The block hangs under the canvas, so the description's position is relative to the canvas and
  // not to the world.
  blockObject->transform().SetLocalPosition(element.localPosition);
  blockObject->SetActive(true);
  canvas.Data.CreatedPixelArtBlocks.emplace_back(block);
  return block;
}

void MapManager::FitBorder(PixelCanvas& canvas) {
  platform::SpriteRenderer* border = canvas.CanvasBorder.get();
  if (!border) return;
  // Bounds are kept in the map's space as built (BuiltAt); the map may stand elsewhere now.
  const glm::vec3 shift = transform().position() - BuiltAt;
  const glm::vec3 size = canvas.CanvasBounds.size();
  const float scale = canvas.transform().localScale().x;
  // A scale of zero would make the division below meaningless, so 1 takes its place.
  const float s = scale != 0.0f ? scale : 1.0f;
  border->transform().SetPosition({canvas.CanvasBounds.center.x + shift.x,
                                   border->transform().position().y,
                                   canvas.CanvasBounds.center.z + shift.z});
  // The sprite lies under the scaled canvas, so the world extent is divided by the scale: 75 wide
  // plus 25 at scale 0.5 gives 200. The sprite's second dimension follows the world z extent, and
  // the x scale serves for both.
  border->size = {(size.x + kCanvasBorderMargin) / s, (size.z + kCanvasBorderMargin) / s};
}

// The first case that applies wins: an unfinished start picture is loaded, then a level that was
// being played is resumed, and otherwise the camera is put on the last painted block or a
// substitute for it.
void MapManager::ShowFirst() {
  // The start block: the first block of canvas 0 that shows the first picture.
  PixelArtBlock* start = nullptr;
  if (!CreatedCanvases.empty() && CreatedCanvases.front()) {
    for (const auto& block : CreatedCanvases.front()->Data.CreatedPixelArtBlocks)
      if (block && StartLevel && block->PixelArtBlockClass.Level.PixelArt == StartLevel) {
        start = block.get();
        break;
      }
  }
  platform::KeyValueStore& store = platform::Store();
  if (start && !start->PixelArtBlockClass.Level.completed) {
    // A new player. One whose progress belonged to the earlier map layout ("save") is offered
    // the compensation once; anyone else can never be.
    PersistentUIManager* persistent = PersistentUIManager::instance.get();
    ProgressionLostMessage* message =
        persistent ? persistent->NewMapProgressionLost.get() : nullptr;
    if (message) {
      if (store.HasKey(kOldSaveKey)) {
        // When no compensation is shown the old key goes, so the next start takes the other
        // branch. When it is shown the key stays for now.
        if (!message->ShowCompensation()) store.DeleteKey(kOldSaveKey);
      } else {
        platform::WriteStoredInt(store, message->CompensationId, 1);
      }
    }
    StartRoutine(LoadGame(*start));
    return;
  }
  // This does not return: the resume and camera steps below still run.
  if (start && CompletedLevelCount() == 1) StartMapTutorialAfter(*start);

  if (store.HasKey(kCurrentlyPlayedKey)) {
    const std::string played = store.GetString(kCurrentlyPlayedKey);
    PixelArtBlock* found = nullptr;
    for (PixelArtBlock* block : AllBlocks())
      if (!played.empty() && BlockArtId(*block) == played) {
        found = block;
        break;
      }
    if (found) {
      // The unlocked flag is read just below, so it is refreshed first.
      found->CheckLocked();
      const bool completed = found->PixelArtBlockClass.Level.completed;
      platform::LogInfo(played + "- " + (completed ? "True" : "False") + " - " +
                        (found->unlocked ? "True" : "False"));
    }
    // A stored block that is missing, finished or locked is not resumed. The key is then emptied,
    // not deleted, and the search above lets an empty id match no block.
    if (found && !found->PixelArtBlockClass.Level.completed && found->unlocked)
      CurrentlyPlayedPixelArt = found;
    else
      store.SetString(kCurrentlyPlayedKey, "");
  }
  if (PixelArtBlock* resume = CurrentlyPlayedPixelArt.get()) {
    StartRoutine(LoadGame(*resume));
    return;
  }
  // With no record of a painted block, the camera, the player's marker and LastPainted are left
  // alone.
  if (!store.HasKey(kLastPaintedKey)) return;

  const std::string lastId = store.GetString(kLastPaintedKey);
  PixelArtBlock* frame = nullptr;
  for (PixelArtBlock* block : AllBlocks())
    if (BlockArtId(*block) == lastId) {
      frame = block;
      break;
    }
  // The stored id may name a picture that no longer has a block. The last canvas then offers its
  // first open, unfinished block, and failing that a random one.
  if (!frame && CurrentCanvas) {
    const auto& blocks = CurrentCanvas->Data.CreatedPixelArtBlocks;
    for (const auto& block : blocks)
      if (block && block->unlocked && !block->PixelArtBlockClass.Level.completed) {
        frame = block.get();
        break;
      }
    // Any block of the last canvas, the last one included; none when the canvas is empty.
    if (!frame && !blocks.empty())
      frame = blocks[static_cast<size_t>(platform::random::Range(0, static_cast<int>(blocks.size())))]
                  .get();
  }
  LastPainted = frame;
  if (!frame) return;
  if (PlayerIdenticator) PlayerIdenticator->transform().SetPosition(frame->transform().position());
  // Input stays locked until the camera has arrived; the callback below is what opens it again.
  LockInteract = true;
  // A finished block brings its unfinished neighbours into view. If A is done and links to B, also
  // done, and C, not done, the camera takes in A and C. An unfinished block is shown alone.
  std::vector<platform::Ref<PixelArtBlock>> focus{frame};
  if (frame->PixelArtBlockClass.Level.completed)
    for (const auto& opened : frame->PixelArtBlockClass.CreatedConnected)
      if (opened && !opened->PixelArtBlockClass.Level.completed) focus.push_back(opened);
  // The callback may run after the map is destroyed, so it holds a reference it can test, not a
  // bare pointer.
  platform::Ref<MapManager> self(this);
  FocusCamera(focus, 0.0f).OnComplete([self] {
    if (self) self->LockInteract = false;
  });
}
