// What the fuzz targets share: a data folder of their own, the level scene pieces that load the
// save record and the painting progress, and a check that stops the run as a crash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "game/game_manager.h"
#include "level/pixel_art.h"
#include "level/pixel_art_image.h"
#include "map/map_manager.h"
#include "platform/core/frame.h"
#include "platform/core/world.h"
#include "player/backpack.h"
#include "player/player_controller.h"

namespace fuzz {

// Once a process: a fresh data folder (in memory under /dev/shm where there is one, so the
// store's synced writes cost little), removed again at exit; the assets folder of the build.
void PrepareProcess();

// The input as text, zero bytes and all.
std::string Text(const std::uint8_t* data, std::size_t size);

// Prints what failed and aborts, which libFuzzer reports with the input that caused it.
[[noreturn]] void Fail(const std::string& what);
#define TESSERA_FUZZ_CHECK(condition, what) \
  do {                                      \
    if (!(condition)) ::fuzz::Fail(what);   \
  } while (false)

// The level scene as far as loading is concerned: the map (which reads the completed list when
// created), the player with a backpack, and the game manager with the game's upgrade table,
// inactive until Start(). Everything lives in its own world and goes with it.
class LevelScene {
 public:
  LevelScene();
  // Activates the game manager and runs its first frame, which loads the save record.
  void Start();
  // Builds a painting level of a small picture with artId "fuzz" (its progress under
  // "Art_fuzz"), as the map starts a level.
  PixelArt& BuildPicture();

  platform::World world;
  platform::FixedStepDriver driver{world};
  MapManager* map = nullptr;
  GameManager* gm = nullptr;
  PlayerController* player = nullptr;
  Backpack* backpack = nullptr;
  GameManager::Level level;
  PixelArtImage picture;
};

}  // namespace fuzz
