// PixelArt's floor layer and the sheets on it: what the floor shows of each cell, a sheet
// settling into the floor, and the sheets a level keeps for its prints.
#include <algorithm>
#include <optional>
#include <string>

#include "level/paper_tile.h"
#include "level/pixel_art.h"
#include "platform/core/log.h"
#include "platform/core/templates.h"
#include "platform/core/world.h"

void PixelArt::ShowTintOnFloor(const Tile& tile) {
  platform::CellFloor* layer = floor_.get();
  if (!layer || width_ <= 0) return;
  const int row = tile.TileId / width_;
  layer->SetTint(tile.TileId - row * width_, row, tile.background());
}

void PixelArt::TintColor(ColorClass& color, bool dark) {
  color.darkened = dark;
  platform::CellFloor* layer = floor_.get();
  const std::optional<platform::Color> tint =
      dark ? std::optional<platform::Color>(tilePrefab.Dark) : std::nullopt;
  if (layer && layer->SetNumberTint(color.id, tint)) return;
  for (const Tile* tile : color.Tiles) ShowTintOnFloor(*tile);  // a number the layer cannot tint
}

void PixelArt::ShowOnFloor(const Tile& tile) {
  platform::CellFloor* layer = floor_.get();
  if (!layer || width_ <= 0) return;
  const int row = tile.TileId / width_;
  const int column = tile.TileId - row * width_;
  platform::CellFloor::Cell cell = layer->cell(column, row);
  cell.tint = platform::FromFloat(tile.background());
  cell.number = tile.colorId;
  cell.present = true;
  layer->SetCell(column, row, cell);
}

bool PixelArt::SettlePaper(Tile& tile) {
  platform::CellFloor* layer = floor_.get();
  if (!layer || width_ <= 0) return false;
  PaperTile* sheet = tile.paper();
  const platform::Color colour =
      sheet ? sheet->PaperColor : (tile.ColorClass ? tile.ColorClass->Color : platform::kWhite);
  const int row = tile.TileId / width_;
  const int column = tile.TileId - row * width_;
  layer->SetPaper(column, row, true, colour);
  // The floor draws the settled sheet from now on, so a painted cell costs the frames nothing
  // and holds no objects (the floor keeps its colour). A sheet made for a print waits, out of
  // sight, for the next one: a print then makes no objects either.
  if (sheet) {
    tile.SetPaper(nullptr);
    if (sheet->madeFrom.empty()) {
      world().Destroy(sheet->gameObject());
    } else {
      sheet->gameObject().SetActive(false);
      spareSheets_.emplace_back(sheet);
    }
  }
  return true;
}

PaperTile* PixelArt::TakeSheet(const std::string& templateName) {
  for (size_t i = spareSheets_.size(); i-- > 0;) {
    PaperTile* spare = spareSheets_[i].get();
    if (spare && spare->madeFrom != templateName) continue;
    spareSheets_[i] = std::move(spareSheets_.back());
    spareSheets_.pop_back();
    if (!spare) continue;
    // As the template makes it: the animated sheet shown, the still one off.
    if (spare->Animator) spare->Animator->ClearFiredTriggers();
    if (spare->TileSkinnedMesh) spare->TileSkinnedMesh->SetActive(true);
    if (spare->TileStaticMesh) spare->TileStaticMesh->SetEnabled(false);
    ++sheetsPrinted_;
    return spare;
  }
  PaperTile* sheet = NewSheet(world(), templateName);
  if (!sheet) return nullptr;
  sheet->madeFrom = templateName;
  ++sheetsPrinted_;
  return sheet;
}

PaperTile* PixelArt::NewSheet(platform::World& world, const std::string& templateName) {
  platform::GameObject* object = world.templates().Instantiate(templateName);
  PaperTile* sheet = object ? object->GetComponent<PaperTile>() : nullptr;
  if (!sheet) {
    platform::LogError("the paper template \"" + templateName + "\" has no PaperTile");
    if (object) world.Destroy(*object);
  }
  return sheet;
}

Tile* PixelArt::TileUnder(const PaperTile& sheet) const {
  const platform::Transform& at = sheet.transform();
  // A laid sheet lies under the picture at its cell's local position (-column, 0, -row).
  if (at.parent() != &transform()) return nullptr;
  const glm::vec3 local = at.localPosition();
  const int column = static_cast<int>(std::lround(-local.x));
  const int row = static_cast<int>(std::lround(-local.z));
  Tile* tile = TileAt(column, row);
  return tile && tile->paper() == &sheet ? tile : nullptr;
}

PaperTile* PixelArt::SheetOn(int tileId) const {
  for (const auto& [id, sheet] : sheets_)
    if (id == tileId) return sheet.get();
  return nullptr;
}

bool PixelArt::HoldSheet(int tileId, PaperTile* sheet) {
  auto held = std::find_if(sheets_.begin(), sheets_.end(),
                           [tileId](const auto& entry) { return entry.first == tileId; });
  if (!sheet) {
    if (held != sheets_.end()) {
      if (held != sheets_.end() - 1) *held = std::move(sheets_.back());
      sheets_.pop_back();
    }
    return false;
  }
  if (held != sheets_.end())
    held->second = sheet;
  else
    sheets_.emplace_back(tileId, sheet);
  return true;
}

const platform::Color& PixelArt::OtherTint(int tileId) const {
  auto found = otherTints_.find(tileId);
  return found != otherTints_.end() ? found->second : tilePrefab.Light;
}

void PixelArt::KeepOtherTint(int tileId, const platform::Color& tint) {
  otherTints_[tileId] = tint;
}
