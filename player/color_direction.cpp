// The arrows: each frame their hiding rules; when drawn, the target, the point 2 units from the
// character toward it, the pointer's turn and the body shown only while the cluster is
// off-screen, for every shown arrow in one pass, then one stamp of the template's look per arrow
// whose body shows.
#include "player/color_direction.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "map/ui_manager.h"
#include "platform/core/log.h"
#include "platform/core/templates.h"
#include "platform/core/world.h"
#include "player/backpack.h"
#include "player/player_controller.h"

namespace {

/// Farthest an arrow sits from the character, world units.
constexpr float kArrowReach = 2.0f;
constexpr float kDegreesPerRadian = 57.29578f;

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

}  // namespace

// ---- ColorDirection ----------------------------------------------------------------------

void ColorDirection::SetActive(bool value) {
  if (value && !active_) tint_ = connectedColorClass ? connectedColorClass->Color : templateTint_;
  active_ = value;
}

float ColorDirection::pointerTurn() const {
  // The pointer rests pointing up the screen.
  return std::atan2(pointer_.y, pointer_.x) * kDegreesPerRadian - 90.0f;
}

void ColorDirection::Update(bool carrying) {
  if (isTrashCan) {
    if (Pos && !carrying) active_ = false;
  } else if (conntectedColorGroup) {
    const std::vector<Tile*>& tiles = conntectedColorGroup->Tiles;
    if (paintedLead_ > tiles.size()) paintedLead_ = 0;
    while (paintedLead_ < tiles.size() && tiles[paintedLead_]->Wrapped) ++paintedLead_;
    if (paintedLead_ == tiles.size()) active_ = false;
  }
}

void ColorDirection::Place(const Frame& frame) {
  glm::vec3 target;
  if (isTrashCan) {
    if (!Pos) return;
    target = Pos->transform().position();
  } else {
    if (!conntectedColorGroup) return;
    target = conntectedColorGroup->centercalculated;
  }

  const glm::vec3 offset = target - frame.from;
  const float distance = glm::length(offset);
  const glm::vec3 point =
      distance > kArrowReach ? frame.from + offset * (kArrowReach / distance) : target;
  if (!frame.view) return;
  // The HUD is a screen-space canvas: one world unit per pixel from the bottom-left corner.
  position_ = glm::vec2(frame.view->WorldToScreenPoint(point));
  const glm::vec2 away = position_ - frame.fromOnScreen;
  const float length = glm::length(away);
  pointer_ = length > 0.0f ? away / length : glm::vec2(1.0f, 0.0f);

  if (isTrashCan) return;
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
  holderShown_ = !AnyCellVisible(*conntectedColorGroup, clusterBox_, *frame.view);
}

// ---- DirectionArrows ---------------------------------------------------------------------

DirectionArrows& DirectionArrows::Of(UIManager& ui) {
  platform::GameObject& holder =
      ui.ColorDirectionParent ? *ui.ColorDirectionParent : ui.gameObject();
  if (DirectionArrows* arrows = holder.GetComponent<DirectionArrows>()) return *arrows;
  return holder.AddComponent<DirectionArrows>();
}

bool DirectionArrows::EnsureLook() {
  UIManager* ui = UIManager::instance.get();
  if (!ui) return false;
  if (look_ && lookTemplate_ == ui->ColorDirection) return true;
  if (look_) world().Destroy(look_->gameObject());
  look_ = nullptr;
  lookTemplate_ = ui->ColorDirection;
  // Kept inactive: the stamps draw it, never the canvas itself.
  platform::GameObject* copy = world().templates().Instantiate(lookTemplate_, &transform());
  if (!copy) return false;
  if (copy->activeSelf()) copy->SetActive(false);
  ColorDirectionLook* look = copy->GetComponent<ColorDirectionLook>();
  if (!look) {
    platform::LogError("DirectionArrows: the template \"" + lookTemplate_ + "\" has no arrow look");
    world().Destroy(*copy);
    return false;
  }
  look_ = look;
  if (!stamps_) stamps_ = gameObject().AddComponent<platform::UIStamps>();
  stamps_->look = *copy;
  stamps_->turning = look->Direction;
  stamps_->tinted = look->BackgroundColor;
  stamps_->markedOnly = look->Trash;
  stamps_->unmarkedOnly = look->Color;
  stamps_->source = [this](std::vector<platform::UIStamps::Stamp>& out) { Gather(out); };
  return true;
}

