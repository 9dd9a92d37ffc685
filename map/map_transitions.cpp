// MapManager: the moves between the map and a level (into a block's level, back into the level
// left waiting, back to the map) and the camera move that frames blocks.
#include <cmath>
#include <limits>

#include "game/game_manager.h"
#include "level/pixel_art.h"
#include "level/pixel_art_image.h"
#include "map/map_manager.h"
#include "map/map_tutorial.h"
#include "map/pan_zoom.h"
#include "map/persistent_ui_manager.h"
#include "map/pixel_art_block.h"
#include "map/ui_manager.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/core/world.h"
#include "platform/input/joystick.h"
#include "platform/render/animator.h"
#include "platform/render/camera.h"
#include "platform/render/camera_brain.h"
#include "platform/storage/storage.h"
#include "platform/ui/ui.h"
#include "services/rate_screen.h"
#include "player/player_controller.h"

namespace {

void SetShown(const platform::Ref<platform::GameObject>& object, bool shown) {
  if (object) object->SetActive(shown);
}

void ShowJoystick(GameManager& gm, bool shown) {
  if (gm.PlayerController && gm.PlayerController->Joystick)
    gm.PlayerController->Joystick->gameObject().SetActive(shown);
}

// The level's scenery, its interface and the player's moves, together.
void ShowLevel(GameManager& gm, bool shown) {
  SetShown(gm.GameScene, shown);
  if (shown) {
    gm.ReleaseMovement();  // unless a menu or the whole-picture view left open still holds it
  } else {
    gm.CanMove = false;
  }
  if (UIManager* ui = UIManager::instance.get()) SetShown(ui->Ingame, shown);
}

// The dissolve over a cut from a level's overview to the map.
constexpr float kCutFadeSeconds = 0.6f;

const std::string& ArtIdOf(const PixelArtBlock& block) {
  return block.PixelArtBlockClass.Level.PixelArtSerilizedId;
}

// The waits of the moves, made outside the routines: a lambda written in a routine would live in
// its frame, a type without linkage there.

// Until the scene is loaded and held (or its load failed).
platform::WaitUntil UntilLoaded(platform::SceneLoad load) {
  return platform::WaitUntil([load] { return load.progress() >= 0.9f || load.isDone(); });
}

// Until the scene is active and its own game manager, not `previous`, has loaded the save.
platform::WaitUntil UntilNewLevelReady(platform::SceneLoad load,
                                       platform::Ref<GameManager> previous) {
  return platform::WaitUntil([load, previous] {
    const GameManager* gm = GameManager::instance.get();
    return load.isDone() && gm && gm != previous.get() && gm->SaveLoaded();
  });
}

}  // namespace

bool MapManager::IsLevelLoadedFor(const PixelArtBlock& block) const {
  return GameManager::instance && CurrentlyPlayedPixelArt == &block;
}

void MapManager::ShowOnlyBlock(const PixelArtBlock* shown) {
  for (PixelArtBlock* block : AllBlocks())
    if (block != shown) block->gameObject().SetActive(shown == nullptr);
}

void MapManager::SetBlocksTakePresses(bool take) {
  for (PixelArtBlock* block : AllBlocks()) {
    block->marksShown = take;
    block->CheckLocked();
    platform::GameObject& target =
        block->Canvas ? block->Canvas->gameObject() : block->gameObject();
    auto* group = target.GetComponent<platform::CanvasGroup>();
    if (!group) group = &target.AddComponent<platform::CanvasGroup>();
    group->blocksRaycasts = take;
    group->interactable = take;
  }
}

void MapManager::FadePreview(PixelArtBlock& block, const glm::vec4& colour, float seconds) {
  platform::UIRawImage* preview = block.previewRenderer.get();
  if (!preview) return;
  platform::Ref<platform::UIRawImage> ref(preview);
  platform::DoColor(
      *preview, [ref] { return ref ? ref->color : glm::vec4(0.0f); },
      [ref](glm::vec4 value) {
        if (ref) ref->color = value;
      },
      colour, seconds);
}

void MapManager::SetMapCameraLive(bool live) {
  if (!PanZoom || !PanZoom->VirtualCamera) return;
  // Leaving a view that looks straight down (the picture's overview, low over it and drawn
  // orthographically until a moment ago) the map's camera takes over at once: a blend from
  // there would pass through a close-up of the floor.
  platform::Camera* camera = platform::Camera::Main(world());
  auto* brain = camera ? camera->gameObject().GetComponent<platform::CameraBrain>() : nullptr;
  if (live && brain && camera->transform().forward().y < -0.99f) {
    brain->CutToNext();
    if (PersistentUIManager* persistent = PersistentUIManager::instance.get())
      persistent->FadeCurtain(kCutFadeSeconds);
  }
  PanZoom->VirtualCamera->SetEnabled(live);
}

