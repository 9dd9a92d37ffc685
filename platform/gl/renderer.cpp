// The OpenGL frame: gather the world into a DrawList, draw it pass by pass into a target at the
// render size (multisampled where the platform affords it, then resolved), and scale onto the
// window with the aspect kept.
#include "platform/gl/renderer.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/draw/draw_list.h"
#include "platform/draw/texture_slots.h"
#include "platform/gl/gl.h"
#include "platform/gl/multisampling.h"
#include "platform/gl/shader.h"
#include "platform/gl/shaders.h"
#include "platform/render/camera.h"

namespace platform::gl {
namespace gl_renderer_detail {

// Soft pastel sky behind everything, and the bars around a letterboxed frame.
constexpr glm::vec4 kRendererSkyColor{0.80f, 0.89f, 0.97f, 1.0f};
constexpr glm::vec4 kRendererBarColor{0.10f, 0.11f, 0.14f, 1.0f};

// The GPU copy of one mesh: Upload fills it the first time the mesh is drawn and ReleaseUnused
// deletes it. Because keep is itself an owner, a use count of 1 means nobody outside the renderer
// holds the mesh.
struct GlMesh {
  std::shared_ptr<const Mesh> keep;  // holds the address so it cannot be reused meanwhile
  GLuint vao = 0, vbo = 0, ibo = 0;
  // Parallel vectors, counted in indices rather than bytes; the draw calls multiply a start by
  // sizeof(GLuint).
  std::vector<int> subStart, subCount;  // index ranges per sub-mesh
  // Set when the entry is drawn in a frame, cleared by ReleaseUnused at the end of it.
  bool used = false;
};

// The GPU copy of one cell floor. Entries are found by the floor's address, which a later floor
// may take over, so life tells whether the entry still belongs to the same floor.
struct GlFloor {
  std::weak_ptr<Liveness> life;
  // textures[0] being 0 also marks an entry whose textures have not been made yet.
  GLuint textures[4] = {0, 0, 0, 0};  // tint, paper, info (a texel a cell); tints by number
  int columns = 0, rows = 0;
  // All bits set stands for "nothing sent yet", so the first comparison with the floor's own
  // counter finds a difference.
  unsigned long long version = ~0ull;
  unsigned long long numberTintsVersion = ~0ull;
  bool used = false;
};

// The offscreen images of a frame. When samples is 0 the ms names are 0 too and Render draws
// straight into fbo; otherwise it draws into msFbo and resolves into fbo, so fbo holds the
// finished picture either way.
struct RenderTarget {
  // Zero never matches a requested size, which EnsureTarget raises to at least 1 by 1, so the
  // first call always builds the target.
  glm::ivec2 size{0};
  int samples = 0;
  GLuint msFbo = 0, msColor = 0, msDepth = 0;
  GLuint fbo = 0, color = 0, depth = 0;  // resolved (or drawn directly without multisampling)
};

// Makes an RGBA8 texture and leaves it bound on whichever unit is active. Null pixels reserve
// storage with undefined content. There is a single level, so filter must be GL_NEAREST or
// GL_LINEAR: a mipmap filter would leave the texture incomplete.
GLuint MakeGlTexture(int width, int height, const void* pixels, GLint filter) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return texture;
}

// Points the bound vertex array's per-instance attributes into the buffer bound to
// GL_ARRAY_BUFFER, starting at a byte offset. Both must be bound by the caller. The offset does
// the work of a base instance: moving it selects which instances the next draw reads.
void PointInstanceAttributes(GLintptr offset) {
  const GLsizei stride = sizeof(MeshInstance);
  // A mat4 attribute takes four consecutive locations, one per column: column 2 is read at offset
  // + 32, and the tint follows the whole matrix at offset + 64.
  for (unsigned i = 0; i < 4; ++i) {
    glEnableVertexAttribArray(shaders::kModel + i);
    glVertexAttribPointer(shaders::kModel + i, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offset + GLintptr(i * sizeof(glm::vec4))));
    // A divisor of 1 advances the attribute once per instance instead of once per vertex.
    glVertexAttribDivisor(shaders::kModel + i, 1);
  }
  glEnableVertexAttribArray(shaders::kTint);
  glVertexAttribPointer(shaders::kTint, 4, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offset + GLintptr(sizeof(glm::mat4))));
  glVertexAttribDivisor(shaders::kTint, 1);
}

}  // namespace gl_renderer_detail

using namespace gl_renderer_detail;

// All GL state of the renderer. Init makes the long-lived objects; Render then builds the
// DrawList, uploads what it needs, draws the passes and drops copies that are no longer wanted.
// Every method that touches GL needs the context of Init to be current.
struct Renderer::Impl {
  ShaderProgram meshShader, floorShader, quadShader, lineShader;
  std::optional<SpriteAtlas> sprites;  // made by Init, read from the atlas cache when kept
  GlyphAtlas glyphs;
  AtlasLayout layout;
  GLuint atlasTexture = 0;
  RenderTarget target;
  int samplesWanted = -1;  // chosen for the context with the first target
  DrawList drawList;
  FrameStats stats;
  std::unordered_map<const Mesh*, GlMesh> meshes;
  std::unordered_map<const CellFloor*, GlFloor> floors;
  TextureSlots textureSlots;
  // Texture names given up by TextureSlots, waiting for FreeTextures to delete them.
  std::vector<unsigned> freedTextures;
  // instanceVbo has no vertex array of its own: the mesh vertex arrays are pointed into it before
  // each draw.
  GLuint streamVao = 0, streamVbo = 0, lineVao = 0, lineVbo = 0, instanceVbo = 0;
  GLuint floorVao = 0, floorVbo = 0;
  // The CPU side of the frame's uploads, kept as members so that their memory is reused from frame
  // to frame.
  std::vector<QuadVertex> stream;
  // The instances of all batches in batch order, then one per outline. DrawMeshes and DrawOutlines
  // compute their offsets from this order, so it must change in all three places together.
  std::vector<MeshInstance> instances;
  // Scratch space shared by all floors; its content is good only until the next floor is packed.
  FloorTexels texels;
  // True once Init has succeeded; until then Render draws nothing and the destructor deletes
  // nothing.
  bool ready = false;
  bool debugLines = false;
  bool framePresented = false;  // a frame has been drawn (and is shown once Render returns)
  bool floorConstantsSet = false;

