// The host's start-up flow and the picture-to-picture loop.
#include "app/game_session.h"

#include "app/level_scene.h"

#include <algorithm>

#include "level/art_database.h"
#include "level/pixel_art_image.h"
#include "map/map_manager.h"
#include "map/paint_complete.h"
#include "map/ui_manager.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/core/world.h"
#include "platform/storage/storage.h"

namespace app {
namespace {

// One line when this run's progress will not be saved; nothing for a writable store.
void TellWhereProgressGoes() {
  const platform::StoreMode mode = platform::Store().Mode();
  if (mode == platform::StoreMode::kWritable) return;
  const std::string folder = platform::DataFolder();
  platform::LogError(mode == platform::StoreMode::kReadOnly
                         ? "Progress will not be saved: the data folder " + folder +
                               " can only be read, so the game plays on from what it holds"
                         : "Progress will not be saved: the store in the data folder " + folder +
                               " cannot be opened, so the game starts as for a new player");
}

}  // namespace

void GameSession::Boot(platform::World& world) {
  TellWhereProgressGoes();
  RegisterScenes(world);
  world.scenes().Load(kMapScene);
  world.scenes().Load(kLevelScene);
}

std::vector<PictureEntry> GameSession::Pictures() {
  std::vector<PictureEntry> out;
  const ArtDatabase* database = ArtDatabase::instance.get();
  if (!database) return out;
  for (const auto& picture : database->PixelArtImages)
    if (picture) out.push_back({picture->ArtId, picture->ArtName});
  return out;
}

std::string GameSession::NextPicture(const std::vector<PictureEntry>& pictures,
                                     const std::string& id) {
  for (size_t i = 0; i + 1 < pictures.size(); ++i)
    if (pictures[i].id == id) return pictures[i + 1].id;
  return id;
}

std::string GameSession::NextOpenPicture(const std::vector<PictureEntry>& pictures,
                                         const std::vector<std::string>& completed,
                                         const std::string& id) {
  size_t start = 0;
  for (size_t i = 0; i < pictures.size(); ++i)
    if (pictures[i].id == id) start = i + 1;
  for (size_t k = 0; k < pictures.size(); ++k) {
    const std::string& candidate = pictures[(start + k) % pictures.size()].id;
    if (std::find(completed.begin(), completed.end(), candidate) == completed.end())
      return candidate;
  }
  return std::string();
}

std::string GameSession::StartPicture() {
  const std::vector<PictureEntry> pictures = Pictures();
  if (pictures.empty()) return std::string();
  const MapManager* map = MapManager::instance.get();
  const std::string open =
      map ? NextOpenPicture(pictures, map->CompletedPixelArtIds, std::string()) : std::string();
  return open.empty() ? pictures.front().id : open;
}

bool GameSession::Start(const std::string& id, std::string& error) {
  ArtDatabase* database = ArtDatabase::instance.get();
  if (!database || database->PixelArtImages.empty()) {
    error = "no pictures could be loaded";
    return false;
  }
  GameManager* manager = GameManager::instance.get();
  if (!manager) {
    error = "the level scene has no game manager";
    return false;
  }
  if (!manager->SaveLoaded()) {
    error = "the level scene has not loaded the save record yet";
    return false;
  }
  const std::string picture = id.empty() ? database->PixelArtImages.front()->ArtId : id;
  auto level = std::make_unique<GameManager::Level>();
  level->PixelArtSerilizedId = picture;
  level->PixelArt = database->GetPixelArtObject(picture);
  if (!level->PixelArt) {
    error = "no picture with id '" + picture + "' (--list shows them)";
    return false;
  }
  manager->InitializeLevel(*level);
  if (!level->CurrentPixelart) {
    error = "the level of '" + picture + "' could not be built";
    return false;
  }
  manager->CanMove = true;  // as the map does when it hands the level over
  previous_ = std::move(level_);
  level_ = std::move(level);
  pictureId_ = picture;
  return true;
}

bool GameSession::Restart(platform::World& world, const std::string& id,
                          const std::function<void()>& frame, std::string& error) {
  const GameManager* old = GameManager::instance.get();
  // The new scene's manager sets the money from the stored record: store what was earned since.
  GameManager::SaveNow();
  world.scenes().Load(kLevelScene);
  // The new scene's manager replaces the old one as the scene comes up and loads the save on its
  // first tick, a frame later: the level is built after both.
  constexpr int kMaxFrames = 10;
  auto ready = [old] {
    const GameManager* manager = GameManager::instance.get();
    return manager && manager != old && manager->SaveLoaded();
  };
  for (int i = 0; frame && i < kMaxFrames && !ready(); ++i) frame();
  return Start(id, error);
}

void GameSession::DeclineEndScreen() {
  UIManager* ui = UIManager::instance.get();
  PaintComplete* screen = ui ? ui->PaintComplete.get() : nullptr;
  if (!screen || !screen->gameObject().activeInHierarchy()) return;
  if (platform::UIButton* decline = screen->Nothanks.get();
      decline && decline->gameObject().activeInHierarchy())
    decline->Press();
}

}  // namespace app
