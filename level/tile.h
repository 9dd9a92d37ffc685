// Tile: one cell of the picture on the floor. Cells are plain records held by their PixelArt,
// not scene objects: a picture has up to hundreds of thousands of them, and the floor draws
// them as one layer (a cell's background tint, number and laid paper are read from here).
#pragma once

#include <glm/glm.hpp>

#include "platform/core/object.h"
#include "platform/render/render.h"

class PixelArt;
class PaperTile;
struct PixelArtColorClass;
struct PixelArtColorGroups;

class Tile {
 public:
  PixelArt* connectedPixelArt = nullptr;
  PixelArtColorClass* ColorClass = nullptr;
  int colorId = -1;  ///< the number the cell shows (its colour's id); -1 until Init
  int TileId = 0;    ///< pixel index in the picture
  bool Wrapped = false;
  platform::Color Light{0.93f, 0.93f, 0.90f, 1.0f};
  platform::Color Dark{0.62f, 0.62f, 0.60f, 1.0f};
  platform::Color background{1.0f, 1.0f, 1.0f, 1.0f};  ///< the tint the cell shows now
  PixelArtColorGroups* ColorGroup = nullptr;
  /// Position relative to the PixelArt object: (-column, 0, -row).
  glm::vec3 localPosition{0.0f};
  /// The sheet lying on the painted cell, if any.
  platform::Ref<PaperTile> paper;

  /// World position of the cell's centre.
  glm::vec3 position() const;
  void Init();
  /// Changes the tint the cell shows, on the floor layer too.
  void SetBackground(const platform::Color& tint);
  void Swap(bool previouspos, glm::vec3 previousPos);
};
