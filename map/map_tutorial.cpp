// MapTutorial: the stored state and the highlight's routine.
#include "map/map_tutorial.h"

#include <cmath>
#include <limits>
#include <string>

#include "game/game_manager.h"
#include "level/pixel_art_image.h"
#include "map/map_manager.h"
#include "map/persistent_ui_manager.h"
#include "map/pixel_art_block.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/storage/storage.h"
#include "platform/storage/stored_record.h"
#include "platform/ui/ui_rect.h"

namespace {

// One pulse of the glow and one bob of the hand, seconds.
constexpr float kMtPulseSeconds = 1.2f;
constexpr float kMtBobSeconds = 0.8f;
// How far the hand's image travels toward the button and back, interface units.
constexpr float kMtBobUnits = 18.0f;
constexpr float kMtTwoPi = 6.2831853f;

std::string MtArtId(const PixelArtBlock* block) {
  if (!block) return "";
  const PixelArtImage* picture = block->PixelArtBlockClass.Level.PixelArt;
  return picture ? picture->ArtId : block->PixelArtBlockClass.Level.PixelArtSerilizedId;
}

// The size of the screen in interface units: the persistent interface's root, else this
// canvas's own root.
glm::vec2 MtInterfaceSize(const platform::Component& inside) {
  if (PersistentUIManager* persistent = PersistentUIManager::instance.get())
    if (platform::RectTransform* root = persistent->CanvasRectTransform.get()) return root->size();
  platform::RectTransform* own = nullptr;
  for (platform::Transform* t = &inside.transform(); t; t = t->parent())
    if (auto* rect = t->gameObject().GetComponent<platform::RectTransform>()) own = rect;
  return own ? own->size() : glm::vec2(720.0f, 1280.0f);
}

}  // namespace

void MapTutorial::Awake() {
  LoadState();
}

void MapTutorial::LoadState() {
  if (loaded_) return;
  loaded_ = true;
  tutorialCompleted = platform::ReadStoredInt(platform::Store(), kCompletedKey, 0);
}

void MapTutorial::Update() {
  const float t = static_cast<float>(world().time().unscaledTime);
  const float pulse = 0.5f + 0.5f * std::sin(t * kMtTwoPi / kMtPulseSeconds);
  if (platform::UIImage* image = glow.get()) {
    image->color.a = 0.45f + 0.45f * pulse;
    image->transform().SetLocalScale(glm::vec3(0.96f + 0.08f * pulse, 0.96f + 0.08f * pulse, 1.0f));
  }
  if (platform::RectTransform* root = hand.get(); root && root->transform().childCount() > 0) {
    // The image points up at the button from below: it bobs up toward it and back.
    const float bob = 0.5f + 0.5f * std::sin(t * kMtTwoPi / kMtBobSeconds);
    platform::Transform& image = *root->transform().GetChild(0);
    glm::vec3 at = image.localPosition();
    at.y = -kMtBobUnits * bob;
    image.SetLocalPosition(at);
  }
}

platform::Routine MapTutorial::StartMapTutorial(platform::Ref<PixelArtBlock> block) {
  const platform::Ref<MapTutorial> self(this);
  const std::uint64_t generation = ++generation_;
  LoadState();
  platform::LogInfo(MtArtId(block.get()) + " Tutorial");
  if (tutorialCompleted == 1) co_return;
  const MapManager* map = MapManager::instance.get();
  const platform::Ref<PixelArtBlock> playedAtStart =
      map ? map->CurrentlyPlayedPixelArt : platform::Ref<PixelArtBlock>();
  if (Judge(block.get(), playedAtStart.get()) == Next::Abandon) {
    Hide();  // a highlight shown for an earlier start goes too
    co_return;
  }
  gameObject().SetActive(true);
  co_await NextFrame{};

  for (;;) {
    // The routine belongs to the map: this tutorial may be gone, or a later start runs.
    if (!self || self->generation_ != generation) co_return;
    const Next next = Judge(block.get(), playedAtStart.get());
    if (next == Next::Abandon) {
      Hide();
      co_return;
    }
    if (next == Next::Done) {
      tutorialCompleted = 1;
      platform::WriteStoredInt(platform::Store(), kCompletedKey, 1);
      Hide();
      co_return;
    }
    Place(*block);
    target_ = block;
    co_await NextFrame{};
  }
}

MapTutorial::Next MapTutorial::Judge(const PixelArtBlock* target,
                                     const PixelArtBlock* playedAtStart) const {
  const MapManager* map = MapManager::instance.get();
  if (!target || !map || target->PixelArtBlockClass.Level.completed) return Next::Abandon;
  const PixelArtBlock* played = map->CurrentlyPlayedPixelArt.get();
  if (played == target) return Next::Done;
  // A level is up: the target's (its block becomes the played one in a moment), or another's.
  // A level scene whose level is not built yet says nothing yet.
  const GameManager* gm = GameManager::Shown();
  if (gm && gm->CurrentLevel)
    return gm->CurrentLevel == &target->PixelArtBlockClass.Level ? Next::Done : Next::Abandon;
  // Another picture was started from the map.
  if (played && played != playedAtStart) return Next::Abandon;
  return Next::Follow;
}

void MapTutorial::Place(const PixelArtBlock& block) {
  platform::Camera* camera = platform::Camera::Main(world());
  platform::UIImage* image = point.get();
  if (!camera || !image) return;
  platform::RectTransform* rect = image->gameObject().GetComponent<platform::RectTransform>();
  const platform::RectTransform* border =
      block.Border ? block.Border->gameObject().GetComponent<platform::RectTransform>() : nullptr;
  if (!rect || !border) return;

  // The block's rectangle on screen, in interface units about the screen's centre.
  const glm::vec2 r = MtInterfaceSize(*this);
  glm::vec2 lo(std::numeric_limits<float>::infinity());
  glm::vec2 hi(-std::numeric_limits<float>::infinity());
  glm::vec3 corners[4];
  border->GetWorldCorners(corners);
  for (const glm::vec3& corner : corners) {
    const glm::vec3 v = camera->WorldToViewportPoint(corner);
    const glm::vec2 p(v.x * r.x - r.x * 0.5f, v.y * r.y - r.y * 0.5f);
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  const platform::Transform& centre =
      block.previewRenderer ? block.previewRenderer->transform() : block.transform();
  const glm::vec3 screen = camera->WorldToScreenPoint(centre.position());
  image->transform().SetPosition({screen.x, screen.y, 0.0f});
  rect->SetSizeDelta(2.0f * (hi - lo));

  if (platform::RectTransform* pointer = hand.get()) {
    const platform::GameObject* button = block.UnlockedButton.get();
    const glm::vec3 target =
        camera->WorldToScreenPoint(button ? button->transform().position() : centre.position());
    pointer->transform().SetPosition({target.x, target.y, 0.0f});
  }
}

void MapTutorial::Hide() {
  target_.Reset();
  gameObject().SetActive(false);
}
