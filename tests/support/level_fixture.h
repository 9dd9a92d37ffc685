// A headless game world with the map's long-lived objects and a level scene loaded, as the map
// leaves it just before it starts a level. Each fixture starts from an empty store and an empty
// remote configuration.
#pragma once

#include <string>

#include "app/level_scene.h"
#include "game/game_manager.h"
#include "level/art_database.h"
#include "level/paper_tile.h"
#include "level/pixel_art.h"
#include "level/pixel_art_image.h"
#include "platform/core/frame.h"
#include "platform/core/scene.h"
#include "platform/core/templates.h"
#include "platform/core/world.h"
#include "platform/image/image.h"
#include "platform/storage/storage.h"
#include "player/backpack.h"
#include "publisher/quorvane.h"
#include "publisher/remote_config.h"
#include "support/test_pictures.h"

class LevelFixture {
 public:
  static constexpr float kStep = platform::Time::kFixedStep;

  /// Loads the map scene, then the level scene, and runs the frame in which the game manager
  /// loads the save record. `prepare` runs first: it may fill the store or the remote settings.
  template <class Prepare>
  explicit LevelFixture(Prepare prepare) : driver(world) {
    platform::Store().DeleteAll();
    RemoteConfig::GetInstance().ClearForTesting();
    Quorvane::Analytics().Clear();
    prepare();
    app::RegisterScenes(world, {}, app::MapContent::LevelOnly);
    world.scenes().Load(app::kMapScene);
    world.scenes().Load(app::kLevelScene);
    world.RunFrame(kStep);
  }
  LevelFixture() : LevelFixture([] {}) {}

  /// Starts the level of one picture, as the map does with a block's level record.
  PixelArt& Start(const std::string& artId) {
    level = GameManager::Level{};
    level.PixelArtSerilizedId = artId;
    level.PixelArt = ArtDatabase::instance->GetPixelArtObject(artId);
    GameManager::instance->InitializeLevel(level);
    return *level.CurrentPixelart;
  }

  /// Paints one unpainted cell the way every caller does: mark it, then PaintTile.
  static void Paint(PixelArt& art, Tile& tile, bool newpaint = true) {
    tile.Wrapped = true;
    art.PaintTile(tile, newpaint);
  }

  /// A picture of one row of cells: 'A' is red, any other letter blue.
  static platform::Image RowPicture(const std::string& cells) { return LetterRow(cells); }

  /// Papers of a colour in the backpack, each in its stack slot, as printers leave them.
  std::vector<PaperTile*> Carry(Backpack& pack, PixelArt::ColorClass* colour, int count) {
    Backpack::BackpackColor* group = pack.FindColor(colour);
    if (!group) group = pack.AddBackpackColor(colour);
    std::vector<PaperTile*> papers;
    for (int i = 0; i < count; ++i) {
      platform::GameObject* object = world.templates().Instantiate("PaperTile", &pack.transform());
      PaperTile* paper = object->GetComponent<PaperTile>();
      paper->PaperColor = colour->Color;
      object->SetActive(true);
      object->transform().SetLocalPosition(pack.GetStackPos());
      group->PaperTiles.push_back(paper);
      pack.PaperTiles.push_back(paper);
      papers.push_back(paper);
    }
    return papers;
  }

  platform::World world;
  platform::FixedStepDriver driver;
  GameManager::Level level;
};
