// Gathering a frame: one pass over the world's objects sorts their drawing components into
// batches; canvases are walked in hierarchy order and turned into atlas triangles.
#include "platform/draw/draw_list.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/core/debug_lines.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_library.h"
#include "platform/render/particles.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_rect.h"

namespace platform {

// Turns the world's active, enabled drawing components into mesh batches, vertex lists and texture
// runs for a renderer. Build clears the previous frame's lists, walks the objects once and, by
// Kind, either adds a component at once or gathers it for sorting first. The Add methods append to
// shared vectors, so the order of calls is the order in the output, and FinishRuns cuts the canvas
// lists into stretches of one texture. Build stores the atlas before any drawing method reads it,
// so those methods depend on Build having set it.
enum class DrawList::Kind : unsigned char {
  kOther,
  kMesh,
  kSprite,
  kLabel,
  kFloor,
  kCanvas,
  kOutline,
  kParticles
};

namespace {

constexpr float kFullTurn = 6.28318530718f;

std::shared_ptr<Mesh> MakeCube() {
  auto mesh = std::make_shared<Mesh>();
  mesh->name = "Cube";
  // Six faces, four corners each, so every face keeps its own normal.
  const glm::vec3 normals[6] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};
  for (const glm::vec3& n : normals) {
    // Picks an axis a that is not parallel to the normal; b completes the frame. As a cross b
    // gives n back, the corners run counter-clockwise seen from outside. For n = (1, 0, 0), a is
    // y, b is z and the first corner is (0.5, -0.5, -0.5).
    const glm::vec3 a = std::abs(n.y) > 0.5f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
    const glm::vec3 b = glm::cross(n, a);
    const int base = int(mesh->vertices.size());
    const glm::vec2 corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const glm::vec2& c : corners) {
      mesh->vertices.push_back(0.5f * (n + a * c.x + b * c.y));
      mesh->normals.push_back(n);
      mesh->uv.push_back(c * 0.5f + 0.5f);
    }
    for (int i : {0, 1, 2, 0, 2, 3}) mesh->triangles.push_back(base + i);
  }
  return mesh;
}

// Whether a plain, opaque sprite covers every point of its plane that the camera sees: then
// whatever lies on the ground under it (drawn before it) cannot show. `clipToWorld` is the
// inverse of the camera's view-projection. The plane in sight is the quadrilateral where the
// rays through the view's corners meet it; a corner ray that does not meet it before the far
// plane sees past it.
bool CoversView(const SpriteRenderer& sprite, const glm::mat4& clipToWorld) {
  if (!sprite.sprite.empty() || sprite.color.a < 1.0f) return false;
  // In the sprite's own frame it is the rectangle |x| <= half.x, |z| <= half.y at y = 0.
  const glm::mat4 toSprite = glm::inverse(sprite.transform().localToWorldMatrix());
  const glm::vec2 half = sprite.size * 0.5f;
  // Takes a clip-space point to the world, where the divide by w undoes the perspective, and then
  // into the sprite's frame, where the plane is simply y = 0.
  auto point = [&](float x, float y, float z) {
    const glm::vec4 world = clipToWorld * glm::vec4(x, y, z, 1.0f);
    return glm::vec3(toSprite * glm::vec4(glm::vec3(world) / world.w, 1.0f));
  };
  for (const float x : {-1.0f, 1.0f})
    for (const float y : {-1.0f, 1.0f}) {
      const glm::vec3 nearPoint = point(x, y, -1.0f);
      const glm::vec3 farPoint = point(x, y, 1.0f);
      // The ray crosses the plane only if the two heights differ in sign or one is zero. The
      // negated comparison also rejects not-a-number, and equal heights are refused because the
      // step below divides by their difference.
      if (!(nearPoint.y * farPoint.y <= 0.0f) || nearPoint.y == farPoint.y) return false;
      // Interpolates to y = 0: a near height of 2 and a far height of -6 give 2 / 8, a quarter of
      // the way along.
      const glm::vec3 hit =
          nearPoint + (farPoint - nearPoint) * (nearPoint.y / (nearPoint.y - farPoint.y));
      // Written so that a sprite scaled to nothing (no inverse: not-a-number) covers nothing.
      if (!(std::abs(hit.x) <= half.x && std::abs(hit.z) <= half.y)) return false;
    }
  // The rectangle is convex, so when the four corner hits lie in it, everything between them does
  // too.
  return true;
}

std::shared_ptr<Mesh> MakeQuad() {
  // A unit square in the x–z plane facing up, as sprites lie.
  auto mesh = std::make_shared<Mesh>();
  mesh->name = "Quad";
  mesh->vertices = {{-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f}};
  mesh->normals.assign(4, {0, 1, 0});
  mesh->uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  // The indices run against the corner order because x cross z points down; 0, 2, 1 is
  // counter-clockwise seen from above and so agrees with the upward normals.
  mesh->triangles = {0, 2, 1, 0, 3, 2};
  return mesh;
}

// Writes quads and fans of a 2D element into triangles, through the element's local-to-world
// matrix (for screen-space canvases "world" is render-target pixels).
struct AtlasEmitter {
  std::vector<QuadVertex>& out;
  glm::mat4 toWorld;

  void Vertex(glm::vec2 local, glm::vec2 uv, const Color& color, float kind) {
    const glm::vec4 p = toWorld * glm::vec4(local, 0.0f, 1.0f);
    out.push_back({glm::vec3(p), uv, color, kind});
  }
  // Six separate vertices for two triangles, with no index list, so one quad adds six to the
  // counts kept in the runs.
  void Quad(glm::vec2 lo, glm::vec2 hi, glm::vec2 uvLo, glm::vec2 uvHi, const Color& color,
            float kind) {
    Vertex(lo, uvLo, color, kind);
    Vertex({hi.x, lo.y}, {uvHi.x, uvLo.y}, color, kind);
    Vertex(hi, uvHi, color, kind);
    Vertex(lo, uvLo, color, kind);
    Vertex(hi, uvHi, color, kind);
    Vertex({lo.x, hi.y}, {uvLo.x, uvHi.y}, color, kind);
  }
};