  ~Impl();
  bool Init(std::string& error);
  void EnsureTarget(glm::ivec2 size);
  void ReleaseTarget();
  GlMesh& Upload(const std::shared_ptr<const Mesh>& mesh);
  GlFloor& FloorTextures(CellFloor& floor);
  void DrawQuads(size_t first, size_t count, GLuint texture);
  // The atlas, or a raw image's texture as sent by UploadTextures (0: none, nothing drawn).
  GLuint RunTexture(const QuadRun& run) const {
    if (!run.texture) return atlasTexture;
    const TextureSlot* slot = textureSlots.Find(run.texture.get());
    return slot ? slot->handle : 0;
  }
  void FreeTextures();
  void UploadTexture(const std::shared_ptr<const Texture>& texture);
  void UploadTextures();
  void DrawMeshes(const std::vector<const MeshBatch*>& batches);
  void DrawFloors(const glm::mat4& viewProjection);
  void DrawOutlines(const glm::mat4& viewProjection, glm::ivec2 size);
  void Render(World& world, glm::ivec2 renderSize, glm::ivec2 windowSize);
  void ReleaseUnused();
  void UseFloorShader();
  void BuildNextShader();
};

// GL objects go with the renderer; the context must still be current (without one, Mesa
// ignores the calls).
Renderer::Impl::~Impl() {
  // Init's one early return comes before it makes any of the objects deleted below.
  if (!ready) return;
  for (auto& [mesh, gpu] : meshes) {
    glDeleteVertexArrays(1, &gpu.vao);
    glDeleteBuffers(1, &gpu.vbo);
    glDeleteBuffers(1, &gpu.ibo);
  }
  // GL skips names of 0, so a partly filled entry would be harmless here.
  for (auto& [floor, gpu] : floors) glDeleteTextures(4, gpu.textures);
  textureSlots.DropAll(freedTextures);
  FreeTextures();
  const GLuint buffers[] = {streamVbo, lineVbo, instanceVbo, floorVbo};
  glDeleteBuffers(4, buffers);
  const GLuint arrays[] = {streamVao, lineVao, floorVao};
  glDeleteVertexArrays(3, arrays);
  glDeleteTextures(1, &atlasTexture);
  ReleaseTarget();
}

// Fails only when the quad program cannot be built. A missing or unreadable font is logged and the
// renderer carries on without text.
bool Renderer::Impl::Init(std::string& error) {
  // The loading screen draws with the quad program alone; the others wait for BuildNextShader.
  if (!quadShader.Build("quad", shaders::kQuadVertex, shaders::kQuadFragment, error)) return false;
  meshShader.Prepare("mesh", shaders::kMeshVertex, shaders::kMeshFragment);
  floorShader.Prepare("floor", shaders::kFloorVertex, shaders::kFloorFragment);
  lineShader.Prepare("line", shaders::kLineVertex, shaders::kLineFragment);
  const AtlasCache cache(AtlasCache::DefaultFolder());
  sprites.emplace(cache);
  std::string fontError;
  const std::string font = GlyphAtlas::DefaultFontPath();
  if (font.empty() || !glyphs.Load(font, fontError, cache))
    LogError("Renderer: no interface font, text is not drawn: " +
             (font.empty() ? std::string("no font package installed") : fontError));
  // The layout must be made after the glyphs are loaded. It is also what later turns sprite and
  // glyph positions into texture coordinates, so it has to match the combined image uploaded here.
  layout = AtlasLayout::Stack(*sprites, glyphs);
  const Image combined = layout.Combine();
  atlasTexture = MakeGlTexture(combined.Width(), combined.Height(), combined.Bytes(), GL_LINEAR);

  glGenBuffers(1, &instanceVbo);
  glGenVertexArrays(1, &streamVao);
  glGenBuffers(1, &streamVbo);
  // The vertex array remembers the buffer bound at each glVertexAttribPointer call. Render later
  // refills streamVbo under the same name, so these pointers stay valid and are set just once.
  glBindVertexArray(streamVao);
  glBindBuffer(GL_ARRAY_BUFFER, streamVbo);
  const GLsizei stride = sizeof(QuadVertex);
  glEnableVertexAttribArray(shaders::kPosition);
  glVertexAttribPointer(shaders::kPosition, 3, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(QuadVertex, position)));
  glEnableVertexAttribArray(shaders::kUv);
  glVertexAttribPointer(shaders::kUv, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(QuadVertex, uv)));
  glEnableVertexAttribArray(shaders::kColor);
  glVertexAttribPointer(shaders::kColor, 4, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(QuadVertex, color)));
  glEnableVertexAttribArray(shaders::kKind);
  glVertexAttribPointer(shaders::kKind, 1, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(QuadVertex, kind)));

  glGenVertexArrays(1, &lineVao);
  glGenBuffers(1, &lineVbo);
  glBindVertexArray(lineVao);
  glBindBuffer(GL_ARRAY_BUFFER, lineVbo);
  glEnableVertexAttribArray(shaders::kPosition);
  glVertexAttribPointer(shaders::kPosition, 3, GL_FLOAT, GL_FALSE, sizeof(LineVertex),
                        reinterpret_cast<const void*>(offsetof(LineVertex, position)));
  glEnableVertexAttribArray(shaders::kColor);
  glVertexAttribPointer(shaders::kColor, 4, GL_FLOAT, GL_FALSE, sizeof(LineVertex),
                        reinterpret_cast<const void*>(offsetof(LineVertex, color)));

  // The unit square as two triangles, (0,0) (1,0) (1,1) and (0,0) (1,1) (0,1): the six vertices
  // DrawFloors draws for a floor.
  const float corners[] = {0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1};
  glGenVertexArrays(1, &floorVao);
  glGenBuffers(1, &floorVbo);
  glBindVertexArray(floorVao);
  glBindBuffer(GL_ARRAY_BUFFER, floorVbo);
  glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
  glBindVertexArray(0);

  // A uniform is set on the program in use, and the program keeps it, so the sampler's unit needs
  // no setting per frame.
  quadShader.Use();
  quadShader.Set("uTexture", 0);
  ready = true;
  return true;
}

