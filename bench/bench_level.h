// A benchmark's level: the game's scenes booted from an empty store and one generated picture
// built as the map builds a level.
#pragma once

#include <string>
#include <utility>

#include "app/level_scene.h"
#include "game/game_manager.h"
#include "level/art_database.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/image/image.h"
#include "platform/storage/storage.h"

/// False when the picture cannot be added or its level is not built.
inline bool StartBenchLevel(platform::World& world, GameManager::Level& level,
                            const std::string& id, platform::Image image) {
  platform::Store().DeleteAll();
  app::RegisterScenes(world, {}, app::MapContent::LevelOnly);
  world.scenes().Load(app::kMapScene);
  world.scenes().Load(app::kLevelScene);
  world.RunFrame(platform::Time::kFixedStep);
  if (!ArtDatabase::instance || !ArtDatabase::instance->AddPicture(id, id, std::move(image)))
    return false;
  level.PixelArtSerilizedId = id;
  level.PixelArt = ArtDatabase::instance->GetPixelArtObject(id);
  GameManager::instance->InitializeLevel(level);
  return level.CurrentPixelart != nullptr;
}