// The sprite's texture coordinates, half a texel inside its area so filtering stays in it.
void FrameUv(const AtlasLayout& atlas, const SpriteFrame& f, glm::vec2& lo, glm::vec2& hi) {
  // A frame at origin 10 with size 8 gives the range 10.5 to 17.5, from the first texel's centre
  // to the last one's.
  lo = atlas.SpriteUv(glm::vec2(f.origin) + 0.5f);
  hi = atlas.SpriteUv(glm::vec2(f.origin + f.size) - 0.5f);
}

// An image in [lo, hi] (local units): nine-sliced when the sprite has a border, cut at
// `cutX` (horizontal fill).
void EmitSliced(AtlasEmitter& e, const AtlasLayout& atlas, const SpriteFrame& f, glm::vec2 lo,
                glm::vec2 hi, float cutX, const Color& color) {
  glm::vec2 uvLo, uvHi;
  FrameUv(atlas, f, uvLo, uvHi);
  const glm::vec2 size = hi - lo;
  // A negative borderUnits asks for half the shorter side. The next line applies the same half as
  // a limit, so opposite borders may meet but not overlap: in a 40 by 20 rectangle both a negative
  // value and 16 end up as 10.
  float border = f.borderUnits < 0.0f ? std::min(size.x, size.y) * 0.5f : f.borderUnits;
  border = std::min(border, std::min(size.x, size.y) * 0.5f);
  if (f.borderPixels == 0 || border <= 0.0f) {
    if (cutX <= lo.x) return;
    // The texture is cut by the same fraction as the rectangle, so a partial fill uncovers the
    // picture instead of squeezing it. The small floor keeps a zero width from dividing by zero.
    const float t = std::min(1.0f, (cutX - lo.x) / std::max(size.x, 1e-6f));
    e.Quad(lo, {lo.x + size.x * t, hi.y}, uvLo, {uvLo.x + (uvHi.x - uvLo.x) * t, uvHi.y}, color,
           QuadVertex::kPicture);
    return;
  }
  const glm::vec2 uvBorder = glm::vec2(float(f.borderPixels)) / glm::vec2(atlas.size);
  const float xs[4] = {lo.x, lo.x + border, hi.x - border, hi.x};
  const float ys[4] = {lo.y, lo.y + border, hi.y - border, hi.y};
  const float us[4] = {uvLo.x, uvLo.x + uvBorder.x, uvHi.x - uvBorder.x, uvHi.x};
  const float vs[4] = {uvLo.y, uvLo.y + uvBorder.y, uvHi.y - uvBorder.y, uvHi.y};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      // Skips cells without extent, such as the middle row when the borders take the whole height,
      // and columns that start at or beyond the cut.
      if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j] || cutX <= xs[i]) continue;
      float x1 = xs[i + 1], u1 = us[i + 1];
      // Only the column containing the cut is shortened, its texture in proportion: a column from
      // 10 to 30 cut at 15 keeps a quarter of its texture span.
      if (cutX < x1) {
        u1 = us[i] + (us[i + 1] - us[i]) * (cutX - xs[i]) / (xs[i + 1] - xs[i]);
        x1 = cutX;
      }
      e.Quad({xs[i], ys[j]}, {x1, ys[j + 1]}, {us[i], vs[j]}, {u1, vs[j + 1]}, color,
             QuadVertex::kPicture);
    }
}

// A radial fill: the part of the rectangle swept from the top centre through `amount` of a
// turn, clockwise or not, as a fan of triangles around the centre.
void EmitRadial(AtlasEmitter& e, const AtlasLayout& atlas, const SpriteFrame& f, glm::vec2 lo,
                glm::vec2 hi, float amount, bool clockwise, const Color& color) {
  amount = std::clamp(amount, 0.0f, 1.0f);
  if (amount <= 0.0f) return;
  glm::vec2 uvLo, uvHi;
  FrameUv(atlas, f, uvLo, uvHi);
  const glm::vec2 centre = (lo + hi) * 0.5f, half = (hi - lo) * 0.5f;
  if (half.x <= 0.0f || half.y <= 0.0f) return;
  // Stretches the direction until it meets the nearer of the vertical and horizontal edges. The
  // huge value stands for an edge the direction runs parallel to. With half = (40, 20) and angle
  // 0, t is 20 and the point is the middle of the top edge.
  auto onEdge = [&](float angle) {  // angle from the top, clockwise
    glm::vec2 d{std::sin(angle), std::cos(angle)};
    if (!clockwise) d.x = -d.x;
    const float t = std::min(std::abs(d.x) > 1e-6f ? half.x / std::abs(d.x) : 1e30f,
                             std::abs(d.y) > 1e-6f ? half.y / std::abs(d.y) : 1e30f);
    return centre + d * t;
  };
  auto uvOf = [&](glm::vec2 p) { return uvLo + (uvHi - uvLo) * ((p - lo) / (hi - lo)); };
  // The angle from the top to the first corner, an eighth of a turn for a square. The other
  // corners follow by symmetry; as fan points they make the shape follow the rectangle's outline
  // instead of cutting its corners off.
  const float corner = std::atan2(half.x, half.y);
  std::vector<float> angles{0.0f};
  const float end = amount * kFullTurn;
  // Listed in ascending order, so the angles need no sorting. A square at amount 0.5 gets 0, 45,
  // 135 and 180 degrees, which makes three triangles.
  for (float a : {corner, kFullTurn * 0.5f - corner, kFullTurn * 0.5f + corner, kFullTurn - corner})
    if (a < end) angles.push_back(a);
  angles.push_back(end);
  for (size_t i = 0; i + 1 < angles.size(); ++i) {
    const glm::vec2 a = onEdge(angles[i]), b = onEdge(angles[i + 1]);
    e.Vertex(centre, uvOf(centre), color, QuadVertex::kPicture);
    e.Vertex(a, uvOf(a), color, QuadVertex::kPicture);
    e.Vertex(b, uvOf(b), color, QuadVertex::kPicture);
  }
}