ColorDirection* DirectionArrows::Create() {
  if (!EnsureLook()) return nullptr;
  ColorDirection* arrow;
  if (spare_.empty()) {
    if (made_ == blocks_.size() * kBlock)
      blocks_.push_back(std::make_unique<ColorDirection[]>(kBlock));
    arrow = &blocks_[made_ / kBlock][made_ % kBlock];
    ++made_;
  } else {
    arrow = spare_.back();
    spare_.pop_back();
  }
  *arrow = ColorDirection();
  if (look_->BackgroundColor) arrow->templateTint_ = look_->BackgroundColor->color;
  return arrow;
}

void DirectionArrows::Release(ColorDirection* arrow) {
  if (!arrow) return;
  if (PixelArt::ColorGroups* group = arrow->group(); group && group->ColorDirection == arrow)
    group->ColorDirection = nullptr;
  *arrow = ColorDirection();
  spare_.push_back(arrow);
}

void DirectionArrows::Update() {
  UIManager* ui = UIManager::instance.get();
  PlayerController* player = PlayerController::instance.get();
  if (!ui || !player) return;
  const bool carrying = player->Backpack && !player->Backpack->BackpackColors.empty();
  for (const auto* list : {&ui->ColorDirections, &ui->RecylceDirection})
    for (ColorDirection* arrow : *list)
      if (arrow && arrow->activeSelf()) arrow->Update(carrying);
}

void DirectionArrows::Place() {
  UIManager* ui = UIManager::instance.get();
  PlayerController* player = PlayerController::instance.get();
  if (!ui || !player) return;
  ColorDirection::Frame frame;
  frame.from = player->transform().position();
  platform::Camera::View view;
  if (const platform::Camera* camera = platform::Camera::Main(world())) {
    view = camera->CurrentView();
    frame.view = &view;
    frame.fromOnScreen = glm::vec2(view.WorldToScreenPoint(frame.from));
  }
  for (const auto* list : {&ui->ColorDirections, &ui->RecylceDirection})
    for (ColorDirection* arrow : *list)
      if (arrow && arrow->activeSelf()) arrow->Place(frame);
}

void DirectionArrows::Gather(std::vector<platform::UIStamps::Stamp>& out) {
  UIManager* ui = UIManager::instance.get();
  if (!ui) return;
  Place();
  for (const auto* list : {&ui->ColorDirections, &ui->RecylceDirection})
    for (const ColorDirection* arrow : *list) {
      if (!arrow || !arrow->activeSelf() || !arrow->holderShown()) continue;
      const glm::vec2 p = arrow->pointer();
      // The pointer's turn from screen-up: its cosine and sine are the pointer's y and -x.
      out.push_back({arrow->position(), {p.y, -p.x}, arrow->tint(), arrow->isTrashCan});
    }
}

void DirectionArrows::OnDestroy() {
  // The lists must not keep arrows that go with this. (Clusters go with their level, which
  // is leaving too, so they are not touched.)
  if (UIManager* ui = UIManager::instance.get()) {
    auto mine = [&](const ColorDirection* arrow) {
      const std::less<const ColorDirection*> before;
      return std::any_of(blocks_.begin(), blocks_.end(), [&](const auto& block) {
        return !before(arrow, block.get()) && before(arrow, block.get() + kBlock);
      });
    };
    for (auto* list : {&ui->ColorDirections, &ui->RecylceDirection})
      list->erase(std::remove_if(list->begin(), list->end(), mine), list->end());
  }
}
