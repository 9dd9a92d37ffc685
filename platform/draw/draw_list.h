// platform/draw: one frame gathered for a GPU as a draw list, with the sprite and glyph atlases
// and what a GPU must send of code-made textures; the gl backend draws it. Uses image and ui
// (and what they use).

// One frame's drawing, gathered from a World without a GPU: mesh instances grouped by mesh,
// sub-mesh and shader; the floor layers; sprites, labels and world-space canvases as atlas
// triangles; world-space particles as one stream of quads facing the camera; screen-space
// canvases in draw order (with the particle systems under them); outlines and debug lines.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "platform/draw/glyph_atlas.h"
#include "platform/draw/sprite_atlas.h"
#include "platform/image/image.h"
#include "platform/render/render.h"
#include "platform/render/texture.h"
#include "platform/ui/ui.h"

namespace platform {

class World;
class Camera;
class GameObject;
class ParticleSystem;
class RectTransform;

/// A corner of an atlas triangle. `position` is world units, or render-target pixels from the
/// bottom-left for screen-space canvases.
struct QuadVertex {
  enum Kind : int { kPicture = 0, kText = 1, kOutlinedText = 2 };
  glm::vec3 position;
  glm::vec2 uv;
  glm::vec4 color;
  float kind;  ///< picture: atlas colour × colour; text: the alpha channel is a distance field
};

/// Consecutive triangles that share a texture: the atlas (none), or a raw image's texture, held
/// until the next Build.
struct QuadRun {
  std::shared_ptr<const Texture> texture;
  size_t first = 0;  ///< vertex index
  size_t count = 0;  ///< vertices (3 per triangle)
};

struct MeshInstance {
  glm::mat4 model;
  glm::vec4 color;
};

/// Every instance of one sub-mesh drawn with one shader this frame.
struct MeshBatch {
  std::shared_ptr<const Mesh> mesh;
  int subMesh = 0;
  std::string shader;
  std::vector<MeshInstance> instances;
};

struct FloorLayer {
  CellFloor* floor;
  glm::mat4 model;
};

struct OutlineDraw {
  std::shared_ptr<const Mesh> mesh;
  glm::mat4 model;
  Color color;
  float width;  ///< pixels
};

struct LineVertex {
  glm::vec3 position;
  glm::vec4 color;
};

/// The texture the atlas triangles sample: the sprite atlas at the bottom, the glyphs above it.
struct AtlasLayout {
  const SpriteAtlas* sprites = nullptr;
  const GlyphAtlas* glyphs = nullptr;  ///< may be unloaded: text is then left out
  glm::ivec2 size{1};
  int glyphRow = 0;  ///< first row of the glyphs in the combined picture

  /// Lays the two atlases out one above the other.
  static AtlasLayout Stack(const SpriteAtlas& sprites, const GlyphAtlas& glyphs);
  /// The combined picture of Stack's layout.
  Image Combine() const;
  /// Texture coordinates of an atlas pixel position (sprite or glyph space).
  glm::vec2 SpriteUv(glm::vec2 pixel) const { return pixel / glm::vec2(size); }
  glm::vec2 GlyphUv(glm::vec2 pixel) const {
    return (pixel + glm::vec2(0.0f, float(glyphRow))) / glm::vec2(size);
  }
};

/// The floor's data textures for rows [first, last], RGBA8, row-major from `first`: tint;
/// paper colour with alpha 255 where a sheet lies; and info (r 255 for a present cell, g the
/// number + 1 as 16 bits with b the high byte, 0 for none; a 255 where a sheet lies, so a
/// cell's look needs only one of tint and paper).
struct FloorTexels {
  std::vector<Rgba8> tint;
  std::vector<Rgba8> paper;
  std::vector<Rgba8> info;
  std::vector<Rgba8> numberTints;  ///< CellFloor::kNumberTints texels, for the row by number
};
void PackFloorRows(const CellFloor& floor, int first, int last, FloorTexels& out);
/// The rows a backend holding the floor at `uploadedVersion` must send now, as [first, last];
/// false when it is current. `fresh` (new textures) asks for every row. Takes the floor's
/// changed rows; when the version moved but another reader took them, every row is sent.
bool FloorRowsToUpload(CellFloor& floor, bool fresh, unsigned long long uploadedVersion, int& first,
                       int& last);

class DrawList {
 public:
  /// Gathers what `camera` sees of `world` (labels face it; null: labels face up the z axis).
  /// Screen-space canvases are laid out as their RectTransforms are (the host applies their
  /// CanvasScaler). A plain opaque ground sprite that fills the camera's whole view is not
  /// drawn but given as groundFill, and the ground sprites under it are left out. Reuses its
  /// storage from the previous frame.
  void Build(World& world, const Camera* camera, const AtlasLayout& atlas);