// Frees the render target's framebuffers and their attachments (names of 0 are skipped).
void Renderer::Impl::ReleaseTarget() {
  if (target.fbo) {
    glDeleteFramebuffers(1, &target.fbo);
    glDeleteTextures(1, &target.color);
    glDeleteRenderbuffers(1, &target.depth);
  }
  if (target.msFbo) {
    glDeleteFramebuffers(1, &target.msFbo);
    glDeleteRenderbuffers(1, &target.msColor);
    glDeleteRenderbuffers(1, &target.msDepth);
  }
}

// Makes the target match the render size, doing nothing while the size stays the same. A rebuild
// leaves one of the new framebuffers bound, so Render binds the one it wants afterwards.
void Renderer::Impl::EnsureTarget(glm::ivec2 size) {
  // GL attachments cannot have a zero side: a request for 0 by 720 becomes 1 by 720. Render
  // therefore goes on with target.size, not with the size it was given.
  size = glm::max(size, glm::ivec2(1));
  if (target.size == size) return;
  ReleaseTarget();
  // ReleaseTarget leaves the old names in place; resetting the struct keeps them from being
  // deleted a second time.
  target = RenderTarget{};
  target.size = size;
  target.color = MakeGlTexture(size.x, size.y, nullptr, GL_LINEAR);
  glGenRenderbuffers(1, &target.depth);
  glBindRenderbuffer(GL_RENDERBUFFER, target.depth);
  // The stencil half is what DrawOutlines masks with.
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, size.x, size.y);
  glGenFramebuffers(1, &target.fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.color, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                            target.depth);

  // Asked once, with the first target, when a context is sure to be current; later resizes reuse
  // the answer.
  if (samplesWanted < 0) {
    samplesWanted = ChooseSamplesForContext();
    const GLubyte* name = glGetString(GL_RENDERER);
    LogInfo("Renderer: " + std::string(name ? reinterpret_cast<const char*>(name) : "?") + ", " +
            (samplesWanted ? std::to_string(samplesWanted) + " samples a pixel"
                           : std::string("no multisampling")));
  }
  const int samples = samplesWanted;
  if (samples > 1) {
    glGenRenderbuffers(1, &target.msColor);
    glBindRenderbuffer(GL_RENDERBUFFER, target.msColor);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, size.x, size.y);
    glGenRenderbuffers(1, &target.msDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, target.msDepth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, size.x, size.y);
    glGenFramebuffers(1, &target.msFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, target.msFbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                              target.msColor);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              target.msDepth);
    // If the driver cannot make this combination, target.samples stays 0 and frames are drawn
    // straight into fbo. samplesWanted is kept, so the next size change tries again.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
      target.samples = samples;
    } else {
      glDeleteFramebuffers(1, &target.msFbo);
      glDeleteRenderbuffers(1, &target.msColor);
      glDeleteRenderbuffers(1, &target.msDepth);
      // Zeroed so that ReleaseTarget skips them.
      target.msFbo = target.msColor = target.msDepth = 0;
    }
  }
}

