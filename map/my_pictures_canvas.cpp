// MapManager: the "My pictures" canvas, the player's imported pictures after the built-in
// canvases, always open; blocks come and go as pictures are imported and removed.
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "game/game_manager.h"
#include "level/art_database.h"
#include "level/my_pictures.h"
#include "level/pixel_art_image.h"
#include "map/map_manager.h"
#include "map/pixel_art_block.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/storage/storage.h"

namespace {

// Blocks stand in two columns, this far apart centre to centre: room for the largest imported
// picture (64 cells) and its frame.
constexpr float kMyColumnGap = 76.0f;
constexpr float kMyRowGap = 76.0f;
// The first row's centre lies this far beyond the last built-in canvas's far edge.
constexpr float kMyCanvasGap = 80.0f;

// Whether a level is shown over the map (its scenery active).
bool LevelShown() {
  const GameManager* gm = GameManager::instance.get();
  return gm && gm->GameScene && gm->GameScene->activeSelf();
}

}  // namespace

void MapManager::BuildMyPictures() {
  const ArtDatabase* database = ArtDatabase::instance.get();
  if (!database) return;
  for (const auto& picture : database->PixelArtImages)
    if (picture && my_pictures::IsImportedId(picture->ArtId)) AddMyPicture(picture->ArtId);
}

PixelArtBlock* MapManager::AddMyPicture(const std::string& artId) {
  PixelCanvas* canvas = MyPicturesCanvas.get();
  if (!canvas) {
    const platform::Ref<PixelCanvas> current = CurrentCanvas;
    // Beyond the far edge (-z) of every canvas built so far, in the map's space as built.
    float farEdge = 0.0f;
    for (const auto& built : CreatedCanvases)
      if (built) farEdge = std::min(farEdge, built->CanvasBounds.min().z - BuiltAt.z);
    PixelCanvas::PixelCanvasClass data;
    data.CanvasId = kMyPicturesCanvas;
    data.CanvasPosition = transform().position() + glm::vec3(0.0f, 0.0f, farEdge - kMyCanvasGap);
    const size_t before = CreatedCanvases.size();
    LoadCanvas(data);
    CurrentCanvas = current;  // the canvas framed when nothing else is stays a built-in one
    if (CreatedCanvases.size() == before || !CreatedCanvases.back()) return nullptr;  // logged
    MyPicturesCanvas = CreatedCanvases.back();
    canvas = MyPicturesCanvas.get();
  } else if (std::find(CreatedCanvases.begin(), CreatedCanvases.end(), MyPicturesCanvas) ==
             CreatedCanvases.end()) {
    canvas->gameObject().SetActive(true);  // it was put away when its last picture went
    CreatedCanvases.push_back(MyPicturesCanvas);
  }
  PixelCanvas::PixelArtBlockClass element;
  element.Level.PixelArtSerilizedId = artId;
  PixelArtBlock* block = CreateBlock(*canvas, element);
  if (!block) return nullptr;
  block->AlwaysOpen = true;
  block->Init();
  if (LevelShown()) {
    // Shown with the others when the map comes back.
    block->marksShown = false;
    block->gameObject().SetActive(false);
  }
  LayOutMyPictures();
  return block;
}

void MapManager::LayOutMyPictures() {
  PixelCanvas* canvas = MyPicturesCanvas.get();
  if (!canvas) return;
  auto& blocks = canvas->Data.CreatedPixelArtBlocks;
  blocks.erase(std::remove_if(blocks.begin(), blocks.end(), [](const auto& b) { return !b; }),
               blocks.end());
  const glm::vec3 shift = transform().position() - BuiltAt;
  bool anyBox = false;
  for (size_t i = 0; i < blocks.size(); ++i) {
    // Two columns, screen left then right (screen right is world -x), rows down the screen.
    const bool lone = blocks.size() == 1;
    const float x = lone ? 0.0f : (i % 2 == 0 ? 0.5f : -0.5f) * kMyColumnGap;
    blocks[i]->transform().SetLocalPosition({x, 0.0f, -static_cast<float>(i / 2) * kMyRowGap});
    platform::Bounds box = PreviewBox(*blocks[i]);
    box.center -= shift;
    if (anyBox) {
      canvas->CanvasBounds.Encapsulate(box);
    } else {
      canvas->CanvasBounds = box;
      anyBox = true;
    }
  }
  if (!anyBox) {
    // No picture left: the canvas is put away (kept: a level loaded behind the map may still
    // point at a block under it).
    canvas->gameObject().SetActive(false);
    CreatedCanvases.erase(
        std::remove(CreatedCanvases.begin(), CreatedCanvases.end(), MyPicturesCanvas),
        CreatedCanvases.end());
    return;
  }
  FitBorder(*canvas);
}

PixelArtBlock* MapManager::FindMyPicture(const std::string& artId) const {
  const PixelCanvas* canvas = MyPicturesCanvas.get();
  if (!canvas) return nullptr;
  for (const auto& block : canvas->Data.CreatedPixelArtBlocks)
    if (block && block->PixelArtBlockClass.Level.PixelArtSerilizedId == artId) return block.get();
  return nullptr;
}

bool MapManager::RemoveMyPicture(const std::string& artId) {
  PixelArtBlock* block = FindMyPicture(artId);
  if (!block) return false;
  // A level of it loaded behind the map is let go first: its queued save lands before the
  // picture's records go, and it saves nothing of the picture afterwards.
  GameManager* gm = GameManager::instance.get();
  const bool levelLoaded = gm && gm->CurrentLevel == &block->PixelArtBlockClass.Level;
  if (gm) gm->FlushSaves();
  if (levelLoaded) gm->CurrentLevel = nullptr;
  if (!my_pictures::Remove(artId)) return false;
  CompletedPixelArtIds.erase(
      std::remove(CompletedPixelArtIds.begin(), CompletedPixelArtIds.end(), artId),
      CompletedPixelArtIds.end());
  if (const std::string grey = PixelArtBlock::GrayscalePath(artId); !grey.empty()) {
    std::error_code ignored;
    std::filesystem::remove(grey, ignored);
  }
  platform::KeyValueStore& store = platform::Store();
  if (CurrentlyPlayedPixelArt == block) {
    CurrentlyPlayedPixelArt.Reset();
    store.SetString(kCurrentlyPlayedKey, "");
    if (ReturnPaintingButton) ReturnPaintingButton->SetActive(false);
  }
  if (LastPainted == block) LastPainted.Reset();
  if (store.GetString(kLastPaintedKey) == artId) store.DeleteKey(kLastPaintedKey);

  auto& blocks = MyPicturesCanvas->Data.CreatedPixelArtBlocks;
  blocks.erase(std::remove(blocks.begin(), blocks.end(), platform::Ref<PixelArtBlock>(block)),
               blocks.end());
  // The level loaded behind the map still holds the block's record and the picture: the block
  // is only put away and the picture kept in memory for the rest of the run.
  if (levelLoaded)
    block->gameObject().SetActive(false);
  else
    world().Destroy(block->gameObject());
  if (ArtDatabase* database = ArtDatabase::instance.get()) database->RetirePicture(artId);
  LayOutMyPictures();
  return true;
}
