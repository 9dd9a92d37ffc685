// Tile: one cell of the picture on the floor. Cells are plain records held by their PixelArt,
// not scene objects: a picture has up to hundreds of thousands of them, and the floor draws
// them as one layer (a cell's background tint, number and laid paper are read from here).
// A cell keeps only what is its own; what every cell shares (the template's tints) and what few
// cells have at a time (a sheet not yet settled, an unusual tint) the level keeps for it.
#pragma once

#include <cstdint>

#include <glm/glm.hpp>

#include "platform/render/render.h"

class PixelArt;
class PaperTile;
struct PixelArtColorClass;
struct PixelArtColorGroups;

/// The values of the cell template every cell of a level shares (PixelArt::tilePrefab).
struct TileTemplate {
  platform::Color Light{0.93f, 0.93f, 0.90f, 1.0f};  ///< the background normally
  platform::Color Dark{0.62f, 0.62f, 0.60f, 1.0f};   ///< while its colour is carried
};

class Tile {
 public:
  PixelArt* connectedPixelArt = nullptr;
  PixelArtColorClass* ColorClass = nullptr;
  PixelArtColorGroups* ColorGroup = nullptr;
  /// Position relative to the PixelArt object: (-column, 0, -row).
  glm::vec3 localPosition{0.0f};
  int colorId = -1;  ///< the number the cell shows (its colour's id); -1 until Init
  int TileId = 0;    ///< pixel index in the picture
  bool Wrapped = false;

  /// The template's background tints (the level's; the defaults for a cell of no level).
  const platform::Color& Light() const { return tints().Light; }
  const platform::Color& Dark() const { return tints().Dark; }
  /// The tint the cell shows now: the dark one while its colour is carried, else its own.
  const platform::Color& background() const;
  /// The sheet lying on the painted cell until it settles (without a floor layer, for good).
  PaperTile* paper() const;
  /// Lays a sheet on the cell (null takes it off). Only a cell of a level holds one.
  void SetPaper(PaperTile* sheet);

  /// World position of the cell's centre.
  glm::vec3 position() const;
  void Init();
  /// Changes the cell's own tint, on the floor layer too (shown once its colour is not
  /// darkened).
  void SetBackground(const platform::Color& tint);
  void Swap(bool previouspos, glm::vec3 previousPos);

 private:
  /// Which tint the cell shows: the template's two, or one the level keeps for it.
  enum class Shade : std::uint8_t { kLight, kDark, kOther };

  const TileTemplate& tints() const;

  Shade shade_ = Shade::kLight;
  bool hasPaper_ = false;  ///< the level holds a sheet for the cell
};