// Returns the GPU copy of a mesh, making it on first sight and marking it used for this frame. The
// mesh must not be null. Its data is read once, so changes made later to the same object do not
// reach the GPU. The reference stays good while other meshes are added, since unordered_map does
// not move its elements.
GlMesh& Renderer::Impl::Upload(const std::shared_ptr<const Mesh>& mesh) {
  auto [it, added] = meshes.try_emplace(mesh.get());
  GlMesh& gpu = it->second;
  gpu.used = true;
  if (!added && gpu.keep == mesh) return gpu;
  if (!added) {  // the address came back with another mesh
    glDeleteVertexArrays(1, &gpu.vao);
    glDeleteBuffers(1, &gpu.vbo);
    glDeleteBuffers(1, &gpu.ibo);
    gpu = GlMesh{};
    gpu.used = true;
  }
  gpu.keep = mesh;
  const Mesh& m = *mesh;
  std::vector<float> data;
  // Ten floats a vertex: position 3, normal 3, colour 4.
  data.reserve(m.vertices.size() * 10);
  for (size_t i = 0; i < m.vertices.size(); ++i) {
    // Normals and colours may be missing or shorter than the vertices: the rest point straight up
    // and are white.
    const glm::vec3 n = i < m.normals.size() ? m.normals[i] : glm::vec3(0, 1, 0);
    const glm::vec4 c = i < m.colors.size() ? m.colors[i] : glm::vec4(1.0f);
    const float v[10] = {
        m.vertices[i].x, m.vertices[i].y, m.vertices[i].z, n.x, n.y, n.z, c.r, c.g, c.b, c.a};
    data.insert(data.end(), v, v + 10);
  }
  std::vector<GLuint> indices;
  indices.reserve(m.triangles.size());
  // An index outside the vertices is replaced by 0 so the GPU never reads past the buffer: with 4
  // vertices, both 7 and -1 become 0.
  for (int index : m.triangles)
    indices.push_back(index >= 0 && size_t(index) < m.vertices.size() ? GLuint(index) : 0u);
  glGenVertexArrays(1, &gpu.vao);
  glBindVertexArray(gpu.vao);
  glGenBuffers(1, &gpu.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size() * sizeof(float)), data.data(),
               GL_STATIC_DRAW);
  // 40 bytes a vertex: the position at byte 0, the normal at 12 and the colour at 24.
  const GLsizei stride = 10 * sizeof(float);
  glEnableVertexAttribArray(shaders::kPosition);
  glVertexAttribPointer(shaders::kPosition, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
  glEnableVertexAttribArray(shaders::kNormal);
  glVertexAttribPointer(shaders::kNormal, 3, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(shaders::kColor);
  glVertexAttribPointer(shaders::kColor, 4, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(6 * sizeof(float)));
  glGenBuffers(1, &gpu.ibo);
  // The vertex array records the index buffer too, so this bind has to happen while gpu.vao is
  // bound; the draws then bind the vertex array alone.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(GLuint)), indices.data(),
               GL_STATIC_DRAW);
  glBindVertexArray(0);
  // Each sub-mesh runs from its start to the next one's start, the last to the end. With 12
  // indices, starts {0, 6} give two ranges of 6. Starts {0, 20} clamp the second to 12 and leave
  // it empty, and clamping the end to at least start keeps a count from going negative. Without
  // starts the range is the whole list.
  const int total = int(m.triangles.size());
  for (int sub = 0; sub < m.subMeshCount(); ++sub) {
    const int start =
        m.subMeshStarts.empty() ? 0 : std::clamp(m.subMeshStarts[size_t(sub)], 0, total);
    const int end = size_t(sub + 1) < m.subMeshStarts.size()
                        ? std::clamp(m.subMeshStarts[size_t(sub + 1)], start, total)
                        : total;
    gpu.subStart.push_back(start);
    gpu.subCount.push_back(end - start);
  }
  return gpu;
}

// Returns the floor's textures, brought up to date and marked used. The grid planes hold a texel a
// cell and only changed rows are sent; the number tints have a version of their own and are sent
// separately. Binds on the active unit.
GlFloor& Renderer::Impl::FloorTextures(CellFloor& floor) {
  auto [it, added] = floors.try_emplace(&floor);
  GlFloor& gpu = it->second;
  gpu.used = true;
  // Finding the address is not enough: the entry may be left from a floor that has been destroyed.
  // Only a live token equal to this floor's proves it is the same one.
  const bool sameFloor = !added && !gpu.life.expired() && gpu.life.lock() == floor.life();
  // Also true for a new entry or another floor at the same address, which need fresh textures just
  // the same.
  const bool resized = !sameFloor || gpu.columns != floor.columns() || gpu.rows != floor.rows();
  if (resized) {
    if (gpu.textures[0]) glDeleteTextures(4, gpu.textures);
    gpu.life = floor.life();
    gpu.columns = floor.columns();
    gpu.rows = floor.rows();
    // Both versions go back to "nothing sent", since the new textures hold none of the floor's
    // data.
    gpu.version = ~0ull;
    gpu.numberTintsVersion = ~0ull;
    for (int i = 0; i < 3; ++i)
      gpu.textures[i] = MakeGlTexture(gpu.columns, gpu.rows, nullptr, GL_NEAREST);
    const std::vector<Rgba8> none(CellFloor::kNumberTints);
    gpu.textures[3] = MakeGlTexture(CellFloor::kNumberTints, 1, none.data(), GL_NEAREST);
  }
  if (gpu.numberTintsVersion != floor.numberTintsVersion()) {
    // A row of 256 texels: sent whole, the numbers never set as none.
    std::vector<Rgba8>& row = texels.numberTints;
    // The row is cleared first because texels is shared: tints from another floor would otherwise
    // remain behind the end of a shorter list. The copy relies on a floor having at most
    // kNumberTints of them.
    row.assign(CellFloor::kNumberTints, Rgba8{});
    std::copy(floor.numberTints().begin(), floor.numberTints().end(), row.begin());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_2D, gpu.textures[3]);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, CellFloor::kNumberTints, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                    row.data());
    gpu.numberTintsVersion = floor.numberTintsVersion();
  }
  int first = 0, last = 0;
  // first and last are both included: rows 3 to 5 are sent as 3 rows at y = 3.
  if (!FloorRowsToUpload(floor, resized, gpu.version, first, last)) return gpu;
  // The packed planes start at row first, not at row 0, which is why their data is uploaded from
  // its beginning.
  PackFloorRows(floor, first, last, texels);
  const std::vector<Rgba8>* planes[3] = {&texels.tint, &texels.paper, &texels.info};
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  for (int i = 0; i < 3; ++i) {
    glBindTexture(GL_TEXTURE_2D, gpu.textures[i]);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, first, gpu.columns, last - first + 1, GL_RGBA,
                    GL_UNSIGNED_BYTE, planes[i]->data());
  }
  // Recorded after the upload, so the next call compares with what the textures really hold.
  gpu.version = floor.version();
  return gpu;
}