// Adds nothing until the glyphs are loaded. The offset is applied after the layout, so a shadow
// keeps exactly the glyph arrangement of its text.
void EmitText(AtlasEmitter& e, const AtlasLayout& atlas, const std::string& text, float emSize,
              glm::vec2 lo, glm::vec2 hi, TextAlign align, glm::vec2 offset, const Color& color,
              float kind) {
  if (!atlas.glyphs || !atlas.glyphs->Loaded()) return;
  for (const PlacedGlyph& g : atlas.glyphs->Layout(text, emSize, lo, hi, align))
    e.Quad(g.min + offset, g.max + offset, atlas.GlyphUv(glm::vec2(g.glyph->origin)),
           atlas.GlyphUv(glm::vec2(g.glyph->origin + g.glyph->size)), color, kind);
}

TextAlign ToTextAlign(UIText::Align align) {
  switch (align) {
    case UIText::Align::Left:
      return TextAlign::Left;
    case UIText::Align::Right:
      return TextAlign::Right;
    default:
      return TextAlign::Center;
  }
}

}  // namespace

// Puts the glyph image below the sprite image: sprites of 256 by 128 and glyphs of 512 by 64 give
// a 512 by 192 sheet with glyphRow 128. The layout keeps pointers, so both atlases must outlive
// it.
AtlasLayout AtlasLayout::Stack(const SpriteAtlas& sprites, const GlyphAtlas& glyphs) {
  AtlasLayout layout;
  layout.sprites = &sprites;
  layout.glyphs = &glyphs;
  layout.glyphRow = sprites.image().Height();
  layout.size = {std::max(sprites.image().Width(), glyphs.image().Width()),
                 sprites.image().Height() + glyphs.image().Height()};
  return layout;
}

Image AtlasLayout::Combine() const {
  Image out(size.x, size.y);
  auto copy = [&](const Image& from, int row) {
    for (int y = 0; y < from.Height(); ++y)
      for (int x = 0; x < from.Width(); ++x) out.SetPixel(x, row + y, from.GetPixel(x, y));
  };
  if (sprites) copy(sprites->image(), 0);
  if (glyphs) copy(glyphs->image(), glyphRow);
  return out;
}

// Packs rows first to last, both included, with the first packed row at index 0 of the output
// rather than at its place in the floor. The range is clamped to the floor; an empty range leaves
// three empty arrays.
void PackFloorRows(const CellFloor& floor, int first, int last, FloorTexels& out) {
  first = std::max(first, 0);
  last = std::min(last, floor.rows() - 1);
  const size_t count = last >= first ? size_t(last - first + 1) * size_t(floor.columns()) : 0;
  out.tint.resize(count);
  out.paper.resize(count);
  out.info.resize(count);
  const std::vector<CellFloor::Cell>& cells = floor.cells();
  const size_t start = size_t(std::max(first, 0)) * size_t(floor.columns());
  for (size_t i = 0; i < count; ++i) {
    const CellFloor::Cell& cell = cells[start + i];
    out.tint[i] = cell.tint;
    Rgba8 paper = cell.paper;
    paper.a = cell.hasPaper ? 255 : 0;
    out.paper[i] = paper;
    // Stored plus one so that 0 can mean no number, and limited to what two bytes hold. Number 299
    // becomes 300, which is written below as low byte 44 and high byte 1.
    const int number = cell.number < 0 ? 0 : std::min(cell.number + 1, 65535);
    out.info[i] = Rgba8{std::uint8_t(cell.present ? 255 : 0), std::uint8_t(number & 255),
                        std::uint8_t(number >> 8), std::uint8_t(cell.hasPaper ? 255 : 0)};
  }
}

// Returns false and leaves first and last alone when the floor is empty or the uploaded version is
// current. Otherwise they are inclusive rows, the form PackFloorRows takes.
bool FloorRowsToUpload(CellFloor& floor, bool fresh, unsigned long long uploadedVersion, int& first,
                       int& last) {
  if (floor.rows() <= 0 || floor.columns() <= 0) return false;
  if (!fresh && uploadedVersion == floor.version()) return false;
  const bool taken = floor.TakeChangedRows(first, last);
  // A version change for which no range was reported also sends the whole floor, so no change is
  // lost.
  if (fresh || !taken) {
    first = 0;
    last = floor.rows() - 1;
  }
  return true;
}

// A field hashed here must also count in the key's equality, or equal keys could get different
// hashes and the same batch would be made twice.
size_t DrawList::BatchKeyHash::operator()(const BatchKey& k) const {
  return std::hash<const void*>()(k.mesh) ^ (std::hash<std::string>()(k.shader) * 31u) ^
         (size_t(k.subMesh) * 0x9e3779b9u);
}

std::shared_ptr<const Mesh> DrawList::BuiltIn(const std::string& name) {
  static const std::shared_ptr<const Mesh> cube = MakeCube();
  static const std::shared_ptr<const Mesh> quad = MakeQuad();
  if (name == "Quad") return quad;
  if (name == "Cube") return cube;
  return nullptr;
}