  /// Batches with at least one instance, in first-seen order.
  std::vector<const MeshBatch*> meshBatches() const;
  /// The colour of a ground sprite that fills the whole view (the frame may start from it, as
  /// if cleared to it); nullopt when none does.
  const std::optional<Color>& groundFill() const { return groundFill_; }
  const std::vector<QuadVertex>& groundUnder() const { return groundUnder_; }
  const std::vector<FloorLayer>& floors() const { return floors_; }
  const std::vector<QuadVertex>& groundOver() const { return groundOver_; }
  /// Labels and world-space canvases, drawn in the world after the meshes, in runs by texture.
  const std::vector<QuadVertex>& overlay() const { return overlay_; }
  const std::vector<QuadRun>& overlayRuns() const { return overlayRuns_; }
  /// Every live particle of every world-space ParticleSystem, atlas triangles facing the
  /// camera: one draw after the meshes, however many systems and particles there are.
  /// Screen-space systems are drawn in the screen list, with the canvas they sit under.
  const std::vector<QuadVertex>& particles() const { return particles_; }
  const std::vector<QuadVertex>& screen() const { return screen_; }
  const std::vector<QuadRun>& screenRuns() const { return screenRuns_; }
  const std::vector<OutlineDraw>& outlines() const { return outlines_; }
  const std::vector<LineVertex>& lines() const { return lines_; }

  /// The mesh a renderer draws: its own, the library's under meshName, a built-in ("Cube",
  /// "Quad"), or a unit cube when none of these exists.
  static std::shared_ptr<const Mesh> Resolve(const MeshRenderer& renderer);
  static std::shared_ptr<const Mesh> BuiltIn(const std::string& name);

 private:
  enum class Kind : unsigned char;
  struct BatchKey {
    const Mesh* mesh;
    int subMesh;
    std::string shader;
    bool operator==(const BatchKey& o) const {
      return mesh == o.mesh && subMesh == o.subMesh && shader == o.shader;
    }
  };
  struct BatchKeyHash {
    size_t operator()(const BatchKey& k) const;
  };
  struct Sprite {
    const SpriteRenderer* renderer;
    size_t order;
  };

  Kind KindOf(const Component& component);
  void AddMesh(const MeshRenderer& renderer);
  void AddSprite(const SpriteRenderer& sprite, std::vector<QuadVertex>& out) const;
  void AddLabel(const TextLabel& label, const Camera* camera);
  void AddOutline(const Outline& outline);
  void AddParticles(const ParticleSystem& system, const glm::mat4& toWorld, const glm::vec3& right,
                    const glm::vec3& up, float alpha, std::vector<QuadVertex>& out) const;
  void AddCanvas(GameObject& root, bool screenSpace);
  static void FinishRuns(std::vector<QuadRun>& runs, size_t end);
  void AddCanvasObject(GameObject& object, float alpha, bool screenSpace,
                       std::vector<QuadVertex>& out, std::vector<QuadRun>* runs);
  // The parts of one interface object that its drawing reads.
  struct CanvasNode {
    explicit CanvasNode(const GameObject& object);
    const CanvasGroup* group = nullptr;
    const UIImage* image = nullptr;
    const UIRawImage* raw = nullptr;
    const UIText* text = nullptr;
    const UIShadow* shadow = nullptr;
    const UIButton* button = nullptr;
    const RectTransform* rect = nullptr;
    const ParticleSystem* particles = nullptr;
    const UIStamps* stamps = nullptr;
    // Looked up ahead for a node drawn many times: its rectangle and its image's sprite.
    bool resolved = false;
    Rect area;
    const SpriteFrame* frame = nullptr;
  };
  // One object of a stamped look: its parent's index (-1 for the root), its pose there, whether
  // it is the turning one, and -1 when every stamp draws it, else the mark it needs (0 or 1).
  struct StampPart {
    GameObject* object;
    int parent;
    glm::mat4 local;
    bool turning;
    int onlyMarked;
  };
  // What an interface object draws of itself, through `toWorld`; `imageTint` replaces its
  // image's colour.
  void EmitCanvasNode(const CanvasNode& node, const glm::mat4& toWorld, float alpha,
                      const Color* imageTint, std::vector<QuadVertex>& out,
                      std::vector<QuadRun>* runs) const;
  void AddStamps(const UIStamps& stamps, float alpha, std::vector<QuadVertex>& out,
                 std::vector<QuadRun>* runs);

  const AtlasLayout* atlas_ = nullptr;
  std::unordered_map<const std::type_info*, Kind> kinds_;
  std::unordered_map<BatchKey, size_t, BatchKeyHash> batchIndex_;
  std::vector<MeshBatch> batches_;
  std::vector<Sprite> sprites_;
  std::optional<Color> groundFill_;
  std::vector<QuadVertex> groundUnder_;
  std::vector<FloorLayer> floors_;
  std::vector<QuadVertex> groundOver_;
  std::vector<QuadVertex> overlay_;
  std::vector<QuadVertex> screen_;
  std::vector<QuadRun> screenRuns_;
  std::vector<QuadRun> overlayRuns_;
  std::vector<QuadVertex> particles_;
  std::vector<OutlineDraw> outlines_;
  std::vector<LineVertex> lines_;
  // Scratch of AddStamps, kept between frames.
  std::vector<StampPart> stampParts_;
  std::vector<CanvasNode> stampNodes_;
  std::vector<glm::mat4> stampPoses_;
  std::vector<float> stampAlphas_;
  std::vector<UIStamps::Stamp> stampList_;
};

}  // namespace platform
