// The arrows: look when enabled, then each frame the target, the point 2 units from the
// character toward it, the pointer's turn, and the body shown only while the cluster is
// off-screen.
#include "player/color_direction.h"

#include <cmath>

#include "platform/core/geometry.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "player/backpack.h"
#include "player/player_controller.h"

namespace {

/// Farthest an arrow sits from the character, world units.
constexpr float kArrowReach = 2.0f;
constexpr float kDegreesPerRadian = 57.29578f;

bool AnyUnwrapped(const PixelArt::ColorGroups& group) {
  for (const Tile* tile : group.Tiles)
    if (!tile->Wrapped) return true;
  return false;
}

// The floor square a cell's background covers.
platform::Bounds CellSquare(const Tile& tile) {
  glm::vec3 size(1.0f, 0.0f, 1.0f);
  if (tile.connectedPixelArt) size *= tile.connectedPixelArt->transform().lossyScale();
  return platform::Bounds(tile.position(), size);
}

// A cell is visible when its square is in the camera's view. `cluster` holds every square the
// cluster ever had (it only loses cells), so a cluster wholly off-screen costs one test.
bool AnyCellVisible(const PixelArt::ColorGroups& group, const platform::Bounds& cluster,
                    const platform::Camera::View& view) {
  if (!view.IsVisible(cluster)) return false;
  for (const Tile* tile : group.Tiles)
    if (view.IsVisible(CellSquare(*tile))) return true;
  return false;
}

// The main camera's view of this frame, taken by the first arrow that asks: every arrow of
// the frame projects with the same matrices, and the main camera is looked up once.
struct ArrowsView : platform::WorldService {
  int frame = -1;
  bool seen = false;  // a main camera was there this frame
  platform::Camera::View view;
};

const platform::Camera::View* FrameView(platform::World& world) {
  ArrowsView& shared = world.Get<ArrowsView>();
  const int frame = world.time().frameCount;
  if (shared.frame != frame) {
    shared.frame = frame;
    const platform::Camera* camera = platform::Camera::Main(world);
    shared.seen = camera != nullptr;
    if (camera) shared.view = camera->CurrentView();
  }
  return shared.seen ? &shared.view : nullptr;
}

}  // namespace

void ColorDirection::OnEnable() {
  // A trash-can arrow keeps the tint its template was given.
  if (BackgroundColor && connectedColorClass) BackgroundColor->color = connectedColorClass->Color;
  if (Color) Color->SetActive(!isTrashCan);
  if (Trash) Trash->SetActive(isTrashCan);
}

void ColorDirection::Update() {
  PlayerController* player = PlayerController::instance.get();
  if (!player) return;

  // The target; an arrow with nothing left to point at hides itself, and no longer ticks from
  // the next frame on.
  glm::vec3 target;
  if (isTrashCan) {
    if (!Pos) return;
    target = Pos->transform().position();
    if (!player->Backpack || player->Backpack->BackpackColors.empty())
      gameObject().SetActive(false);
  } else {
    if (!conntectedColorGroup) return;
    target = conntectedColorGroup->centercalculated;
    if (!AnyUnwrapped(*conntectedColorGroup)) gameObject().SetActive(false);
  }

  const glm::vec3 from = player->transform().position();
  const float distance = glm::length(target - from);
  const glm::vec3 point =
      distance > kArrowReach ? from + (target - from) * kArrowReach / distance : target;

  const platform::Camera::View* view = FrameView(world());
  if (!view) return;
  const glm::vec3 screenPoint = view->WorldToScreenPoint(point);
  // The HUD is a screen-space canvas: one world unit per pixel from the bottom-left corner.
  transform().SetPosition({screenPoint.x, screenPoint.y, 0.0f});

  const glm::vec3 arrow = transform().position();
  const glm::vec3 character = view->WorldToScreenPoint(from);
  const float angle = std::atan2(arrow.y - character.y, arrow.x - character.x) * kDegreesPerRadian;
  // The pointer rests pointing up the screen.
  if (Direction) Direction->transform().SetEulerAngles({0.0f, 0.0f, angle - 90.0f});

  if (!isTrashCan && Holder) {
    // Painting only takes cells out of a cluster, so the box stays a cover until one is added.
    if (clusterBoxFor_ != conntectedColorGroup ||
        conntectedColorGroup->Tiles.size() > clusterBoxCells_) {
      clusterBoxFor_ = conntectedColorGroup;
      clusterBoxCells_ = conntectedColorGroup->Tiles.size();
      clusterBox_ = platform::Bounds();
      bool first = true;
      for (const Tile* tile : conntectedColorGroup->Tiles) {
        const platform::Bounds square = CellSquare(*tile);
        if (first)
          clusterBox_ = square;
        else
          clusterBox_.Encapsulate(square);
        first = false;
      }
    }
    Holder->SetActive(!AnyCellVisible(*conntectedColorGroup, clusterBox_, *view));
  }
}