// Deletes the collected names and empties the list, so that none is deleted twice; GL may hand out
// a deleted name again.
void Renderer::Impl::FreeTextures() {
  if (freedTextures.empty()) return;
  std::vector<GLuint> names(freedTextures.begin(), freedTextures.end());
  glDeleteTextures(GLsizei(names.size()), names.data());
  freedTextures.clear();
}

// Sends what TextureSlots says the copy lacks; every send sets the filter too, since a changed
// filter moves the version as pixels do.
void Renderer::Impl::UploadTexture(const std::shared_ptr<const Texture>& texture) {
  TextureUpload upload = TextureUpload::kNone;
  TextureSlot& slot = textureSlots.Prepare(texture, upload);
  if (upload == TextureUpload::kNone) return;
  const Image& image = texture->image();
  const GLint filter = texture->filter() == Texture::FilterMode::Point ? GL_NEAREST : GL_LINEAR;
  glActiveTexture(GL_TEXTURE0);
  if (upload == TextureUpload::kCreate) {
    slot.handle = MakeGlTexture(image.Width(), image.Height(), image.Bytes(), filter);
  } else {
    glBindTexture(GL_TEXTURE_2D, slot.handle);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // A replace allocates new storage under the same name, so the size may differ. The other
    // branch overwrites the existing storage and needs the size to be unchanged.
    if (upload == TextureUpload::kReplace)
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.Width(), image.Height(), 0, GL_RGBA,
                   GL_UNSIGNED_BYTE, image.Bytes());
    else
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, image.Width(), image.Height(), GL_RGBA,
                      GL_UNSIGNED_BYTE, image.Bytes());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  }
  // Told after the GL calls, when the copy does hold the texture's current pixels and filter.
  TextureSlots::Sent(slot, texture);
  ++stats.textureUploads;
}

// Before any drawing: the copies of released textures go (this frame's list no longer holds
// them), then the textures this frame draws are brought up to date.
void Renderer::Impl::UploadTextures() {
  textureSlots.DropExpired(freedTextures);
  FreeTextures();
  // Several runs may share a texture. Each passes through UploadTexture, but only real sends are
  // counted in textureUploads.
  for (const auto* runs : {&drawList.overlayRuns(), &drawList.screenRuns()})
    for (const QuadRun& run : *runs)
      if (run.texture) UploadTexture(run.texture);
  stats.texturesHeld = int(textureSlots.size());
}

// Draws a range of the stream buffer, counted in vertices, with one texture. The caller has the
// quad program in use, its matrix set and the frame's stream uploaded. Six vertices count as 2
// triangles in the stats.
void Renderer::Impl::DrawQuads(size_t first, size_t count, GLuint texture) {
  if (count == 0) return;
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture);
  glBindVertexArray(streamVao);
  glDrawArrays(GL_TRIANGLES, GLint(first), GLsizei(count));
  ++stats.drawCalls;
  stats.triangles += int(count / 3);
}

// Draws each batch as one instanced call. The batches must be the same list, in the same order,
// that Render packed into the instance buffer: batches of 3, 5 and 2 instances are read from
// instances 0, 3 and 8.
void Renderer::Impl::DrawMeshes(const std::vector<const MeshBatch*>& batches) {
  size_t offset = 0;
  for (const MeshBatch* batch : batches) {
    GlMesh& gpu = Upload(batch->mesh);
    const int count = gpu.subCount[size_t(batch->subMesh)];
    if (count > 0) {
      // Only the exact name "Unlit" turns lighting off; any other shader name is lit.
      meshShader.Set("uLit", batch->shader == "Unlit" ? 0 : 1);
      glBindVertexArray(gpu.vao);
      glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
      // Set again for every draw, because the offset is stored in the mesh's vertex array and
      // another batch or an outline of the same mesh may have moved it.
      PointInstanceAttributes(GLintptr(offset * sizeof(MeshInstance)));
      glDrawElementsInstanced(GL_TRIANGLES, count, GL_UNSIGNED_INT,
                              reinterpret_cast<const void*>(
                                  size_t(gpu.subStart[size_t(batch->subMesh)]) * sizeof(GLuint)),
                              GLsizei(batch->instances.size()));
      ++stats.drawCalls;
      stats.triangles += count / 3 * int(batch->instances.size());
    }
    // Advanced even when nothing was drawn: an empty sub-mesh still has its instances in the
    // buffer, and skipping them would give later batches the wrong transforms.
    offset += batch->instances.size();
  }
}

// Draws each floor as one quad, leaving the cells to the shader. The units used here must agree
// with the samplers set in UseFloorShader: 0 to 2 the grid planes, 3 the atlas, 4 the number
// tints.
void Renderer::Impl::DrawFloors(const glm::mat4& viewProjection) {
  if (drawList.floors().empty()) return;
  UseFloorShader();
  floorShader.Set("uViewProjection", viewProjection);
  glBindVertexArray(floorVao);
  for (const FloorLayer& layer : drawList.floors()) {
    // Uploads bind on the active unit, so they come before the units are set for drawing.
    glActiveTexture(GL_TEXTURE0);
    GlFloor& gpu = FloorTextures(*layer.floor);
    glActiveTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_2D, atlasTexture);
    for (int i = 0; i < 4; ++i) {
      // The fourth texture goes to unit 4 because unit 3 holds the atlas.
      glActiveTexture(GLenum(i < 3 ? GL_TEXTURE0 + i : GL_TEXTURE4));
      glBindTexture(GL_TEXTURE_2D, gpu.textures[i]);
    }
    floorShader.Set("uModel", layer.model);
    floorShader.Set("uCellSize", layer.floor->cellSize);
    glUniform2i(floorShader.Uniform("uGrid"), gpu.columns, gpu.rows);
    floorShader.Set("uNumberColor", layer.floor->numberColor);
    floorShader.Set("uNumberScale", layer.floor->numberScale);
    floorShader.Set("uSymbols", layer.floor->symbols ? 1 : 0);
    floorShader.Set("uNumberTints", int(layer.floor->numberTints().size()));
    glDrawArrays(GL_TRIANGLES, 0, 6);
    ++stats.drawCalls;
    stats.triangles += 2;
  }
  glActiveTexture(GL_TEXTURE0);
}

