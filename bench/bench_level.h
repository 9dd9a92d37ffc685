// A benchmark's level: the game's scenes booted from an empty store and one generated picture
// built as the map builds a level.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "app/level_scene.h"
#include "game/game_manager.h"
#include "level/art_database.h"
#include "level/pixel_art.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/image/image.h"
#include "platform/storage/storage.h"
#include "platform/storage/stored_record.h"

/// The game's scenes from an empty store, as the map leaves them before it starts a level.
inline void BootBenchScenes(platform::World& world) {
  platform::Store().DeleteAll();
  app::RegisterScenes(world, {}, app::MapContent::LevelOnly);
  world.scenes().Load(app::kMapScene);
  world.scenes().Load(app::kLevelScene);
  world.RunFrame(platform::Time::kFixedStep);
}

/// The level of one picture in booted scenes. False when the picture cannot be added or its
/// level is not built. `painted`: cell ids (pixel indices) stored as the picture's progress
/// before the level is built, so it starts with them painted as a returning player's would.
inline bool BuildBenchLevel(platform::World& world, GameManager::Level& level,
                            const std::string& id, platform::Image image,
                            const std::vector<int>& painted = {}) {
  if (!ArtDatabase::instance || !ArtDatabase::instance->AddPicture(id, id, std::move(image)))
    return false;
  if (!painted.empty()) {
    PixelArt::ArtSave progress;
    progress.ArtId = id;
    progress.CompletedTiles = painted;
    if (!platform::WriteRecord(platform::Store(), PixelArt::SaveKey(id), progress)) return false;
  }
  level.PixelArtSerilizedId = id;
  level.PixelArt = ArtDatabase::instance->GetPixelArtObject(id);
  GameManager::instance->InitializeLevel(level);
  (void)world;
  return level.CurrentPixelart != nullptr;
}

/// Both: the scenes booted, then the level built.
inline bool StartBenchLevel(platform::World& world, GameManager::Level& level,
                            const std::string& id, platform::Image image,
                            const std::vector<int>& painted = {}) {
  BootBenchScenes(world);
  return BuildBenchLevel(world, level, id, std::move(image), painted);
}