platform::Tween MapManager::FocusCamera(const std::vector<platform::Ref<PixelArtBlock>>& blocks,
                                        float tweentime) {
  glm::vec3 lo(std::numeric_limits<float>::infinity());
  glm::vec3 hi(-std::numeric_limits<float>::infinity());
  for (const auto& block : blocks) {
    if (!block) continue;  // gone: skipped
    const platform::Bounds box = PreviewBox(*block);
    lo = glm::min(lo, box.min());
    hi = glm::max(hi, box.max());
    platform::LogInfo(ArtIdOf(*block));
  }
  if (!PanZoom) return {};
  if (lo.x <= hi.x) FramedBlocks = blocks;
  platform::Transform& rig = PanZoom->transform();
  // Nothing to frame: the rig stays, and the move completes at once.
  if (lo.x > hi.x) return platform::DoMove(rig, rig.position(), 0.0f);
  const glm::vec3 centre = (lo + hi) * 0.5f;
  const float width = hi.x - lo.x;
  const float height = std::clamp(2.0f * width + 25.0f, PanZoom->zoomOutMin, PanZoom->zoomOutMax);
  PanZoom->ZoomAmount = height;
  const glm::vec3 target(centre.x, height, centre.z);
  if (tweentime <= 0.0f) rig.SetPosition(target);  // placed at once
  return platform::DoMove(rig, target, std::max(tweentime, 0.0f));
}

platform::Routine MapManager::LoadGame(PixelArtBlock& block) {
  platform::Ref<PixelArtBlock> chosen(block);
  platform::GameObject* marker = PlayerIdenticator ? &PlayerIdenticator->gameObject() : nullptr;
  if (marker) marker->SetActive(true);
  platform::LogInfo("Load game : " + ArtIdOf(block));
  SetShown(ReturnPaintingButton, false);
  if (IsLevelLoadedFor(block)) {
    StartRoutine(ContinuePlaying());
    co_return;
  }
  if (LockInteract) co_return;
  LockInteract = true;

  // The marker runs to the block, turning toward it (a zero direction keeps its heading).
  const glm::vec3 to = block.transform().position();
  if (marker && PlayerIdenticator) {
    platform::Ref<platform::Animator> animator = PlayerIdenticator;
    platform::Transform& runner = marker->transform();
    platform::DoMove(runner, to, 1.0f)
        .OnStart([animator] {
          if (animator) animator->SetBool("Run", true);
        })
        .OnComplete([animator] {
          if (animator) animator->SetBool("Run", false);
        });
    glm::vec3 direction = to - runner.position();
    direction.y = 0.0f;
    if (glm::length(direction) > 1e-4f) {
      const glm::vec3 euler = runner.localEulerAngles();
      const float yaw = glm::degrees(std::atan2(direction.x, direction.z));
      platform::DoLocalRotate(runner, glm::vec3(euler.x, yaw, euler.z), 1.0f);
    }
  }
  platform::Tween focus = FocusCamera({chosen}, 1.0f);

  // The next level scene's manager sets the money from the stored record: store it first.
  GameManager::SaveNow();
  platform::Ref<GameManager> previous = GameManager::instance;
  platform::SceneLoad load = world().scenes().LoadAsync(kLevelScene);
  load.SetAllowSceneActivation(false);
  co_await UntilLoaded(load);
  co_await WaitForEndOfFrame{};
  co_await platform::WaitForTween(focus);
  load.SetAllowSceneActivation(true);
  SetShown(InMapUI, false);
  if (load.failed()) platform::LogError("Load game: the level scene could not be loaded");
  // The level is built once the new scene's manager has replaced the old one and loaded the
  // save record.
  co_await UntilNewLevelReady(load, previous);
  if (!chosen) co_return;
  if (marker) marker->SetActive(false);
  GameManager& gm = *GameManager::instance;
  gm.InitializeLevel(chosen->PixelArtBlockClass.Level);
  gm.CanMove = true;
  co_await WaitForEndOfFrame{};
  if (!chosen) co_return;

  ShowOnlyBlock(chosen.get());
  SetShown(chosen->Border ? platform::Ref<platform::GameObject>(chosen->Border->gameObject())
                          : platform::Ref<platform::GameObject>(),
           false);
  FadePreview(*chosen, glm::vec4(0.0f), 2.0f);
  SetBlocksTakePresses(false);

  // One continuous space: the map moves so the block lies over the picture's centre, and the
  // main camera moves with it so the view does not jump before the level camera takes over.
  if (::PixelArt* art = chosen->PixelArtBlockClass.Level.CurrentPixelart.get()) {
    const glm::vec3 before = transform().position();
    transform().SetPosition(glm::vec3(0.0f));
    const glm::vec3 b = chosen->transform().position();
    const glm::vec3 c = art->ImageBound.center;
    transform().SetPosition({c.x - b.x, 0.0f, c.z - b.z});
    if (platform::Camera* camera = platform::Camera::Main(world()))
      camera->transform().SetPosition(camera->transform().position() + transform().position() -
                                      before);
  }
  SetMapCameraLive(false);

  CurrentlyPlayedPixelArt = chosen;
  LastPainted = chosen;
  platform::Store().SetString(kLastPaintedKey, ArtIdOf(*chosen));
  platform::Store().SetString(kCurrentlyPlayedKey, ArtIdOf(*chosen));
}