// Prefers the renderer's own mesh, then a library mesh, then a built-in shape, and ends with the
// cube. A library mesh named "Quad" thus hides the built-in one, and an unknown name shows as a
// cube. AddMesh relies on getting a mesh in each case.
std::shared_ptr<const Mesh> DrawList::Resolve(const MeshRenderer& renderer) {
  if (renderer.mesh) return renderer.mesh;
  if (!renderer.meshName.empty()) {
    if (auto found = MeshLibrary::Get().Find(renderer.meshName)) return found;
    if (auto builtIn = BuiltIn(renderer.meshName)) return builtIn;
  }
  return BuiltIn("Cube");
}

// Remembers the answer for each dynamic class, so the chain of casts is not repeated for every
// component in every frame. For a class that would fit several kinds the first match wins, so the
// order of the tests matters.
DrawList::Kind DrawList::KindOf(const Component& component) {
  const std::type_info* type = &typeid(component);
  auto it = kinds_.find(type);
  if (it != kinds_.end()) return it->second;
  Kind kind = Kind::kOther;
  if (dynamic_cast<const MeshRenderer*>(&component))
    kind = Kind::kMesh;
  else if (dynamic_cast<const SpriteRenderer*>(&component))
    kind = Kind::kSprite;
  else if (dynamic_cast<const TextLabel*>(&component))
    kind = Kind::kLabel;
  else if (dynamic_cast<const CellFloor*>(&component))
    kind = Kind::kFloor;
  else if (dynamic_cast<const Canvas*>(&component))
    kind = Kind::kCanvas;
  else if (dynamic_cast<const Outline*>(&component))
    kind = Kind::kOutline;
  else if (dynamic_cast<const ParticleSystem*>(&component))
    kind = Kind::kParticles;
  kinds_.emplace(type, kind);
  return kind;
}

// Batches kept from the last frame may have no instances now and are left out. The pointers lead
// into batches_ and hold only until it changes.
std::vector<const MeshBatch*> DrawList::meshBatches() const {
  std::vector<const MeshBatch*> out;
  for (const MeshBatch& b : batches_)
    if (!b.instances.empty()) out.push_back(&b);
  return out;
}

void DrawList::AddMesh(const MeshRenderer& renderer) {
  std::shared_ptr<const Mesh> mesh = Resolve(renderer);
  if (mesh->vertices.empty() || mesh->triangles.empty()) return;
  const glm::mat4& model = renderer.transform().localToWorldMatrix();
  for (int sub = 0; sub < mesh->subMeshCount(); ++sub) {
    const Material fallback;
    // A sub-mesh beyond the material list gets a default material: with three sub-meshes and two
    // materials, the third uses it.
    const Material& material =
        size_t(sub) < renderer.materials.size() ? renderer.materials[size_t(sub)] : fallback;
    BatchKey key{mesh.get(), sub, material.shader};
    // Offers the next free index; when the key is new, the batch is pushed at exactly that index,
    // which keeps map and vector in step.
    auto [it, added] = batchIndex_.try_emplace(key, batches_.size());
    if (added) batches_.push_back({mesh, sub, material.shader, {}});
    MeshBatch& batch = batches_[it->second];
    if (batch.mesh != mesh) batch.mesh = mesh;  // a freed mesh's address taken by a new one
    batch.instances.push_back({model, material.color});
  }
}

void DrawList::AddSprite(const SpriteRenderer& sprite, std::vector<QuadVertex>& out) const {
  const SpriteFrame& frame = atlas_->sprites->Find(sprite.sprite);
  // Lying flat: local x across, local z up the picture; the rectangle's own y is world z.
  glm::mat4 toWorld = sprite.transform().localToWorldMatrix();
  // The columns of a quarter turn about x: the rectangle's point (2, 3, 0) goes to (2, 0, 3).
  const glm::mat4 flat{glm::vec4(1, 0, 0, 0), glm::vec4(0, 0, 1, 0), glm::vec4(0, -1, 0, 0),
                       glm::vec4(0, 0, 0, 1)};
  AtlasEmitter e{out, toWorld * flat};
  const glm::vec2 half = sprite.size * 0.5f;
  // In the world a sprite stretches whole; only rounded ends (a border of half the height) are
  // kept round, since their border needs no interface unit to be measured in.
  SpriteFrame whole = frame;
  // Changes a copy, since the atlas's frame is shared. Zero border pixels send EmitSliced down its
  // single-quad path, while a negative borderUnits keeps the nine slices.
  if (whole.borderUnits >= 0.0f) whole.borderPixels = 0;
  EmitSliced(e, *atlas_, whole, -half, half, half.x, sprite.color);
}

void DrawList::AddLabel(const TextLabel& label, const Camera* camera) {
  if (label.text.empty() || !atlas_->glyphs || !atlas_->glyphs->Loaded()) return;
  glm::vec3 right{1, 0, 0}, up{0, 0, 1};
  if (camera) {
    right = camera->transform().right();
    up = camera->transform().up();
  }
  const glm::vec3 centre = label.transform().position();
  // The camera's right and up become the label's axes, so it faces the viewer; of the label's own
  // transform only the position is used.
  const glm::mat4 toWorld{glm::vec4(right, 0), glm::vec4(up, 0),
                          glm::vec4(glm::cross(right, up), 0), glm::vec4(centre, 1)};
  AtlasEmitter e{overlay_, toWorld};
  // Here fontSize is divided by the font's line height, so 3 with a line height of 1.5 gives an em
  // size of 2; canvas text passes its fontSize unchanged.
  const float emSize = label.fontSize / atlas_->glyphs->lineHeight();
  EmitText(e, *atlas_, label.text, emSize, {0, 0}, {0, 0}, TextAlign::Center, {0, 0}, label.color,
           QuadVertex::kOutlinedText);
}

