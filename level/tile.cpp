// Tile: a cell's start (tint, restored paint, number) and the spreading of its colour group.
#include "level/tile.h"

#include "game/game_manager.h"
#include "level/paper_tile.h"
#include "level/pixel_art.h"
#include "platform/core/log.h"
#include "platform/core/templates.h"
#include "platform/core/world.h"
#include "platform/render/animator.h"

// A picture holds up to hundreds of thousands of cells: a cell stays a small record.
static_assert(sizeof(Tile) <= 48, "a cell keeps only what is its own");

namespace {

// The direction (0..3 in spreading order: local +x, -x, +z, -z) from `from` to `to` when they
// are side neighbours, else -1.
int DirectionBetween(const glm::vec3& from, const glm::vec3& to) {
  const glm::vec3 d = to - from;
  if (d.y != 0.0f) return -1;
  if (d.z == 0.0f && d.x == 1.0f) return 0;
  if (d.z == 0.0f && d.x == -1.0f) return 1;
  if (d.x == 0.0f && d.z == 1.0f) return 2;
  if (d.x == 0.0f && d.z == -1.0f) return 3;
  return -1;
}

}  // namespace

const TileTemplate& Tile::tints() const {
  static const TileTemplate kDefaults;
  return connectedPixelArt ? connectedPixelArt->tilePrefab : kDefaults;
}

const platform::Color& Tile::background() const {
  if (ColorClass && ColorClass->darkened) return Dark();
  switch (shade_) {
    case Shade::kLight:
      return Light();
    case Shade::kDark:
      return Dark();
    case Shade::kOther:
      break;
  }
  return connectedPixelArt ? connectedPixelArt->OtherTint(TileId) : Light();
}

PaperTile* Tile::paper() const {
  return hasPaper_ && connectedPixelArt ? connectedPixelArt->SheetOn(TileId) : nullptr;
}

void Tile::SetPaper(PaperTile* sheet) {
  if (!connectedPixelArt) {
    if (sheet) platform::LogError("Tile: a cell of no picture holds no sheet");
    return;
  }
  hasPaper_ = connectedPixelArt->HoldSheet(TileId, sheet);
}

glm::vec3 Tile::position() const {
  if (!connectedPixelArt) return localPosition;
  return connectedPixelArt->transform().TransformPoint(localPosition);
}

void Tile::Init() {
  shade_ = Shade::kLight;
  if (connectedPixelArt && connectedPixelArt->InWrappedTiles(TileId)) {
    Wrapped = true;
    PixelArt& level = *connectedPixelArt;
    GameManager* gm = GameManager::instance.get();
    const std::string sheetTemplate = gm ? gm->tileReferance : std::string("PaperTile");
    platform::Templates& templates = level.world().templates();
    // With a floor layer a restored sheet is at rest from the start: the floor shows it and no
    // sheet object is made for it.
    if (!level.SettlePaper(*this) && templates.Has(sheetTemplate)) {
      platform::GameObject* object = templates.Instantiate(sheetTemplate, &level.transform());
      if (PaperTile* sheet = object ? object->GetComponent<PaperTile>() : nullptr) {
        object->transform().SetLocalPosition(localPosition);
        object->transform().SetLocalEulerAngles(glm::vec3(90.0f, 0.0f, 0.0f));
        if (sheet->Animator) sheet->Animator->SetTrigger("Roll");
        if (ColorClass) sheet->PaperColor = ColorClass->Color;
        object->SetActive(true);
        SetPaper(sheet);
        level.StartRoutine(level.DisableTileAnimator(platform::Ref<PaperTile>(sheet)));
      }
    }
    level.PaintTile(*this, false);
  }
  colorId = ColorClass ? ColorClass->id : -1;
  if (connectedPixelArt) connectedPixelArt->ShowOnFloor(*this);
}

void Tile::SetBackground(const platform::Color& tint) {
  // The template's tints are the ones the game shows; any other is kept by the level.
  if (tint == Light()) {
    shade_ = Shade::kLight;
  } else if (tint == Dark()) {
    shade_ = Shade::kDark;
  } else if (connectedPixelArt) {
    connectedPixelArt->KeepOtherTint(TileId, tint);
    shade_ = Shade::kOther;
  } else {
    platform::LogError("Tile: a cell of no picture shows only the template's tints");
  }
  if (connectedPixelArt) connectedPixelArt->ShowTintOnFloor(*this);
}

void Tile::Swap(bool previouspos, glm::vec3 previousPos) {
  if (!connectedPixelArt || !ColorGroup || !ColorClass) return;
  connectedPixelArt->Spread(*this, previouspos ? DirectionBetween(localPosition, previousPos) : -1);
}
