// ReplayScreen: starting and ending the end screen's replay, its camera, and saving it.
#include "map/replay_screen.h"

#include "game/game_manager.h"
#include "level/pixel_art.h"
#include "level/pixel_art_image.h"
#include "map/camera_fit.h"
#include "map/floor_replay.h"
#include "map/picture_replay.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/storage/download.h"

namespace {

// The camera's blend into and out of the replay's view, seconds.
constexpr float kFrameSeconds = 0.5f;
// The whole picture, centred, with the least height the end-of-level sequence first shows.
constexpr float kReplayMargin = 35.0f;

// Both PixelArt and CurrentPixelart are checked here, so callers may dereference either one once
// the result is non-null. Completion is not checked; Replay tests that itself.
GameManager::Level* FinishedLevel() {
  GameManager* gm = GameManager::instance.get();
  GameManager::Level* level = gm ? gm->CurrentLevel : nullptr;
  return level && level->PixelArt && level->CurrentPixelart ? level : nullptr;
}

void ShowIfAny(const platform::Ref<platform::GameObject>& object, bool shown) {
  if (object && object->activeSelf() != shown) object->SetActive(shown);
}

}  // namespace

// Looked up afresh on each call, so the answer follows the current level. Null until Replay has
// added the component to that level's picture.
FloorReplay* ReplayScreen::Floor() const {
  GameManager::Level* level = FinishedLevel();
  return level ? level->CurrentPixelart->gameObject().GetComponent<FloorReplay>() : nullptr;
}

void ReplayScreen::Replay() {
  GameManager::Level* level = FinishedLevel();
  if (replaying_ || !level || !level->completed) return;
  PixelArt& art = *level->CurrentPixelart;
  if (!art.floor()) return;
  // Kept in the member because Save exports the same order later, even after EndReplay.
  order_ = replay::Order(level->PixelArt->Image, art.WrappedTiles, true);
  FloorReplay* floor = Floor();
  // EndReplay only stops the component, so a second replay of the same picture reuses it.
  if (!floor) floor = &art.gameObject().AddComponent<FloorReplay>();
  floor->floor = platform::Ref<platform::CellFloor>(*art.floor());
  floor->Play(order_, seconds);
  if (CameraFit* camera = art.OrthoCamera.get()) {
    // The framing must be stored before it is overwritten below. The replaying_ test above keeps a
    // second call from storing the replay's own framing as the one to restore.
    framedBounds_ = camera->targetBounds;
    framedMargin_ = camera->HeightMarginPercentage;
    const glm::vec3 c = camera->DefBound.center;
    const glm::vec3 e = camera->DefBound.extents;
    // Only the centre moves: x and y come from DefBound, z is its negated depth extent. A centre
    // of (4, 6, 1) with extents.z of 3 gives (4, 6, -3).
    camera->targetBounds.center = glm::vec3(c.x, c.y, -e.z);
    camera->HeightMarginPercentage = kReplayMargin;
    camera->SwitchCamera(true, kFrameSeconds);
  }
  replaying_ = true;
  for (const auto& object : Hidden) ShowIfAny(object, false);
  ShowIfAny(Bar, true);
  if (Status) Status->text = "";
  if (SaveButton) SaveButton->interactable = true;
}

void ReplayScreen::EndReplay() {
  if (!replaying_) return;
  // Cleared before any object is switched, so a nested call through OnDisable returns at once.
  replaying_ = false;
  if (FloorReplay* floor = Floor()) floor->Stop();
  GameManager::Level* level = FinishedLevel();
  // With the level gone there is no camera to restore, but the end screen's objects still come
  // back below.
  if (CameraFit* camera = level ? level->CurrentPixelart->OrthoCamera.get() : nullptr) {
    camera->targetBounds = framedBounds_;
    camera->HeightMarginPercentage = framedMargin_;
    camera->SwitchCamera(true, kFrameSeconds);
  }
  ShowIfAny(Bar, false);
  for (const auto& object : Hidden) ShowIfAny(object, true);
}

void ReplayScreen::Save() {
  GameManager::Level* level = FinishedLevel();
  if (!level) return;
  const replay::Exported exported = replay::Export(*level->PixelArt, order_, seconds);
  if (!exported.Ok()) {
    platform::LogError("Replay: " + exported.error);
    if (Status) Status->text = "Could not save the replay";
    // The button stays usable after a failure, so the player can try again.
    return;
  }
  for (const std::string& file : exported.files) platform::LogInfo("Replay saved: " + file);
  if (Status) Status->text = platform::DownloadAvailable() ? "Downloaded" : "Saved in Replays";
  if (SaveButton) SaveButton->interactable = false;  // once is enough
}

void ReplayScreen::Update() {
  if (!replaying_) return;
  FloorReplay* floor = Floor();
  // A floor that has vanished or stopped playing also ends the replay, so the end screen cannot
  // stay hidden.
  if (!floor || !floor->playing() ||
      (floor->done() && floor->elapsed() >= seconds + replay::kHoldSeconds))
    EndReplay();
}
