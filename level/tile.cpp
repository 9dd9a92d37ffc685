// Tile: a cell's start (tint, restored paint, number) and the spreading of its colour group.
#include "level/tile.h"

#include <vector>

#include "game/game_manager.h"
#include "level/paper_tile.h"
#include "level/pixel_art.h"
#include "platform/animator.h"
#include "platform/templates.h"
#include "platform/world.h"

namespace {

// The side neighbours in the order groups spread: local +x, -x, +z, -z. A cell sits at
// (-column, 0, -row), so +x is the column to the left and +z the row below.
constexpr int kColumnStep[4] = {-1, 1, 0, 0};
constexpr int kRowStep[4] = {0, 0, -1, 1};
constexpr int kOpposite[4] = {1, 0, 3, 2};

struct SpreadFrame {
  Tile* cell;
  int column;
  int row;
  int next;  // the next neighbour to look at, 0..4
  int skip;  // the neighbour the cell was reached from, or -1
};

int ColumnOf(const glm::vec3& localPosition) {
  return static_cast<int>(-localPosition.x);
}
int RowOf(const glm::vec3& localPosition) {
  return static_cast<int>(-localPosition.z);
}

// The direction from `from` to `to` when they are side neighbours, else -1.
int DirectionBetween(const glm::vec3& from, const glm::vec3& to) {
  const glm::vec3 d = to - from;
  for (int i = 0; i < 4; ++i)
    if (d.x == static_cast<float>(-kColumnStep[i]) && d.z == static_cast<float>(-kRowStep[i]) &&
        d.y == 0.0f)
      return i;
  return -1;
}

void AddToGroup(PixelArtColorGroups& group, Tile& tile, const glm::vec3& world) {
  tile.ColorGroup = &group;
  group.center.x += world.x;
  group.center.z += world.z;
  group.Tiles.push_back(&tile);
  group.centercalculated = group.center / static_cast<float>(group.Tiles.size());
  group.centercalculated.y = 0.0f;
}

}  // namespace

glm::vec3 Tile::position() const {
  if (!connectedPixelArt) return localPosition;
  return connectedPixelArt->transform().TransformPoint(localPosition);
}

void Tile::Init() {
  background = Light;
  if (connectedPixelArt && connectedPixelArt->InWrappedTiles(TileId)) {
    Wrapped = true;
    PixelArt& level = *connectedPixelArt;
    GameManager* gm = GameManager::instance.get();
    const std::string sheetTemplate = gm ? gm->tileReferance : std::string("PaperTile");
    platform::Templates& templates = level.world().templates();
    if (templates.Has(sheetTemplate)) {
      platform::GameObject* object = templates.Instantiate(sheetTemplate, &level.transform());
      if (PaperTile* sheet = object ? object->GetComponent<PaperTile>() : nullptr) {
        object->transform().SetLocalPosition(localPosition);
        object->transform().SetLocalEulerAngles(glm::vec3(90.0f, 0.0f, 0.0f));
        if (sheet->Animator) sheet->Animator->SetTrigger("Roll");
        if (ColorClass) sheet->PaperColor = ColorClass->Color;
        object->SetActive(true);
        paper = sheet;
        level.StartRoutine(level.DisableTileAnimator(paper));
      }
    }
    level.PaintTile(*this, false);
  }
  colorId = ColorClass ? ColorClass->id : -1;
}

void Tile::Swap(bool previouspos, glm::vec3 previousPos) {
  PixelArtColorGroups* group = ColorGroup;
  PixelArt* level = connectedPixelArt;
  if (!group || !level || !ColorClass) return;
  const glm::mat4& toWorld = level->transform().localToWorldMatrix();

  // Depth first with an explicit stack: each frame resumes its cell's neighbour list where
  // the spreading into the previous neighbour left it, exactly as the recursive walk would.
  static thread_local std::vector<SpreadFrame> stack;
  stack.clear();
  stack.push_back({this, ColumnOf(localPosition), RowOf(localPosition), 0,
                   previouspos ? DirectionBetween(localPosition, previousPos) : -1});
  while (!stack.empty()) {
    SpreadFrame& frame = stack.back();
    if (frame.next == 4) {
      stack.pop_back();
      continue;
    }
    const int direction = frame.next++;
    if (direction == frame.skip) continue;
    const int column = frame.column + kColumnStep[direction];
    const int row = frame.row + kRowStep[direction];
    Tile* neighbour = level->TileAt(column, row);
    if (!neighbour || neighbour->ColorClass != ColorClass || neighbour->Wrapped ||
        neighbour->ColorGroup == group)
      continue;
    AddToGroup(*group, *neighbour, glm::vec3(toWorld * glm::vec4(neighbour->localPosition, 1.0f)));
    stack.push_back({neighbour, column, row, 0, kOpposite[direction]});
  }
}
