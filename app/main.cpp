// Tessera's entry point. Until the window backend lands, the game runs headless: it boots the
// map's long-lived objects and a level scene, builds the chosen picture's level, runs it for a
// while and reports what it built.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/level_scene.h"
#include "game/game_manager.h"
#include "level/art_database.h"
#include "level/pixel_art.h"
#include "level/pixel_art_image.h"
#include "platform/frame.h"
#include "platform/scene.h"
#include "platform/world.h"
#include "publisher/simulated_ad_client.h"

namespace {

void Usage() {
  std::printf(
      "usage: tessera [--picture ID] [--seconds S]\n"
      "  --picture ID  the picture to build (default: the first picture of the map)\n"
      "  --seconds S   how long to run the level headless (default: 1)\n");
}

}  // namespace

int main(int argc, char** argv) {
  std::string picture;
  float seconds = 1.0f;
  for (int i = 1; i < argc; ++i) {
    const bool hasValue = i + 1 < argc;
    if (std::strcmp(argv[i], "--picture") == 0 && hasValue) {
      picture = argv[++i];
    } else if (std::strcmp(argv[i], "--seconds") == 0 && hasValue) {
      seconds = std::strtof(argv[++i], nullptr);
    } else {
      Usage();
      return std::strcmp(argv[i], "--help") == 0 ? 0 : 2;
    }
  }

  std::printf("Tessera %s: no window yet, running the game headless.\n", TESSERA_VERSION);
  platform::World world;
  SimulatedAdClient::InstallNew(world);
  app::RegisterScenes(world);
  world.scenes().Load(app::kMapScene);
  world.scenes().Load(app::kLevelScene);
  world.RunFrame(platform::Time::kFixedStep);

  ArtDatabase* database = ArtDatabase::instance.get();
  if (!database || database->PixelArtImages.empty()) {
    std::fprintf(stderr, "error: no pictures could be loaded\n");
    return 1;
  }
  if (picture.empty()) picture = database->PixelArtImages.front()->ArtId;
  GameManager::Level level;
  level.PixelArtSerilizedId = picture;
  level.PixelArt = database->GetPixelArtObject(picture);
  if (!level.PixelArt) {
    std::fprintf(stderr, "error: no picture with id '%s'\n", picture.c_str());
    return 2;
  }
  GameManager::instance->InitializeLevel(level);
  GameManager::instance->CanMove = true;  // as the map does when it hands a level to the player
  platform::FixedStepDriver(world).RunFor(seconds);

  const PixelArt& art = *level.CurrentPixelart;
  int painted = 0;
  for (const Tile& tile : art.tiles()) painted += tile.Wrapped ? 1 : 0;
  std::printf("Level '%s' (%s): %dx%d, %zu cells (%d painted), %zu colours.\n",
              level.PixelArt->ArtName.c_str(), picture.c_str(), art.width(), art.height(),
              art.tiles().size(), painted, art.ColorClasses.size());
  return 0;
}
