// The host's start-up flow, where the game is, and a player's taps on the map.
#include "app/game_session.h"

#include "app/level_scene.h"
#include "app/loading.h"

#include <algorithm>

#include "level/art_database.h"
#include "level/my_pictures.h"
#include "level/pixel_art_image.h"
#include "map/map_manager.h"
#include "map/map_tutorial.h"
#include "map/paint_complete.h"
#include "map/pixel_art_block.h"
#include "map/ui_manager.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/storage/storage.h"
#include "platform/ui/ui_rect.h"
#include "services/rate_screen.h"

namespace app {
namespace {

// One line when this run's progress will not be saved; nothing for a writable store.
void TellWhereProgressGoes() {
  const platform::StoreMode mode = platform::Store().Mode();
  if (mode == platform::StoreMode::kWritable) return;
  const std::string folder = platform::DataFolder();
  // Writable stores have already returned, so any mode other than read-only gets the second
  // message.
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
  RegisterLoadingScene(world);
  // Both registrations come before this call, which asks for the loading scene by its name.
  world.scenes().Load(kLoadingScene);  // it brings the map scene up in the background
}

std::vector<PictureEntry> GameSession::Pictures() {
  std::vector<PictureEntry> out;
  const ArtDatabase* database = ArtDatabase::instance.get();
  if (!database) return out;
  for (const auto& picture : database->PixelArtImages)
    if (picture && !my_pictures::IsImportedId(picture->ArtId))
      out.push_back({picture->ArtId, picture->ArtName});
  return out;
}

namespace {

bool OpenToPlay(const PixelArtBlock& block) {
  return block.unlocked && !block.PixelArtBlockClass.Level.completed;
}

}  // namespace

PixelArtBlock* GameSession::BlockInPlay() {
  const MapManager* map = MapManager::instance.get();
  PixelArtBlock* block = map ? map->CurrentlyPlayedPixelArt.get() : nullptr;
  const GameManager* gm = GameManager::instance.get();
  // The map's block and the game manager must agree on the very same Level object, compared by
  // address. While they differ, no level counts as in play.
  if (!block || !gm || gm->CurrentLevel != &block->PixelArtBlockClass.Level) return nullptr;
  return GameManager::Shown() && block->PixelArtBlockClass.Level.CurrentPixelart ? block : nullptr;
}

bool GameSession::MapAtRest() {
  const MapManager* map = MapManager::instance.get();
  return map && !map->CreatedCanvases.empty() && !map->LockInteract && !GameManager::Shown();
}

bool GameSession::RunUntilSettled(const Frame& frame, long long maxFrames) {
  for (long long i = 0; i < maxFrames; ++i) {
    // Tested before each frame, so a game that is already settled returns true without running
    // one.
    if (BlockInPlay() || MapAtRest()) return true;
    frame();
  }
  // The loop ends right after a frame, so this looks at what the last one brought. With maxFrames
  // 0 it just reports the present state.
  return BlockInPlay() || MapAtRest();
}

PixelArtBlock* GameSession::FindBlock(const std::string& id) {
  const MapManager* map = MapManager::instance.get();
  if (!map) return nullptr;
  for (PixelArtBlock* block : map->AllBlocks())
    if (block->PixelArtBlockClass.Level.PixelArtSerilizedId == id) return block;
  return nullptr;
}

PixelArtBlock* GameSession::BlockToPlay() {
  const MapManager* map = MapManager::instance.get();
  if (!map) return nullptr;
  if (const MapTutorial* tutorial = map->MapTutorial.get())
    if (PixelArtBlock* pointed = tutorial->target(); pointed && OpenToPlay(*pointed))
      return pointed;
  for (const auto& framed : map->FramedBlocks)
    if (framed && OpenToPlay(*framed)) return framed.get();
  for (PixelArtBlock* block : map->AllBlocks())
    if (OpenToPlay(*block)) return block;
  return nullptr;
}

bool GameSession::TapBlock(platform::World& world, PixelArtBlock& block, const Frame& frame) {
  platform::Camera* camera = platform::Camera::Main(world);
  platform::GameObject* button = block.UnlockedButton.get();
  if (!camera || !button || !button->activeInHierarchy()) return false;
  const auto* rect = button->GetComponent<platform::RectTransform>();
  glm::vec3 corners[4];
  if (rect) {
    rect->GetWorldCorners(corners);
  } else {
    // Without a rectangle all four corners take the button's position, so the average below gives
    // that same point.
    corners[0] = corners[1] = corners[2] = corners[3] = button->transform().position();
  }
  // The mean of the corners is the middle of the button: corners (0,0), (0,2), (4,2) and (4,0) sum
  // to (8,4), and a quarter of that is (2,1).
  const glm::vec3 centre = (corners[0] + corners[1] + corners[2] + corners[3]) * 0.25f;
  const glm::vec3 screen = camera->WorldToScreenPoint(centre);
  platform::Input& input = world.Get<platform::Input>();
  constexpr int kFinger = 7;
  const MapManager* map = MapManager::instance.get();
  // Read before the touch, so that a move already running is not mistaken for the result of this
  // tap.
  const bool wasLocked = map && map->LockInteract;
  input.SetTouch(kFinger, glm::vec2(screen));
  frame();
  // The press gets a whole frame before the release, and the release gets its own, so the game
  // sees the two as separate steps.
  input.ReleaseTouch(kFinger);
  frame();
  // The tap landed when the map started moving into the level.
  return map && !wasLocked && map->LockInteract;
}

bool GameSession::PlayPicture(const std::string& id, const Frame& frame, std::string& error) {
  // 3600 frames, granted separately to each of the three waits below: settling, going back to the
  // map and bringing the level up.
  constexpr long long kSettleFrames = 60 * 60;
  if (!RunUntilSettled(frame, kSettleFrames)) {
    error = "the map did not come up";
    return false;
  }
  MapManager* map = MapManager::instance.get();
  PixelArtBlock* target = FindBlock(id);
  if (!map || !target) {
    error = map ? "no picture with id '" + id + "' on the map (--list shows them)"
                : "the map could not be built";
    return false;
  }
  // The picture is already being played, so its level is left running rather than loaded again.
  if (BlockInPlay() == target) return true;
  if (BlockInPlay()) {
    if (UIManager* ui = UIManager::instance.get()) ui->ReturnToMap();
    for (long long i = 0; i < kSettleFrames && !MapAtRest(); ++i) frame();
  }
  // Starts the load directly on the block instead of touching its button, so neither the lock nor
  // the camera's view matters. The routine needs the frames run below to get anywhere.
  target->StartRoutine(map->LoadGame(*target));
  for (long long i = 0; i < kSettleFrames && BlockInPlay() != target; ++i) frame();
  // The wait also ends when its frames run out, so the block is checked again before success is
  // reported.
  if (BlockInPlay() != target) {
    error = "the level of '" + id + "' did not come up";
    return false;
  }
  return true;
}

void GameSession::DeclineEndScreen() {
  UIManager* ui = UIManager::instance.get();
  PaintComplete* screen = ui ? ui->PaintComplete.get() : nullptr;
  if (!screen || !screen->gameObject().activeInHierarchy()) return;
  // Screen and button are tested separately, as the screen can be up before its button is. Until
  // both are active a call does nothing, so it can be repeated every frame.
  if (platform::UIButton* decline = screen->Nothanks.get();
      decline && decline->gameObject().activeInHierarchy())
    decline->Press();
}

bool GameSession::RatingAsked() {
  const RateScreen* rate = RateScreen::instance.get();
  // Either flag, rated or voted, is enough to end the wait for a star, even with the prompt still
  // on screen.
  return rate && !rate->rated && !rate->voted && rate->RateUI &&
         rate->RateUI->activeInHierarchy();
}

bool GameSession::AnswerRating(int stars) {
  if (!RatingAsked() || stars < 1 || stars > 5) return false;
  // RatingAsked returned true just above, which means the instance is not null here.
  const RateScreen& rate = *RateScreen::instance;
  // Stars count from 1 and the list from 0, so star 5 is entry 4. A shorter list or an empty slot
  // gives false.
  if (static_cast<size_t>(stars) > rate.stars.size() || !rate.stars[size_t(stars - 1)]) return false;
  platform::UIButton* button =
      rate.stars[size_t(stars - 1)]->gameObject().GetComponent<platform::UIButton>();
  // The result is that of Press itself, or false when the star's object carries no button.
  return button && button->Press();
}

bool GameSession::EndScreenShown() {
  UIManager* ui = UIManager::instance.get();
  // Looks at the screen alone, so it can be true while DeclineEndScreen still finds no active
  // button to press.
  return ui && ui->PaintComplete && ui->PaintComplete->gameObject().activeInHierarchy();
}

}  // namespace app
