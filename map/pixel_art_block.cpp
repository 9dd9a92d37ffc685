// PixelArtBlock: completion, lock state and marks, the preview and its grey cache file, play.
#include "map/pixel_art_block.h"

#include "map/map_manager.h"
#include "platform/storage/storage.h"

std::string PixelArtBlock::GrayscalePath(const std::string& artId) {
  return platform::DataFolder() + "/Grayscale/" + artId + "_Grayscaled";
}

void PixelArtBlock::Init() {}
void PixelArtBlock::CheckLocked() {}
void PixelArtBlock::Play() {
  if (MapManager* map = MapManager::instance.get()) StartRoutine(map->LoadGame(*this));
}
platform::Routine PixelArtBlock::GeneratePreview() { co_return; }
platform::Routine PixelArtBlock::ConvertToGrayscale() { co_return; }
void PixelArtBlock::LoadGrayScaled() {}
