// The fuzz targets' shared data folder, level scene pieces and failure stop.
#include "fuzz/fuzz_support.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "app/level_scene.h"
#include "map/camera_fit.h"
#include "map/ui_manager.h"
#include "platform/core/templates.h"
#include "platform/image/image.h"
#include "platform/storage/storage.h"
#include "player/printer.h"

namespace fuzz {

namespace {

std::string& FuzzFolder() {
  static std::string folder;
  return folder;
}

void RemoveFuzzFolder() {
  // With an error_code, a removal that fails at exit is ignored instead of throwing.
  std::error_code ignored;
  if (!FuzzFolder().empty()) std::filesystem::remove_all(FuzzFolder(), ignored);
}

const std::vector<GameManager::Upgrade>& GameUpgrades() {
  static const std::vector<GameManager::Upgrade> table =
      app::LoadUpgradeTable(platform::AssetsFolder() + "/config/upgrades.json");
  return table;
}

// Six by four, three colours and a transparent corner: small enough to build in a moment,
// with ids that are outside, transparent, repeated or fine.
platform::Image FuzzPicture() {
  // 24 cells, so ids 0 to 23 lie inside. Row 1 turns 6 cells blue, column 2 gets 2 green ones and
  // the corner is cleared, leaving 15 red and 23 paintable in all.
  platform::Image image(6, 4, platform::Rgba8{200, 40, 40, 255});
  for (int x = 0; x < 6; ++x) image.SetPixel(x, 1, platform::Rgba8{40, 40, 200, 255});
  for (int y = 2; y < 4; ++y) image.SetPixel(2, y, platform::Rgba8{40, 200, 40, 255});
  image.SetPixel(5, 3, platform::Rgba8{0, 0, 0, 0});
  return image;
}

}  // namespace

void PrepareProcess() {
  static bool prepared = false;
  if (prepared) return;
  prepared = true;
  const char* base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
  std::string pattern = std::string(base) + "/tessera-fuzz-XXXXXX";
  // mkdtemp fills in the X's in place, so pattern holds the real path from here on.
  if (mkdtemp(pattern.data()) == nullptr) Fail("cannot make a data folder under " + pattern);
  FuzzFolder() = pattern;
  // Registered after FuzzFolder() has made its static string: exit work runs in reverse order, so
  // the string still exists when the handler reads it.
  std::atexit(RemoveFuzzFolder);
  platform::SetDataFolder(pattern);
}

std::string Text(const std::uint8_t* data, std::size_t size) {
  // An empty input may come with a null pointer, so data is not touched when size is 0.
  return size == 0 ? std::string() : std::string(reinterpret_cast<const char*>(data), size);
}

void Fail(const std::string& what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
  // abort runs no atexit handlers, so a failed run leaves its data folder on disk.
  std::abort();
}

LevelScene::LevelScene() {
  world.templates().Register(
      "Printer",
      [](platform::World& w, platform::Transform* parent) -> platform::GameObject& {
        platform::GameObject& root = w.CreateObject("Printer", parent, false);
        root.AddComponent<Printer>();
        return root;
      },
      false);
  // The map reads the completed list here, so a target must put its record in the store before it
  // constructs the scene.
  map = &world.CreateObject("Map").AddComponent<MapManager>();
  platform::GameObject& uiObject = world.CreateObject("UI");
  UIManager& ui = uiObject.AddComponent<UIManager>();
  ui.Bigview = &world.CreateObject("Bigview", &uiObject.transform());
  ui.Return = &world.CreateObject("Return", &uiObject.transform(), false);
  ui.Ingame = &world.CreateObject("Ingame", &uiObject.transform());

  platform::GameObject& playerObject = world.CreateObject("Player");
  player = &playerObject.AddComponent<PlayerController>();
  backpack = &world.CreateObject("Backpack", &playerObject.transform()).AddComponent<Backpack>();
  player->Backpack = backpack;

  // Inactive while the fields below are filled: Awake looks up the upgrades by name to attach
  // their actions, and would find none in an empty table.
  platform::GameObject& managerObject = world.CreateObject("GameManager", nullptr, false);
  gm = &managerObject.AddComponent<GameManager>();
  // A copy, so levels and prices changed by one input do not reach the shared table or the next
  // scene.
  gm->upgrades = GameUpgrades();
  gm->PrintersPos = &world.CreateObject("PrintersPos");
  gm->ArtCenter = &world.CreateObject("ArtCenter");
  gm->PlayerController = player;
  gm->CurrentLevel = &level;
}

void LevelScene::Start() {
  gm->gameObject().SetActive(true);
  driver.Step();
}

PixelArt& LevelScene::BuildPicture() {
  picture.ArtId = "fuzz";
  picture.ArtName = "Fuzz";
  picture.Image = FuzzPicture();
  level.PixelArtSerilizedId = picture.ArtId;
  level.PixelArt = &picture;
  // Inactive until the picture and camera are set, since construction needs them.
  platform::GameObject& object = world.CreateObject("PixelArt", nullptr, false);
  PixelArt& art = object.AddComponent<PixelArt>();
  art.PixelImage = &picture;
  art.OrthoCamera = &world.CreateObject("OrthoCamera").AddComponent<CameraFit>();
  object.SetActive(true);  // construction, which reads the stored progress, runs now
  // From here a SaveGame without an argument finds this picture through CurrentLevel and stores
  // its progress too.
  level.CurrentPixelart = &art;
  return art;
}

}  // namespace fuzz
