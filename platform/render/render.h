// platform/render: what is drawn, as components (meshes, renderers, sprites, labels, the cell
// floor), textures made in code, cameras and the camera brain, the mesh library, the animator.
// Uses motion and image (and what they use).

// What the game shows, as data on components: meshes, renderers with their material colours,
// sprites with a drawn size, world-space text, virtual cameras and the outline highlight.
// Drawing backends read these; headless runs keep them as state that tests can read.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/geometry.h"
#include "platform/core/object.h"
#include "platform/image/image.h"

namespace platform {

/// RGBA, float channels 0..1.
using Color = glm::vec4;
inline constexpr Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};

/// A triangle mesh built in code. Indices refer to vertices; uvs, normals and colours match
/// vertices (colours may be empty: white). Triangles are split into sub-meshes at
/// subMeshStarts (indices into `triangles`, ascending, the first 0; empty means one sub-mesh);
/// a renderer's material i colours sub-mesh i, multiplied with the vertex colour.
struct Mesh {
  std::vector<glm::vec3> vertices;
  std::vector<glm::vec3> normals;
  std::vector<glm::vec2> uv;
  std::vector<glm::vec4> colors;
  std::vector<int> triangles;
  std::vector<int> subMeshStarts;
  std::string name;

  int subMeshCount() const { return subMeshStarts.empty() ? 1 : int(subMeshStarts.size()); }
};

/// A material: a shader found by name and a main colour.
struct Material {
  std::string shader = "Standard";
  Color color = kWhite;
};

/// Draws a mesh with one material per sub-part. Hiding it (enabled = false) hides the drawing
/// only; the object goes on ticking.
class MeshRenderer : public Component {
 public:
  std::shared_ptr<const Mesh> mesh;
  std::string meshName;  ///< a built-in mesh of the backend ("Quad", "Cube", "Paper", ...)
  std::vector<Material> materials{Material{}};
  bool castShadow = true;

  Material& material(size_t index = 0) {
    if (materials.size() <= index) materials.resize(index + 1);
    return materials[index];
  }
};

/// A flat picture lying in the object's x–z plane, `size` world units across (the drawn size).
class SpriteRenderer : public Component {
 public:
  std::string sprite;  ///< sprite name in the backend's atlas; empty draws a plain square
  Color color = kWhite;
  glm::vec2 size{1.0f, 1.0f};
  int sortingOrder = 0;
};

/// Text drawn in the world, facing up from the floor or the camera as the backend decides.
class TextLabel : public Component {
 public:
  std::string text;
  Color color = kWhite;
  float fontSize = 1.0f;  ///< world units per line
};

/// A virtual camera: the live one with the highest priority drives the main camera's pose
/// (and lens, unless a projection override is in force); switching blends over blendSeconds.
class VirtualCamera : public Component {
 public:
  int priority = 10;
  float fieldOfView = 60.0f;
  /// When set, the camera keeps this offset from the target and looks at it.
  Ref<GameObject> follow;
  glm::vec3 followOffset{0.0f, 10.0f, -8.0f};
  static constexpr float kDefaultBlendSeconds = 1.5f;

  /// Listed with its world's virtual cameras from its waking to its destruction (the brain
  /// looks there, not through every object of the world).
  void Awake() override;
  void OnDestroy() override;
};

/// The floor of a picture as one drawn layer: a grid of cells whose tint, number and laid paper
/// live here, read by the backend from a data texture. Cell (column, row) is centred at local
/// (-column * cellSize, 0, -row * cellSize) of the object (the picture's own layout), lying in
/// the x–z plane and facing up. Writers change cells through Set* so the backend re-uploads
/// only the rows that changed.
class CellFloor : public Component {
 public:
  /// Colours in bytes, as the floor's textures hold them: a cell costs 16 bytes.
  struct Cell {
    Rgba8 tint{255, 255, 255, 255};
    Rgba8 paper{255, 255, 255, 255};
    int number = -1;     ///< the number shown; below 0 shows none
    bool present = false;  ///< false for a hole (a transparent pixel): nothing is drawn
    bool hasPaper = false;  ///< a settled sheet covers the cell, drawn in `paper`
  };
  float cellSize = 1.0f;
  Color numberColor{0.16f, 0.17f, 0.22f, 1.0f};
  /// How large the numbers are drawn: 1 is the usual size, kLargeNumbers the large one; the
  /// number always stays inside its cell.
  float numberScale = 1.0f;
  static constexpr float kLargeNumbers = 1.6f;
  /// Each numbered cell also shows its number's colour symbol (the sprite atlas's
  /// ColorSymbolName(number)) in its upper right corner, the number moved down beside it.
  bool symbols = false;

  /// Clears to `columns` x `rows` empty cells, without number tints, and marks everything
  /// changed.
  void Resize(int columns, int rows);
  int columns() const { return columns_; }
  int rows() const { return rows_; }
  const Cell& cell(int column, int row) const { return cells_[Index(column, row)]; }
  const std::vector<Cell>& cells() const { return cells_; }  ///< row-major, row 0 first
  void SetCell(int column, int row, const Cell& value);
  void SetTint(int column, int row, const Color& tint);
  void SetPaper(int column, int row, bool hasPaper, const Color& paper);

  /// Numbers below this can have a tint of their own (SetNumberTint).
  static constexpr int kNumberTints = 256;
  /// Every cell showing `number` takes `tint` instead of its own (a colour's cells darkened at
  /// once, however many); nullopt (or a transparent tint) gives them their own again. False,
  /// changing nothing, for a number outside [0, kNumberTints).
  bool SetNumberTint(int number, const std::optional<Color>& tint);
  /// The tints by number, up to the last number that has one; alpha 0: the cells' own.
  const std::vector<Rgba8>& numberTints() const { return numberTints_; }
  /// Grows with every change of numberTints.
  unsigned long long numberTintsVersion() const { return numberTintsVersion_; }
  /// The tint the cell shows: its number's while one is set, else its own.
  Rgba8 shownTint(int column, int row) const;

  /// Rows changed since the last TakeChangedRows, as [first, last]; false when none.
  /// `version` grows with every change (a backend may compare it instead).
  bool TakeChangedRows(int& first, int& last);
  unsigned long long version() const { return version_; }

 private:
  size_t Index(int column, int row) const { return size_t(row) * size_t(columns_) + size_t(column); }
  void Touch(int row);
  std::vector<Cell> cells_;
  std::vector<Rgba8> numberTints_;
  unsigned long long numberTintsVersion_ = 0;
  int columns_ = 0;
  int rows_ = 0;
  int changedFirst_ = 1;  // first > last: nothing changed
  int changedLast_ = 0;
  unsigned long long version_ = 0;
};

/// Draws an outline around the object's renderers while enabled (tutorial highlights).
class Outline : public Component {
 public:
  Color color{1.0f, 0.85f, 0.2f, 1.0f};
  float width = 4.0f;  ///< pixels
};

}  // namespace platform