void DrawList::AddOutline(const Outline& outline) {
  for (MeshRenderer* r : outline.gameObject().GetComponentsInChildren<MeshRenderer>()) {
    if (!r->enabled()) continue;
    outlines_.push_back(
        {Resolve(*r), r->transform().localToWorldMatrix(), outline.color, outline.width});
  }
}

// Each particle a quad of its sprite centred on its position, spun in the plane of `right` and
// `up`, everything through `toWorld`, its opacity times `alpha`.
void DrawList::AddParticles(const ParticleSystem& system, const glm::mat4& toWorld,
                            const glm::vec3& right, const glm::vec3& up, float alpha,
                            std::vector<QuadVertex>& out) const {
  if (system.liveCount() == 0) return;
  glm::vec2 uvLo, uvHi;
  FrameUv(*atlas_, atlas_->sprites->Find(system.sprite), uvLo, uvHi);
  const glm::vec2 uvs[4] = {uvLo, {uvHi.x, uvLo.y}, uvHi, {uvLo.x, uvHi.y}};
  const glm::vec2 corners[4] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
  constexpr float kDegrees = kFullTurn / 360.0f;
  for (const ParticleSystem::Particle& p : system) {
    Color color = system.ColorOf(p);
    color.a *= alpha;
    if (color.a <= 0.0f) continue;
    const float width = system.SizeOf(p);
    // Holds the full width and height, because the corners lie at 0.5: width 2 with aspect 1.5
    // makes a quad of 2 by 3.
    const glm::vec2 half{width, width * system.aspect};
    const float c = std::cos(p.angle * kDegrees), s = std::sin(p.angle * kDegrees);
    glm::vec3 at[4];
    for (int i = 0; i < 4; ++i) {
      const glm::vec2 q = corners[i] * half;
      // Spins the corner first, then spreads it over right and up: at 90 degrees (1, 0) points
      // along up. toWorld comes last, so a canvas's scale affects position and size alike.
      const glm::vec3 local = p.position + right * (c * q.x - s * q.y) + up * (s * q.x + c * q.y);
      at[i] = glm::vec3(toWorld * glm::vec4(local, 1.0f));
    }
    for (int i : {0, 1, 2, 0, 2, 3}) out.push_back({at[i], uvs[i], color, QuadVertex::kPicture});
  }
}

// Sorts the enabled components into typed pointers in one pass, so that drawing needs no searches.
// Of two components of one type the later wins. The node owns nothing and must not outlive the
// object's components.
DrawList::CanvasNode::CanvasNode(const GameObject& object) {
  for (const auto& c : object.components()) {
    if (!c->enabled()) continue;
    const Component* p = c.get();
    if (auto* g = dynamic_cast<const CanvasGroup*>(p))
      group = g;
    else if (auto* i = dynamic_cast<const UIImage*>(p))
      image = i;
    else if (auto* w = dynamic_cast<const UIRawImage*>(p))
      raw = w;
    else if (auto* t = dynamic_cast<const UIText*>(p))
      text = t;
    else if (auto* s = dynamic_cast<const UIShadow*>(p))
      shadow = s;
    else if (auto* b = dynamic_cast<const UIButton*>(p))
      button = b;
    else if (auto* r = dynamic_cast<const RectTransform*>(p))
      rect = r;
    else if (auto* ps = dynamic_cast<const ParticleSystem*>(p))
      particles = ps;
    else if (auto* st = dynamic_cast<const UIStamps*>(p))
      stamps = st;
  }
}

// Draws one object without its children: image, raw picture, text, then particles, with a shadow
// before what casts it. alpha must already include this node's own group. imageTint replaces the
// image's colour when given; without runs a raw picture is left out, since it needs a texture of
// its own.
void DrawList::EmitCanvasNode(const CanvasNode& node, const glm::mat4& toWorld, float alpha,
                              const Color* imageTint, std::vector<QuadVertex>& out,
                              std::vector<QuadRun>* runs) const {
  if (node.rect && alpha > 0.0f) {
    const Rect area = node.resolved ? node.area : node.rect->rect();
    const glm::vec2 lo = area.min(), hi = area.max();
    AtlasEmitter e{out, toWorld};
    Color tint = kWhite;
    if (const UIButton* button = node.button)
      tint = !button->interactable ? button->disabledColor
             : button->pressed     ? button->pressedColor
                                   : button->normalColor;
    const UIImage* image = node.image;
    const UIText* text = node.text;
    const UIShadow* shadow = node.shadow;
    auto emitImage = [&](const Color& color, glm::vec2 offset) {
      const SpriteFrame& frame = node.frame ? *node.frame : atlas_->sprites->Find(image->sprite);
      if (image->fillMethod == UIImage::FillMethod::Radial360)
        EmitRadial(e, *atlas_, frame, lo + offset, hi + offset, image->fillAmount,
                   image->fillClockwise, color);
      else {
        // The fill becomes an x position: from 10 to 110 at 0.3 the cut is at 40. Without a
        // horizontal fill the cut is the right edge.
        const float amount = image->fillMethod == UIImage::FillMethod::Horizontal
                                 ? std::clamp(image->fillAmount, 0.0f, 1.0f)
                                 : 1.0f;
        EmitSliced(e, *atlas_, frame, lo + offset, hi + offset,
                   lo.x + offset.x + (hi.x - lo.x) * amount, color);
      }
    };
    auto emitText = [&](const Color& color, glm::vec2 offset) {
      EmitText(e, *atlas_, text->text, text->fontSize, lo, hi, ToTextAlign(text->align), offset,
               color, QuadVertex::kText);
    };
    auto faded = [&](Color c) {
      c.a *= alpha;
      return c;
    };
    if (image) {
      const Color color = faded((imageTint ? *imageTint : image->color) * tint);
      // The shadow goes first so that the image covers it, and its opacity is multiplied by the
      // image's, so a faint image casts a faint shadow.
      if (shadow) emitImage(faded(shadow->color * glm::vec4(1, 1, 1, color.a)), shadow->distance);
      emitImage(color, {0, 0});
    }
    if (node.raw && node.raw->texture && !node.raw->texture->Empty() && runs) {
      // A picture of its own: a run of its own texture, then the atlas again.
      runs->push_back({node.raw->texture, out.size(), 0});
      Color color = faded(node.raw->color * tint);
      e.Quad(lo, hi, {0, 0}, {1, 1}, color, QuadVertex::kPicture);
      runs->back().count = out.size() - runs->back().first;
      runs->push_back({nullptr, out.size(), 0});
    }
    if (text && !text->text.empty()) {
      const Color color = faded(text->color);
      // With an image on the same object the shadow belongs to the image, so the text gets none.
      if (shadow && !image)
        emitText(faded(shadow->color * glm::vec4(1, 1, 1, color.a)), shadow->distance);
      emitText(color, {0, 0});
    }
  }
  // Canvas-space particles over the object's own drawing, under its children's; they are
  // atlas triangles, so they join the atlas run they fall in.
  if (node.particles && node.particles->space == ParticleSystem::Space::Screen && alpha > 0.0f)
    AddParticles(*node.particles, toWorld, {1, 0, 0}, {0, 1, 0}, alpha, out);
}