// Draws outlines in two passes over the stencil. All shapes are marked before any outline is
// drawn, so an outline does not cover the inside of another outlined shape. With the depth test
// off, outlines also show through meshes in front of them. Expects blending to be on, as Render
// leaves it.
void Renderer::Impl::DrawOutlines(const glm::mat4& viewProjection, glm::ivec2 size) {
  const auto& outlines = drawList.outlines();
  if (outlines.empty()) return;
  // Their instances follow the batches' in the instance buffer.
  size_t offset = instances.size() - outlines.size();
  meshShader.Use();
  meshShader.Set("uViewProjection", viewProjection);
  meshShader.Set("uViewport", glm::vec2(size));
  glEnable(GL_STENCIL_TEST);
  glDisable(GL_DEPTH_TEST);
  glClear(GL_STENCIL_BUFFER_BIT);
  for (int pass = 0; pass < 2; ++pass) {
    // First the shapes themselves mark the stencil; then the pushed-out copies draw around them.
    glColorMask(pass == 1, pass == 1, pass == 1, pass == 1);
    // Pass 0 writes 1 wherever a shape lies; pass 1 draws where the stencil is not 1 and leaves it
    // unchanged.
    glStencilFunc(pass == 0 ? GL_ALWAYS : GL_NOTEQUAL, 1, 0xff);
    glStencilOp(GL_KEEP, GL_KEEP, pass == 0 ? GL_REPLACE : GL_KEEP);
    for (size_t i = 0; i < outlines.size(); ++i) {
      const OutlineDraw& o = outlines[i];
      GlMesh& gpu = Upload(o.mesh);
      meshShader.Set("uOutlinePixels", pass == 0 ? 0.0f : o.width);
      // Ordinary mesh draws set uFlatColor to all zeros; the lower limit of 0.01 keeps an
      // outline's alpha from falling to that value.
      meshShader.Set("uFlatColor", glm::vec4(glm::vec3(o.color), std::max(o.color.a, 0.01f)));
      glBindVertexArray(gpu.vao);
      glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
      PointInstanceAttributes(GLintptr((offset + i) * sizeof(MeshInstance)));
      // The end of the last sub-mesh, so the mesh is drawn whole from index 0: with starts 0 and 6
      // and counts of 6, that is 12 indices. Needs at least one sub-mesh.
      const int total = gpu.subStart.back() + gpu.subCount.back();
      glDrawElementsInstanced(GL_TRIANGLES, total, GL_UNSIGNED_INT, nullptr, 1);
      ++stats.drawCalls;
      stats.triangles += total / 3;
    }
  }
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDisable(GL_STENCIL_TEST);
  // Uniforms stay with the program, so the outline's values are taken back for ordinary meshes.
  meshShader.Set("uOutlinePixels", 0.0f);
  meshShader.Set("uFlatColor", glm::vec4(0.0f));
}

// Runs after a frame's draws, since they set the used flags it reads and clears. Whatever was
// drawn survives this call and is judged again next frame.
void Renderer::Impl::ReleaseUnused() {
  for (auto it = meshes.begin(); it != meshes.end();) {
    // Only meshes nobody else holds go: a shared mesh hidden for a while stays uploaded.
    if (!it->second.used && it->second.keep.use_count() == 1) {
      glDeleteVertexArrays(1, &it->second.vao);
      glDeleteBuffers(1, &it->second.vbo);
      glDeleteBuffers(1, &it->second.ibo);
      // erase returns the next entry, so the loop steps forward itself only when it keeps one.
      it = meshes.erase(it);
    } else {
      it->second.used = false;
      ++it;
    }
  }
  for (auto it = floors.begin(); it != floors.end();) {
    // A floor that still exists but was not drawn keeps its textures; they go once its life has
    // ended.
    if (!it->second.used && it->second.life.expired()) {
      glDeleteTextures(4, it->second.textures);
      it = floors.erase(it);
    } else {
      it->second.used = false;
      ++it;
    }
  }
}