void MapManager::ContinePlay() {
  StartRoutine(ContinuePlaying());
}

platform::Routine MapManager::ContinuePlaying() {
  LockInteract = true;
  SetShown(ReturnPaintingButton, false);
  if (PlayerIdenticator) PlayerIdenticator->gameObject().SetActive(false);
  SetShown(InMapUI, false);
  platform::Ref<PixelArtBlock> played = CurrentlyPlayedPixelArt;
  platform::Tween focus = FocusCamera({played}, 1.0f);
  co_await platform::WaitForTween(focus);
  GameManager* gm = GameManager::instance.get();
  if (!gm || !played) {
    platform::LogError("Continue playing: no level is waiting behind the map");
    LockInteract = false;
    co_return;
  }
  ShowLevel(*gm, true);
  ShowOnlyBlock(played.get());
  if (::PixelArt* art = played->PixelArtBlockClass.Level.CurrentPixelart.get())
    art->gameObject().SetActive(true);
  if (played->Border) played->Border->gameObject().SetActive(false);
  FadePreview(*played, glm::vec4(0.0f), 2.0f);
  SetBlocksTakePresses(false);
  SetMapCameraLive(false);
  ShowJoystick(*gm, true);
}

void MapManager::SwitchToMap(const std::vector<platform::Ref<PixelArtBlock>>& focusOnSwitch) {
  LockInteract = true;
  if (PlayerIdenticator) PlayerIdenticator->gameObject().SetActive(true);
  GameManager* gm = GameManager::instance.get();
  if (gm) ShowJoystick(*gm, false);
  if (platform::Store().HasKey(GameManager::kSaveKey)) ReadCompletedList();
  if (gm && gm->InBigView) gm->SwitchToBigview(0.0f);
  if (gm) ShowLevel(*gm, false);
  for (PixelArtBlock* block : AllBlocks()) {
    block->gameObject().SetActive(true);
    block->Init();
  }
  SetBlocksTakePresses(true);
  PixelArtBlock* played = CurrentlyPlayedPixelArt.get();
  if (played) {
    if (played->Border) played->Border->gameObject().SetActive(true);
    FadePreview(*played, glm::vec4(1.0f), 2.0f);
  }
  SetMapCameraLive(true);
  SetShown(InMapUI, true);
  if (played && !played->PixelArtBlockClass.Level.completed) {
    SetShown(ReturnPaintingButton, true);
    // The block's preview, rebuilt from the stored progress, shows in the level's place.
    if (::PixelArt* art = played->PixelArtBlockClass.Level.CurrentPixelart.get())
      art->gameObject().SetActive(false);
  } else {
    SetShown(ReturnPaintingButton, false);
  }
  if (focusOnSwitch.empty()) {
    LockInteract = false;
    return;
  }
  platform::Ref<MapManager> self(this);
  FocusCamera(focusOnSwitch, 1.0f).OnComplete([self] {
    if (self) self->LockInteract = false;
  });
  TutorialCheck();
  // From the third finished picture on, the map asks once for a rating (until it is answered).
  if (played && played->PixelArtBlockClass.Level.completed && CompletedLevelCount() >= 3)
    if (RateScreen* rate = RateScreen::instance.get()) rate->ShowReview();
}

void MapManager::TutorialCheck() {
  if (CompletedLevelCount() == 1 && CurrentlyPlayedPixelArt)
    StartMapTutorialAfter(*CurrentlyPlayedPixelArt);
  platform::LogInfo("Completed pictures: " + std::to_string(CompletedLevelCount()));
}

void MapManager::StartMapTutorialAfter(const PixelArtBlock& finished) {
  const auto& linked = finished.PixelArtBlockClass.CreatedConnected;
  if (!MapTutorial || linked.empty() || !linked.front()) return;  // nothing to point at
  StartRoutine(MapTutorial->StartMapTutorial(linked.front()));
}