// Draws one object tree, the look, once for each stamp without creating objects. The tree is
// flattened into parts, each part is resolved into a node, and then every stamp poses and emits
// the parts. The member vectors are scratch space reused between calls and carry nothing over.
void DrawList::AddStamps(const UIStamps& stamps, float alpha, std::vector<QuadVertex>& out,
                         std::vector<QuadRun>* runs) {
  if (!stamps.look || alpha <= 0.0f) return;
  const std::vector<UIStamps::Stamp>* list = &stamps.stamps;
  if (stamps.source) {
    stampList_.clear();
    stamps.source(stampList_);
    list = &stampList_;
  }
  if (list->empty()) return;
  // The look flattened once, parents before children, each with its pose in its parent.
  std::vector<StampPart>& parts = stampParts_;
  parts.clear();
  auto localPose = [](const Transform& t) {
    return glm::translate(glm::mat4(1.0f), t.localPosition()) * glm::mat4_cast(t.localRotation()) *
           glm::scale(glm::mat4(1.0f), t.localScale());
  };
  // A lambda cannot name itself, so it is passed in as self. A part is added before its children,
  // so a parent's index is lower than theirs: a root with children A and B, where A has one child,
  // gives the parents -1, 0, 1, 0.
  auto flatten = [&](auto& self, GameObject& object, int parent) -> void {
    const bool marked = stamps.markedOnly.get() == &object;
    const bool unmarked = stamps.unmarkedOnly.get() == &object;
    // The look's root is inactive by design; below it, inactive parts stay undrawn unless a
    // stamp's mark picks them.
    if (parent >= 0 && !object.activeSelf() && !marked && !unmarked) return;
    // The last field is 1 for the part shown on marked stamps, 0 for the one shown on unmarked
    // stamps and -1 for the rest. The root's pose stays identity because each stamp sets it anew.
    parts.push_back({&object, parent, parent >= 0 ? localPose(object.transform()) : glm::mat4(1.0f),
                     stamps.turning.get() == &object,
                     marked     ? 1
                     : unmarked ? 0
                                : -1});
    const int index = int(parts.size()) - 1;
    for (Transform* child : object.transform().children()) self(self, child->gameObject(), index);
  };
  flatten(flatten, *stamps.look, -1);
  // Every stamp draws the same rectangles and sprites: they are looked up once.
  std::vector<CanvasNode>& nodes = stampNodes_;
  nodes.clear();
  for (const StampPart& part : parts) {
    // One node for each part in the same order, so index i means the same part in parts, nodes,
    // poses and alphas.
    CanvasNode& node = nodes.emplace_back(*part.object);
    if (node.rect) node.area = node.rect->rect();
    if (node.image) node.frame = &atlas_->sprites->Find(node.image->sprite);
    node.resolved = true;
  }

  const glm::mat4 rootPose = stamps.look->transform().localToWorldMatrix();
  const glm::vec3 rootAt(rootPose[3]);
  const UIImage* tinted = stamps.tinted.get();
  std::vector<glm::mat4>& poses = stampPoses_;
  std::vector<float>& alphas = stampAlphas_;
  poses.resize(parts.size());
  alphas.resize(parts.size());
  for (const UIStamps::Stamp& stamp : *list) {
    for (size_t i = 0; i < parts.size(); ++i) {
      const StampPart& part = parts[i];
      // Parents come earlier in the list, so this value already belongs to the current stamp.
      // Writing zero hides the parts further down as well and replaces what the previous stamp
      // left here.
      if (part.parent >= 0 && alphas[part.parent] <= 0.0f) {
        alphas[i] = 0.0f;
        continue;
      }
      if (part.onlyMarked >= 0 && (part.onlyMarked == 1) != stamp.marked) {
        alphas[i] = 0.0f;
        continue;
      }
      glm::mat4 local = part.local;
      if (part.turning) {
        glm::mat4 turn(1.0f);
        // stamp.turn serves as cosine and sine, which saves trigonometry for each stamp: (1, 0)
        // means no turn, (0, 1) a quarter turn from x towards y. It replaces the part's own
        // rotation, which is missing from the product below.
        turn[0] = glm::vec4(stamp.turn.x, stamp.turn.y, 0.0f, 0.0f);
        turn[1] = glm::vec4(-stamp.turn.y, stamp.turn.x, 0.0f, 0.0f);
        const Transform& t = part.object->transform();
        local = glm::translate(glm::mat4(1.0f), t.localPosition()) * turn *
                glm::scale(glm::mat4(1.0f), t.localScale());
      }
      if (part.parent < 0) {
        // Shifts the look so that its origin lands on the stamp, keeping its rotation, scale and
        // depth: a look at (10, 10) and a stamp at (50, 30) give a shift of (40, 20, 0).
        poses[i] = glm::translate(glm::mat4(1.0f), glm::vec3(stamp.position, rootAt.z) - rootAt) *
                   rootPose;
        alphas[i] = alpha;
      } else {
        poses[i] = poses[part.parent] * local;
        alphas[i] = alphas[part.parent];
      }
      if (nodes[i].group) alphas[i] *= nodes[i].group->alpha;
      const bool tint = tinted && nodes[i].image == tinted;
      EmitCanvasNode(nodes[i], poses[i], alphas[i], tint ? &stamp.tint : nullptr, out, runs);
    }
  }
}