// The floor program, with its constant uniforms set the first time: where each digit sits in the
// atlas and how it stands on the pen, and the texture units.
void Renderer::Impl::UseFloorShader() {
  floorShader.Use();
  // The glyphs, sprites and layout are fixed by Init, so these values never need to be sent again.
  if (floorConstantsSet) return;
  floorConstantsSet = true;
  for (int d = 0; d < 10; ++d) {
    const Glyph* g = glyphs.Find('0' + d);
    // Without the font's digits the remaining uniforms keep the zeros GL gives them at link time.
    if (!g) break;
    const std::string i = "[" + std::to_string(d) + "]";
    // The two corners of the glyph's rectangle travel as one vec4: lo in xy, hi in zw.
    const glm::vec2 lo = layout.GlyphUv(glm::vec2(g->origin));
    const glm::vec2 hi = layout.GlyphUv(glm::vec2(g->origin + g->size));
    floorShader.Set(("uDigitUv" + i).c_str(), glm::vec4(lo, hi));
    floorShader.Set(("uDigitBox" + i).c_str(), glm::vec4(g->offset, g->extent));
    floorShader.Set(("uDigitAdvance" + i).c_str(), g->advance);
  }
  static_assert(SpriteAtlas::kColorSymbols == 16, "the floor shader holds 16 symbols");
  for (int n = 0; n < SpriteAtlas::kColorSymbols; ++n) {
    const SpriteFrame& frame = sprites->Find(SpriteAtlas::ColorSymbolName(n));
    const glm::vec2 lo = layout.SpriteUv(glm::vec2(frame.origin));
    const glm::vec2 hi = layout.SpriteUv(glm::vec2(frame.origin + frame.size));
    floorShader.Set(("uSymbolUv[" + std::to_string(n) + "]").c_str(), glm::vec4(lo, hi));
  }
  // 0.7 stands in for the cap height when no font could be loaded.
  floorShader.Set("uCapHeight", glyphs.Loaded() ? glyphs.capHeight() : 0.7f);
  floorShader.Set("uFieldSlope", 0.5f / glyphs.spread());
  floorShader.Set("uTint", 0);
  floorShader.Set("uPaper", 1);
  floorShader.Set("uInfo", 2);
  floorShader.Set("uAtlas", 3);
  floorShader.Set("uNumberTint", 4);
}

// One program a frame from the second frame on, while the loading screen shows; a program first
// used before its turn is built by its Use.
void Renderer::Impl::BuildNextShader() {
  // The else-if chain keeps it to one program a call. With no camera, so that nothing uses them
  // earlier, frames 2, 3 and 4 build mesh, floor and line. The floor goes through UseFloorShader
  // so that its constants are set at the same time.
  if (!meshShader.tried())
    meshShader.BuildPrepared();
  else if (!floorShader.tried())
    UseFloorShader();
  else if (!lineShader.tried())
    lineShader.BuildPrepared();
}

