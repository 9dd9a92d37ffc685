// QuadCreator: the flat picture mesh, with coincident corners shared through a position hash.
#include "level/quad_creator.h"

#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace {

// Corners lie on a half-unit lattice (pixel centres are whole numbers), so two corners are
// within the sharing distance (squared 1e-10) exactly when their doubled coordinates round to
// the same integers. The key packs those integers.
std::uint64_t CornerKey(float x, float z) {
  const auto ix = static_cast<std::int32_t>(std::lround(x * 2.0f));
  const auto iz = static_cast<std::int32_t>(std::lround(z * 2.0f));
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(ix)) << 32) |
         static_cast<std::uint32_t>(iz);
}

}  // namespace

platform::Mesh QuadCreator::BuildMesh(const platform::Image& image) {
  platform::Mesh mesh;
  mesh.name = "PixelArtQuads";
  const int width = image.Width();
  const std::vector<platform::Rgba8>& pixels = image.Pixels();
  size_t opaque = 0;
  for (const platform::Rgba8& pixel : pixels) opaque += pixel.a != 0;
  mesh.vertices.reserve(opaque * 4);
  mesh.normals.reserve(opaque * 4);
  mesh.uv.reserve(opaque * 4);
  mesh.triangles.reserve(opaque * 6);
  std::unordered_map<std::uint64_t, int> firstAt;
  firstAt.reserve(opaque * 2 + 4);

  static constexpr float kCornerX[4] = {-0.5f, -0.5f, 0.5f, 0.5f};
  static constexpr float kCornerZ[4] = {-0.5f, 0.5f, 0.5f, -0.5f};
  static constexpr glm::vec2 kUv[4] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};
  static constexpr int kCornerOrder[6] = {0, 1, 2, 2, 3, 0};
  for (size_t i = 0; i < pixels.size(); ++i) {
    if (pixels[i].a == 0) continue;
    const int row = static_cast<int>(i) / width;
    const int column = static_cast<int>(i) - row * width;
    const float x = -static_cast<float>(column);
    const float z = static_cast<float>(row);
    int shared[4];
    for (int c = 0; c < 4; ++c) {
      const glm::vec3 corner(x + kCornerX[c], 0.0f, z + kCornerZ[c]);
      const int index = static_cast<int>(mesh.vertices.size());
      mesh.vertices.push_back(corner);
      mesh.normals.emplace_back(0.0f, 1.0f, 0.0f);
      mesh.uv.push_back(kUv[c]);
      shared[c] = firstAt.try_emplace(CornerKey(corner.x, corner.z), index).first->second;
    }
    for (int corner : kCornerOrder) mesh.triangles.push_back(shared[corner]);
  }
  return mesh;
}

void QuadCreator::Start() {
  if (!PixelImage) return;
  platform::MeshRenderer* renderer = gameObject().GetComponent<platform::MeshRenderer>();
  if (!renderer) renderer = &gameObject().AddComponent<platform::MeshRenderer>();
  renderer->mesh = std::make_shared<const platform::Mesh>(BuildMesh(PixelImage->Image));
  renderer->meshName.clear();
  renderer->materials.assign(1, platform::Material{"Standard", platform::kWhite});
}