// Walks depth first, an object before its children and siblings in order, so later ones lie on
// top. An inactive object hides its whole subtree. alpha is passed by value, so a group dims its
// own branch only; nested groups of 0.5 and 0.5 give 0.25.
void DrawList::AddCanvasObject(GameObject& object, float alpha, bool screenSpace,
                               std::vector<QuadVertex>& out, std::vector<QuadRun>* runs) {
  if (!object.activeSelf()) return;
  const CanvasNode node(object);
  if (node.group) alpha *= node.group->alpha;
  EmitCanvasNode(node, object.transform().localToWorldMatrix(), alpha, nullptr, out, runs);
  if (node.stamps) AddStamps(*node.stamps, alpha, out, runs);
  (void)screenSpace;
  for (Transform* child : object.transform().children())
    AddCanvasObject(child->gameObject(), alpha, screenSpace, out, runs);
}

// Atlas runs reach to the next run's start; empty ones (a canvas of nothing, the atlas after a
// last raw image) go, and consecutive atlas runs merge into one draw.
void DrawList::FinishRuns(std::vector<QuadRun>& runs, size_t end) {
  // Atlas runs were opened with count 0 and get their length now. An atlas run at 0, a picture at
  // 12, an atlas run at 18 and an end of 30 give the counts 12, 6 and 12.
  for (size_t i = 0; i < runs.size(); ++i)
    if (!runs[i].texture)
      runs[i].count = (i + 1 < runs.size() ? runs[i + 1].first : end) - runs[i].first;
  runs.erase(
      std::remove_if(runs.begin(), runs.end(), [](const QuadRun& r) { return r.count == 0; }),
      runs.end());
  std::vector<QuadRun> merged;
  for (const QuadRun& r : runs) {
    // The ranges must touch as well as share a texture, since one run can describe only one
    // unbroken stretch of vertices.
    if (!merged.empty() && merged.back().texture == r.texture &&
        merged.back().first + merged.back().count == r.first)
      merged.back().count += r.count;
    else
      merged.push_back(r);
  }
  runs.swap(merged);
}

void DrawList::AddCanvas(GameObject& root, bool screenSpace) {
  if (screenSpace) {
    // Opens an atlas run where this canvas begins. Its start is an index into screen_, so vertices
    // and runs must go to the matching pair of lists.
    screenRuns_.push_back({nullptr, screen_.size(), 0});
    AddCanvasObject(root, 1.0f, true, screen_, &screenRuns_);
  } else {
    overlayRuns_.push_back({nullptr, overlay_.size(), 0});
    AddCanvasObject(root, 1.0f, false, overlay_, &overlayRuns_);
  }
}