// Draws one frame: uploads first, then ground, meshes, particles and labels, debug lines, outlines
// and screen canvases, then the copy to the window. The order matters, as several passes ignore
// depth and simply cover what came before.
void Renderer::Impl::Render(World& world, glm::ivec2 renderSize, glm::ivec2 windowSize) {
  // Reset before the ready check, so a call without a successful Init reports zeros.
  stats = FrameStats{};
  if (!ready) return;
  if (framePresented) BuildNextShader();
  framePresented = true;
  EnsureTarget(renderSize);
  stats.samples = target.samples;
  const glm::ivec2 size = target.size;
  // May be null: the world passes are then skipped and only the clear and the screen canvases are
  // drawn.
  Camera* camera = Camera::Main(world);
  drawList.Build(world, camera, layout);
  // After Build, which decides the textures this frame uses, and before the first draw that needs
  // them.
  UploadTextures();

  // Every atlas triangle of the frame in one upload: ground under, ground over, world
  // particles, world overlay, screen.
  stream.clear();
  // Each part ends where the next begins. With 12 vertices under, 6 over and no particles, the
  // over part starts at 12, and particles and overlay both start at 18; the particle draw then has
  // a count of 0 and does nothing. Overlay and screen runs count from the start of their own part.
  const size_t underAt = stream.size();
  stream.insert(stream.end(), drawList.groundUnder().begin(), drawList.groundUnder().end());
  const size_t overAt = stream.size();
  stream.insert(stream.end(), drawList.groundOver().begin(), drawList.groundOver().end());
  const size_t particlesAt = stream.size();
  stream.insert(stream.end(), drawList.particles().begin(), drawList.particles().end());
  const size_t overlayAt = stream.size();
  stream.insert(stream.end(), drawList.overlay().begin(), drawList.overlay().end());
  const size_t screenAt = stream.size();
  stream.insert(stream.end(), drawList.screen().begin(), drawList.screen().end());
  glBindBuffer(GL_ARRAY_BUFFER, streamVbo);
  // Giving the buffer a whole new store each frame lets the driver avoid waiting for draws that
  // still read the old one.
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(stream.size() * sizeof(QuadVertex)), stream.data(),
               GL_STREAM_DRAW);
  const std::vector<const MeshBatch*> batches = drawList.meshBatches();
  instances.clear();
  for (const MeshBatch* b : batches)
    instances.insert(instances.end(), b->instances.begin(), b->instances.end());
  for (const OutlineDraw& o : drawList.outlines()) instances.push_back({o.model, o.color});
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instances.size() * sizeof(MeshInstance)),
               instances.data(), GL_STREAM_DRAW);

  glBindFramebuffer(GL_FRAMEBUFFER, target.samples ? target.msFbo : target.fbo);
  glViewport(0, 0, size.x, size.y);
  // glClear obeys the depth mask, so writing must be on for the depth clear to work.
  glDepthMask(GL_TRUE);
  // A ground sprite that fills the view is drawn as the clear: one pass over the pixels less.
  const glm::vec4 clear =
      drawList.groundFill() ? glm::vec4(*drawList.groundFill()) : kRendererSkyColor;
  glClearColor(clear.r, clear.g, clear.b, clear.a);
  glClearStencil(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Alpha is blended with its own factors so an opaque target stays opaque: alpha 0.5 over 1.0
  // gives 0.5 + 0.5 = 1.0, where the colour factors would give 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

  if (camera) {
    const glm::mat4 viewProjection = camera->projectionMatrix() * camera->worldToCameraMatrix();
    // The ground: everything lies on y = 0 under whatever stands on it, so it goes first, in
    // its own order, without depth.
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    quadShader.Use();
    quadShader.Set("uViewProjection", viewProjection);
    DrawQuads(underAt, overAt - underAt, atlasTexture);
    DrawFloors(viewProjection);
    // DrawFloors may have switched programs. The quad program still holds the matrix set above, so
    // it is not sent again.
    quadShader.Use();
    DrawQuads(overAt, particlesAt - overAt, atlasTexture);

    glEnable(GL_DEPTH_TEST);
    // Equal depth passes, so of two surfaces at the same depth the one drawn later shows.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    meshShader.Use();
    meshShader.Set("uViewProjection", viewProjection);
    meshShader.Set("uViewport", glm::vec2(size));
    meshShader.Set("uOutlinePixels", 0.0f);
    meshShader.Set("uFlatColor", glm::vec4(0.0f));
    meshShader.Set("uLightDirection", glm::normalize(glm::vec3(0.35f, 1.0f, -0.55f)));
    meshShader.Set("uCameraPosition", camera->transform().position());
    DrawMeshes(batches);
    glEnable(GL_BLEND);

    // Particles, then labels and world-space canvases: depth tested against the meshes, not
    // writing it. Every world-space particle of the frame is one draw.
    glDepthMask(GL_FALSE);
    quadShader.Use();
    DrawQuads(particlesAt, overlayAt - particlesAt, atlasTexture);
    for (const QuadRun& run : drawList.overlayRuns())
      if (GLuint texture = RunTexture(run)) DrawQuads(overlayAt + run.first, run.count, texture);
    if (debugLines && !drawList.lines().empty()) {
      lineShader.Use();
      lineShader.Set("uViewProjection", viewProjection);
      glBindVertexArray(lineVao);
      glBindBuffer(GL_ARRAY_BUFFER, lineVbo);
      glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(drawList.lines().size() * sizeof(LineVertex)),
                   drawList.lines().data(), GL_STREAM_DRAW);
      glDrawArrays(GL_LINES, 0, GLsizei(drawList.lines().size()));
      ++stats.drawCalls;
    }
    // Back on before the next frame's clear, whichever passes ran above.
    glDepthMask(GL_TRUE);
    DrawOutlines(viewProjection, size);
  }

  // Screen-space canvases: render-target pixels from the bottom-left.
  glDisable(GL_DEPTH_TEST);
  quadShader.Use();
  // Replaces the world matrix in the quad program, so world quads can no longer be drawn after
  // this. Depth is off, so the order of the runs alone decides what covers what.
  quadShader.Set("uViewProjection",
                 glm::ortho(0.0f, float(size.x), 0.0f, float(size.y), -10000.0f, 10000.0f));
  for (const QuadRun& run : drawList.screenRuns())
    if (GLuint texture = RunTexture(run)) DrawQuads(screenAt + run.first, run.count, texture);
  glBindVertexArray(0);

  if (target.samples) {
    // Resolved at equal size first, since a multisampled blit may not scale; the scaling to the
    // window is done from fbo.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target.msFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target.fbo);
    glBlitFramebuffer(0, 0, size.x, size.y, 0, 0, size.x, size.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    ++stats.drawCalls;
  }
  // Onto the window, scaled with the aspect kept; bars in the rest.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, target.fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glViewport(0, 0, std::max(windowSize.x, 1), std::max(windowSize.y, 1));
  glClearColor(kRendererBarColor.r, kRendererBarColor.g, kRendererBarColor.b, kRendererBarColor.a);
  glClear(GL_COLOR_BUFFER_BIT);
  // A window without area, as when minimised, gets no picture and would make the scale zero.
  if (windowSize.x > 0 && windowSize.y > 0) {
    // The smaller ratio fits both sides. For 1280 by 720 in a 1000 by 1000 window it is min(0.781,
    // 1.389), so 1000 by 563 pixels are shown after rounding, placed at y = 218 with bars below
    // and above.
    const float scale =
        std::min(float(windowSize.x) / float(size.x), float(windowSize.y) / float(size.y));
    const glm::ivec2 shown = glm::ivec2(glm::vec2(size) * scale + 0.5f);
    const glm::ivec2 at = (windowSize - shown) / 2;
    glBlitFramebuffer(0, 0, size.x, size.y, at.x, at.y, at.x + shown.x, at.y + shown.y,
                      GL_COLOR_BUFFER_BIT, GL_LINEAR);
    ++stats.drawCalls;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // Last, once all draws of the frame have marked what they use.
  ReleaseUnused();
}

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}
Renderer::~Renderer() = default;

bool Renderer::Init(std::string& error) {
  return impl_->Init(error);
}

void Renderer::Render(World& world, glm::ivec2 renderSize, glm::ivec2 windowSize) {
  impl_->Render(world, renderSize, windowSize);
}

void Renderer::SetDrawDebugLines(bool value) {
  impl_->debugLines = value;
}

// Refers to the live counters, which the next Render overwrites; copy them to compare frames.
const FrameStats& Renderer::lastFrame() const {
  return impl_->stats;
}

// Reads the last frame at render size, without the window's scaling or bars. Empty before the
// first frame has made a target. glReadPixels delivers the bottom row first.
Image Renderer::Screenshot() const {
  const RenderTarget& t = impl_->target;
  if (!t.fbo) return Image();
  Image image(t.size.x, t.size.y);
  // The frame's draws land first: llvmpipe can read back a target drawn into directly (no
  // multisampling, so no resolve wrote it last) before the last of them have reached it.
  glFinish();
  // Reads fbo rather than msFbo, because glReadPixels cannot read a multisampled framebuffer.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, t.fbo);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, t.size.x, t.size.y, GL_RGBA, GL_UNSIGNED_BYTE, image.Pixels().data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  return image;
}

}  // namespace platform::gl