// The camera may be null: then no ground fill is looked for, labels and particles lie along the x
// and z axes, and depth is measured straight down. The results keep pointers to the atlas and to
// components, so they are good only while those live.
void DrawList::Build(World& world, const Camera* camera, const AtlasLayout& atlas) {
  atlas_ = &atlas;
  // Batches unused last frame go, so a mesh nobody draws any more is not held here.
  if (std::any_of(batches_.begin(), batches_.end(),
                  [](const MeshBatch& b) { return b.instances.empty(); })) {
    batches_.erase(std::remove_if(batches_.begin(), batches_.end(),
                                  [](const MeshBatch& b) { return b.instances.empty(); }),
                   batches_.end());
    // Erasing moved later batches down, so the stored indices are stale. The map must be rebuilt
    // before AddMesh looks anything up.
    batchIndex_.clear();
    for (size_t i = 0; i < batches_.size(); ++i)
      batchIndex_.emplace(BatchKey{batches_[i].mesh.get(), batches_[i].subMesh, batches_[i].shader},
                          i);
  }
  // The batches themselves stay; one that is still empty at the next Build is recognised as unused
  // and dropped.
  for (MeshBatch& b : batches_) b.instances.clear();
  sprites_.clear();
  groundUnder_.clear();
  floors_.clear();
  groundOver_.clear();
  overlay_.clear();
  screen_.clear();
  screenRuns_.clear();
  overlayRuns_.clear();
  outlines_.clear();
  lines_.clear();
  particles_.clear();
  // World-space particles face the camera (headless without one: up the z axis, as labels).
  glm::vec3 facingRight{1, 0, 0}, facingUp{0, 0, 1};
  if (camera) {
    facingRight = camera->transform().right();
    facingUp = camera->transform().up();
  }

  struct CanvasRoot {
    Canvas* canvas;
    size_t order;
  };
  std::vector<CanvasRoot> canvases;
  std::vector<const TextLabel*> labels;
  for (const auto& object : world.objects()) {
    if (!object->activeInHierarchy()) continue;
    for (const auto& c : object->components()) {
      const Kind kind = KindOf(*c);
      if (kind == Kind::kOther || !c->enabled()) continue;
      switch (kind) {
        case Kind::kMesh:
          AddMesh(static_cast<const MeshRenderer&>(*c));
          break;
        case Kind::kSprite:
          sprites_.push_back({static_cast<const SpriteRenderer*>(c.get()), sprites_.size()});
          break;
        case Kind::kLabel:
          labels.push_back(static_cast<const TextLabel*>(c.get()));
          break;
        case Kind::kFloor: {
          auto& floor = static_cast<CellFloor&>(*c);
          if (floor.columns() > 0 && floor.rows() > 0)
            floors_.push_back({&floor, floor.transform().localToWorldMatrix()});
          break;
        }
        case Kind::kCanvas: {
          // Nested canvases draw inside their parent's walk.
          Transform* parent = object->transform().parent();
          bool nested = false;
          // Searches all ancestors, not just the parent; without this check a nested canvas would
          // be drawn twice.
          for (; parent && !nested; parent = parent->parent())
            nested = parent->gameObject().GetComponent<Canvas>() != nullptr;
          if (!nested) canvases.push_back({static_cast<Canvas*>(c.get()), canvases.size()});
          break;
        }
        case Kind::kOutline:
          AddOutline(static_cast<const Outline&>(*c));
          break;
        case Kind::kParticles: {
          const auto& system = static_cast<const ParticleSystem&>(*c);
          if (system.space == ParticleSystem::Space::World)
            AddParticles(system, glm::mat4(1.0f), facingRight, facingUp, 1.0f, particles_);
          break;
        }
        default:
          break;
      }
    }
  }

  // Stable, so sprites of equal order keep the order they were gathered in. The loops below need
  // the negative orders to come first.
  std::stable_sort(sprites_.begin(), sprites_.end(), [](const Sprite& a, const Sprite& b) {
    return a.renderer->sortingOrder < b.renderer->sortingOrder;
  });
  // The ground under the floor from the last sprite that fills the whole view on: what lies
  // under that one (a map's sea behind a level's ground) would be drawn for nothing, and the
  // sprite itself is the same as starting the frame from its colour.
  size_t firstSprite = 0;
  groundFill_.reset();
  if (camera) {
    const glm::mat4 clipToWorld = glm::inverse(camera->viewProjectionMatrix());
    // Does not stop at the first hit, so the last covering sprite wins: with covers at positions 1
    // and 3, drawing starts at 4 and the fill has the colour of number 3.
    for (size_t i = 0; i < sprites_.size() && sprites_[i].renderer->sortingOrder < 0; ++i)
      if (CoversView(*sprites_[i].renderer, clipToWorld)) {
        firstSprite = i + 1;
        groundFill_ = sprites_[i].renderer->color;
      }
  }
  for (size_t i = firstSprite; i < sprites_.size(); ++i) {
    const SpriteRenderer& sprite = *sprites_[i].renderer;
    AddSprite(sprite, sprite.sortingOrder < 0 ? groundUnder_ : groundOver_);
  }

  // Blended in the world without writing depth, world-space canvases and labels go from the
  // farthest to the nearest within a sorting order, so a near one is never painted over.
  const glm::vec3 eye = camera ? camera->transform().position() : glm::vec3(0.0f);
  const glm::vec3 ahead = camera ? camera->transform().forward() : glm::vec3(0, -1, 0);
  // Measures along the view direction rather than in a straight line, so things side by side on
  // one depth compare equal. Without a camera, a height of -5 gives depth 5.
  auto depth = [&](const Component& c) { return glm::dot(c.transform().position() - eye, ahead); };
  // Screen-space canvases apart (their own output), so each list has one consistent order.
  auto firstWorld = std::stable_partition(
      canvases.begin(), canvases.end(),
      [](const CanvasRoot& r) { return r.canvas->mode == Canvas::Mode::ScreenSpace; });
  std::stable_sort(canvases.begin(), firstWorld, [](const CanvasRoot& a, const CanvasRoot& b) {
    return a.canvas->sortingOrder < b.canvas->sortingOrder;
  });
  std::stable_sort(firstWorld, canvases.end(), [&](const CanvasRoot& a, const CanvasRoot& b) {
    if (a.canvas->sortingOrder != b.canvas->sortingOrder)
      return a.canvas->sortingOrder < b.canvas->sortingOrder;
    return depth(*a.canvas) > depth(*b.canvas);
  });
  for (const CanvasRoot& root : canvases)
    AddCanvas(root.canvas->gameObject(), root.canvas->mode == Canvas::Mode::ScreenSpace);
  std::stable_sort(labels.begin(), labels.end(),
                   [&](const TextLabel* a, const TextLabel* b) { return depth(*a) > depth(*b); });
  // Labels share the vertex list with the world canvases and need an open atlas run to be counted
  // in. If the canvas before them also ended in the atlas, FinishRuns joins the two.
  overlayRuns_.push_back({nullptr, overlay_.size(), 0});
  for (const TextLabel* label : labels) AddLabel(*label, camera);
  FinishRuns(screenRuns_, screen_.size());
  FinishRuns(overlayRuns_, overlay_.size());

  const double now = world.time().time;
  for (const DebugLine& line : world.debugLines().lines()) {
    // A line whose end time equals the current time is still drawn.
    if (line.until < now) continue;
    lines_.push_back({line.from, line.color});
    lines_.push_back({line.to, line.color});
  }
}

}  // namespace platform
