// MeshBuilder: vertices, normals and outward-facing triangles of the small shapes the level uses.
#include "app/look/mesh_builder.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/gtc/matrix_inverse.hpp>

#include "platform/core/log.h"

namespace app {
namespace {

// The shape methods work out positions, normals and texture coordinates in local space and pass
// them to AddVertex, which applies the current transform and colour and returns an index. The
// indices then go through AddQuad to AddTriangle, which settles the winding from the normals. A
// shape must therefore supply correct outward normals, but may walk its corners in either
// direction. Everything collects in mesh_, and a transform or colour affects only what is added
// after it is set.
constexpr float kBuilderPi = 3.14159265358979f;

}  // namespace

MeshBuilder::MeshBuilder(std::string name, int triangleBudget) : triangleBudget_(triangleBudget) {
  mesh_.name = std::move(name);
}

void MeshBuilder::BeginSubMesh() {
  // Starts are positions in the index list, three to a triangle: after 12 triangles the next
  // sub-mesh starts at 36.
  const int start = static_cast<int>(mesh_.triangles.size());
  if (mesh_.subMeshStarts.empty()) {
    // If triangles came before the first call, both 0 and start are recorded, so those triangles
    // keep a sub-mesh of their own.
    mesh_.subMeshStarts.push_back(0);
    if (start == 0) return;  // the first sub-mesh starts here anyway
  }
  if (mesh_.subMeshStarts.back() == start) return;
  mesh_.subMeshStarts.push_back(start);
}

void MeshBuilder::SetTransform(const glm::mat4& transform) {
  transform_ = transform;
  // Normals need the inverse transpose to stay square to a stretched surface: a scale of (2, 1, 1)
  // turns (1, 1, 0) into (0.5, 1, 0). The matrix must be invertible, so no axis may be scaled by
  // 0.
  normalTransform_ = glm::inverseTranspose(glm::mat3(transform));
}

int MeshBuilder::AddVertex(const glm::vec3& position, const glm::vec3& normal,
                           const glm::vec2& uv) {
  // Each call adds one entry to all four arrays, so a single index reads a whole vertex.
  mesh_.vertices.push_back(glm::vec3(transform_ * glm::vec4(position, 1.0f)));
  const glm::vec3 n = normalTransform_ * normal;
  const float length = glm::length(n);
  // The transform may have changed the length, so it is brought back to 1. A zero or NaN length
  // fails the test and gives straight up.
  mesh_.normals.push_back(length > 0.0f ? n / length : glm::vec3(0.0f, 1.0f, 0.0f));
  mesh_.uv.push_back(uv);
  mesh_.colors.push_back(color_);
  return static_cast<int>(mesh_.vertices.size()) - 1;
}

void MeshBuilder::AddTriangle(int a, int b, int c) {
  const glm::vec3& pa = mesh_.vertices[a];
  const glm::vec3 face = glm::cross(mesh_.vertices[b] - pa, mesh_.vertices[c] - pa);
  // The length of face is twice the area after the transform. Two legs of 0.0003 at a right angle
  // give 9e-8, squared 8.1e-15, and are already dropped.
  if (glm::dot(face, face) < 1e-14f) return;  // degenerate: a pole or a collapsed edge
  const glm::vec3 normal = mesh_.normals[a] + mesh_.normals[b] + mesh_.normals[c];
  // Only the sign matters, so the sum of the normals serves as their mean. Both vectors are in
  // transformed space, which keeps the facing right under a mirroring transform too.
  if (glm::dot(face, normal) < 0.0f) std::swap(b, c);
  mesh_.triangles.insert(mesh_.triangles.end(), {a, b, c});
}

void MeshBuilder::AddRoundedBox(const glm::vec3& center, const glm::vec3& size, float radius,
                                int segments) {
  const glm::vec3 half = size * 0.5f;
  const float r = std::clamp(radius, 0.0f, std::min({half.x, half.y, half.z}));
  if (r <= 0.0f || segments < 1) {
    AddBox(center, size);
    return;
  }
  // A radius of half the smallest side makes inner 0 on that axis; the quads that collapse there
  // are dropped by AddTriangle.
  const glm::vec3 inner = half - glm::vec3(r);
  const int n = segments;
  // Eight corner patches, each an eighth of a sphere split into n² triangles; the strips
  // between neighbouring patches are the rounded edges and the quads between four patches the
  // flat faces, so no vertex is made twice and the flat parts cost two triangles a side.
  // Patch vertex (a, b) of a corner, c = n - a - b, points along sin(a, b, c · 90° / n) (each
  // component's share of the quarter circle, spaced evenly along the patch's edges).
  std::vector<int> corners[8];
  // Bit 0 of a corner number is the sign along x, bit 1 along y, bit 2 along z: corner 5 is (+, -,
  // +). The edges and faces below find neighbours by setting single bits.
  auto cornerSign = [](int corner) {
    return glm::vec3(corner & 1 ? 1.0f : -1.0f, corner & 2 ? 1.0f : -1.0f,
                     corner & 4 ? 1.0f : -1.0f);
  };
  // Row a holds n + 1 - a vertices. For n = 3 the rows start at 0, 4, 7 and 9, ten vertices in
  // all; the loops that fill a corner must keep this order.
  auto at = [n](int a, int b) { return a * (n + 1) - a * (a - 1) / 2 + b; };
  for (int corner = 0; corner < 8; ++corner) {
    const glm::vec3 sign = cornerSign(corner);
    for (int a = 0; a <= n; ++a)
      for (int b = 0; a + b <= n; ++b) {
        const glm::vec3 share = glm::vec3(a, b, n - a - b) * (0.5f * kBuilderPi / float(n));
        // Inside a patch the sines do not make a unit vector: for n = 3 the middle vertex (1, 1,
        // 1) gives 0.5 three times, a length of 0.87.
        const glm::vec3 normal = glm::normalize(
            sign * glm::vec3(std::sin(share.x), std::sin(share.y), std::sin(share.z)));
        const glm::vec3 position = sign * inner + normal * r;
        corners[corner].push_back(
            AddVertex(center + position, normal,
                      glm::vec2(position.x, position.z) / glm::vec2(size.x, size.z) + 0.5f));
      }
    const std::vector<int>& v = corners[corner];
    for (int a = 0; a < n; ++a)
      for (int b = 0; a + b < n; ++b) {
        AddTriangle(v[at(a, b)], v[at(a + 1, b)], v[at(a, b + 1)]);
        // The opposite-pointing triangle is missing from the last cell of a row, where it would
        // reach past the patch. For n = 3 this makes 6 + 3 = 9 triangles.
        if (a + b + 1 < n) AddTriangle(v[at(a + 1, b)], v[at(a + 1, b + 1)], v[at(a, b + 1)]);
      }
  }
  // The patch vertex with t of n toward `to` and the rest toward `from` (axes 0, 1, 2: a, b, c).
  auto along = [&](int corner, int from, int to, int t) {
    // The axis not named keeps a share of 0, which puts the vertex on the patch's border.
    int share[3] = {0, 0, 0};
    share[to] = t;
    share[from] = n - t;
    return corners[corner][at(share[0], share[1])];
  };
  for (int axis = 0; axis < 3; ++axis) {
    const int u = (axis + 1) % 3;
    const int w = (axis + 2) % 3;
    // The edges along `axis`: between the two corners that differ only in that axis' sign.
    for (int side = 0; side < 4; ++side) {
      // Spreads the two bits of side over the other two axes and leaves the bit of axis clear: for
      // axis 0, side 3 gives low 6 and high 7.
      const int low = ((side & 1) << u) | ((side >> 1) << w);
      const int high = low | (1 << axis);
      for (int t = 0; t < n; ++t)
        AddQuad(along(low, u, w, t), along(low, u, w, t + 1), along(high, u, w, t + 1),
                along(high, u, w, t));
    }
    // The two flat faces across `axis`: the four corners' vertices that point along it.
    for (int sign = 0; sign < 2; ++sign) {
      const int base = sign << axis;
      // With t = n the whole share goes to axis, so u only fills the other slot.
      auto tip = [&](int corner) { return along(corner, u, axis, n); };
      AddQuad(tip(base), tip(base | (1 << u)), tip(base | (1 << u) | (1 << w)),
              tip(base | (1 << w)));
    }
  }
}

void MeshBuilder::AddBox(const glm::vec3& center, const glm::vec3& size) {
  const glm::vec3 half = size * 0.5f;
  for (int axis = 0; axis < 3; ++axis) {
    const int u = (axis + 1) % 3;
    const int w = (axis + 2) % 3;
    for (float sign : {-1.0f, 1.0f}) {
      glm::vec3 normal(0.0f);
      normal[axis] = sign;
      // Each face has four vertices of its own, 24 in all, because a shared corner could hold only
      // one normal and the edges would shade as if round.
      int corner[4];
      for (int i = 0; i < 4; ++i) {
        glm::vec3 offset = normal * half;
        // The corners run around the face: (-, -), (+, -), (+, +), (-, +). AddQuad splits along
        // the first and third, so a row-by-row order would make its triangles overlap.
        offset[u] = (i == 1 || i == 2 ? 1.0f : -1.0f) * half[u];
        offset[w] = (i >= 2 ? 1.0f : -1.0f) * half[w];
        corner[i] = AddVertex(center + offset, normal,
                              {i == 1 || i == 2 ? 1.0f : 0.0f, i >= 2 ? 1.0f : 0.0f});
      }
      AddQuad(corner[0], corner[1], corner[2], corner[3]);
    }
  }
}

void MeshBuilder::AddCylinder(const glm::vec3& center, float radius, float height, int segments,
                              bool capTop, bool capBottom) {
  const float bottom = center.y - height * 0.5f;
  const float top = center.y + height * 0.5f;
  const int first = static_cast<int>(mesh_.vertices.size());
  // The first column is made again at i == segments, with s = 1 instead of 0; sharing it would run
  // the texture backwards across the last segment.
  for (int i = 0; i <= segments; ++i) {
    const float angle = 2.0f * kBuilderPi * static_cast<float>(i) / static_cast<float>(segments);
    const glm::vec3 out(std::cos(angle), 0.0f, std::sin(angle));
    const float s = static_cast<float>(i) / static_cast<float>(segments);
    AddVertex({center.x + out.x * radius, bottom, center.z + out.z * radius}, out, {s, 0.0f});
    AddVertex({center.x + out.x * radius, top, center.z + out.z * radius}, out, {s, 1.0f});
  }
  for (int i = 0; i < segments; ++i) {
    const int a = first + i * 2;
    AddQuad(a, a + 1, a + 3, a + 2);
  }
  for (int side = 0; side < 2; ++side) {
    if ((side == 0 && !capBottom) || (side == 1 && !capTop)) continue;
    const float y = side == 0 ? bottom : top;
    const glm::vec3 normal(0.0f, side == 0 ? -1.0f : 1.0f, 0.0f);
    // A cap needs its own rim, as the wall's normals point sideways. The rim repeats its first
    // point, so the fan needs no wrap: with 8 segments the last triangle uses hub + 8 and hub + 9.
    const int hub = AddVertex({center.x, y, center.z}, normal, {0.5f, 0.5f});
    for (int i = 0; i <= segments; ++i) {
      const float angle = 2.0f * kBuilderPi * static_cast<float>(i) / static_cast<float>(segments);
      AddVertex({center.x + std::cos(angle) * radius, y, center.z + std::sin(angle) * radius},
                normal, {0.5f + 0.5f * std::cos(angle), 0.5f + 0.5f * std::sin(angle)});
    }
    for (int i = 0; i < segments; ++i) AddTriangle(hub, hub + 1 + i, hub + 2 + i);
  }
}

void MeshBuilder::AddTube(const glm::vec3& center, float innerRadius, float outerRadius,
                          float height, int segments) {
  AddCylinder(center, outerRadius, height, segments, false, false);
  const float bottom = center.y - height * 0.5f;
  const float top = center.y + height * 0.5f;
  // The inside wall faces the axis.
  int first = static_cast<int>(mesh_.vertices.size());
  for (int i = 0; i <= segments; ++i) {
    const float angle = 2.0f * kBuilderPi * static_cast<float>(i) / static_cast<float>(segments);
    const glm::vec3 out(std::cos(angle), 0.0f, std::sin(angle));
    AddVertex(center + glm::vec3(out.x * innerRadius, bottom - center.y, out.z * innerRadius), -out,
              {0.0f, 0.0f});
    AddVertex(center + glm::vec3(out.x * innerRadius, top - center.y, out.z * innerRadius), -out,
              {0.0f, 1.0f});
  }
  for (int i = 0; i < segments; ++i) {
    const int a = first + i * 2;
    // The index pattern is the outer wall's; the -out normals alone make AddTriangle turn these
    // quads inward.
    AddQuad(a, a + 1, a + 3, a + 2);
  }
  for (float y : {bottom, top}) {
    const glm::vec3 normal(0.0f, y == top ? 1.0f : -1.0f, 0.0f);
    // Inner and outer vertices alternate from here. With an inner radius of 0 one triangle of each
    // quad collapses and is dropped, leaving a full disc.
    first = static_cast<int>(mesh_.vertices.size());
    for (int i = 0; i <= segments; ++i) {
      const float angle = 2.0f * kBuilderPi * static_cast<float>(i) / static_cast<float>(segments);
      const float c = std::cos(angle);
      const float s = std::sin(angle);
      AddVertex({center.x + c * innerRadius, y, center.z + s * innerRadius}, normal, {0.0f, 0.0f});
      AddVertex({center.x + c * outerRadius, y, center.z + s * outerRadius}, normal, {1.0f, 0.0f});
    }
    for (int i = 0; i < segments; ++i) {
      const int a = first + i * 2;
      AddQuad(a, a + 1, a + 3, a + 2);
    }
  }
}

void MeshBuilder::AddSphere(const glm::vec3& center, const glm::vec3& radii, int segments,
                            int rings) {
  const int first = static_cast<int>(mesh_.vertices.size());
  // Ring 0 is the top pole and the last ring the bottom one. No radius may be 0, since the normals
  // divide by them.
  for (int ring = 0; ring <= rings; ++ring) {
    const float polar = kBuilderPi * static_cast<float>(ring) / static_cast<float>(rings);
    for (int i = 0; i <= segments; ++i) {
      const float angle = 2.0f * kBuilderPi * static_cast<float>(i) / static_cast<float>(segments);
      const glm::vec3 unit(std::sin(polar) * std::cos(angle), std::cos(polar),
                           std::sin(polar) * std::sin(angle));
      // An ellipsoid's normal is the unit sphere's divided by the radii, renormalised.
      AddVertex(center + unit * radii, unit / radii,
                {static_cast<float>(i) / static_cast<float>(segments),
                 1.0f - static_cast<float>(ring) / static_cast<float>(rings)});
    }
  }
  const int across = segments + 1;
  for (int ring = 0; ring < rings; ++ring)
    for (int i = 0; i < segments; ++i) {
      const int a = first + ring * across + i;
      // At the poles one triangle of each quad has no area and is dropped: 8 segments and 4 rings
      // leave 8 * 2 * 3 = 48 triangles, not 64.
      AddQuad(a, a + 1, a + 1 + across, a + across);
    }
}

void MeshBuilder::AddCapsule(const glm::vec3& from, const glm::vec3& to, float radius,
                             int segments) {
  const glm::vec3 axis = to - from;
  const float length = glm::length(axis);
  // Equal end points give no direction, so y stands in; the wall then has no height and the shape
  // comes out as a sphere.
  const glm::vec3 up = length > 0.0f ? axis / length : glm::vec3(0.0f, 1.0f, 0.0f);
  // A frame whose y runs along the capsule.
  const glm::vec3 helper = std::abs(up.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
  // helper is kept well away from up, because the cross product of nearly parallel vectors is
  // close to zero.
  const glm::vec3 side = glm::normalize(glm::cross(helper, up));
  const glm::vec3 front = glm::cross(up, side);
  const glm::mat4 saved = transform_;
  glm::mat4 frame(1.0f);
  frame[0] = glm::vec4(side, 0.0f);
  frame[1] = glm::vec4(up, 0.0f);
  frame[2] = glm::vec4(front, 0.0f);
  frame[3] = glm::vec4((from + to) * 0.5f, 1.0f);
  // The frame applies first and the caller's transform after it, so from and to are in the
  // caller's space. SetTransform also renews the normal matrix, here and when saved is restored.
  SetTransform(saved * frame);
  // Rings per quarter turn, in step with the divisions around: 12 segments give 3 rings, 30° both
  // ways.
  const int rings = std::max(2, segments / 4);
  const int first = static_cast<int>(mesh_.vertices.size());
  // Two half spheres joined by the straight part: rings 0..rings on the top one, then the
  // same on the bottom one, so the last top ring and the first bottom ring make the wall.
  for (int half = 0; half < 2; ++half) {
    for (int ring = 0; ring <= rings; ++ring) {
      // The second half starts again at 90°: with 3 rings the halves run 0, 30, 60, 90 and 90,
      // 120, 150, 180.
      const float polar = (kBuilderPi * 0.5f) *
                          (static_cast<float>(ring + half * rings) / static_cast<float>(rings));
      const float y = (half == 0 ? 0.5f : -0.5f) * length;
      for (int i = 0; i <= segments; ++i) {
        const float angle =
            2.0f * kBuilderPi * static_cast<float>(i) / static_cast<float>(segments);
        const glm::vec3 unit(std::sin(polar) * std::cos(angle), std::cos(polar),
                             std::sin(polar) * std::sin(angle));
        AddVertex(glm::vec3(0.0f, y, 0.0f) + unit * radius, unit,
                  {static_cast<float>(i) / static_cast<float>(segments), 0.0f});
      }
    }
  }
  const int across = segments + 1;
  const int rows = 2 * (rings + 1);
  for (int row = 0; row + 1 < rows; ++row)
    for (int i = 0; i < segments; ++i) {
      const int a = first + row * across + i;
      AddQuad(a, a + 1, a + 1 + across, a + across);
    }
  SetTransform(saved);
}

void MeshBuilder::AddPrism(const std::vector<glm::vec2>& outline, float bottom, float top) {
  const size_t n = outline.size();
  if (n < 3) return;
  for (float y : {bottom, top}) {
    const glm::vec3 normal(0.0f, y == top ? 1.0f : -1.0f, 0.0f);
    const int first = static_cast<int>(mesh_.vertices.size());
    for (const glm::vec2& p : outline) AddVertex({p.x, y, p.y}, normal, {0.5f, 0.5f});
    for (size_t i = 1; i + 1 < n; ++i)
      AddTriangle(first, first + static_cast<int>(i), first + static_cast<int>(i) + 1);
  }
  // The mean of the points lies inside a convex outline, so it shows the outer side of an edge
  // whichever way round the points run.
  glm::vec2 middle(0.0f);
  for (const glm::vec2& p : outline) middle += p;
  middle /= static_cast<float>(n);
  for (size_t i = 0; i < n; ++i) {
    const glm::vec2 a = outline[i];
    const glm::vec2 b = outline[(i + 1) % n];
    // The edge turned by 90°. From (0, 0) to (2, 0) it is (0, -2); with middle at (1, 1) the dot
    // product is 2, so the sign stays.
    glm::vec2 out(b.y - a.y, a.x - b.x);
    if (glm::dot(out, (a + b) * 0.5f - middle) < 0.0f) out = -out;
    const glm::vec3 normal = glm::normalize(glm::vec3(out.x, 0.0f, out.y));
    const int v = AddVertex({a.x, bottom, a.y}, normal, {0.0f, 0.0f});
    AddVertex({b.x, bottom, b.y}, normal, {1.0f, 0.0f});
    AddVertex({b.x, top, b.y}, normal, {1.0f, 1.0f});
    AddVertex({a.x, top, a.y}, normal, {0.0f, 1.0f});
    AddQuad(v, v + 1, v + 2, v + 3);
  }
}

void MeshBuilder::AddSheet(const glm::vec2& size, int divisions, float (*lift)(float, float)) {
  // Each side has its own vertices, since their normals are opposite: 4 divisions make 2 * 16 * 2
  // = 64 triangles.
  for (float facing : {1.0f, -1.0f}) {
    const int first = static_cast<int>(mesh_.vertices.size());
    for (int j = 0; j <= divisions; ++j)
      for (int i = 0; i <= divisions; ++i) {
        const float u = static_cast<float>(i) / static_cast<float>(divisions);
        const float v = static_cast<float>(j) / static_cast<float>(divisions);
        const float x = (u - 0.5f) * size.x;
        const float z = (v - 0.5f) * size.y;
        const float y = lift ? lift(x, z) : 0.0f;
        // The normal from the height's slope, by central differences.
        const float e = 0.01f;
        // The samples reach 0.01 past the sheet's border, so lift must hold there too. A rise of
        // 0.02 between them gives dx = 1, a normal leaning 45° toward -x.
        const float dx = lift ? (lift(x + e, z) - lift(x - e, z)) / (2.0f * e) : 0.0f;
        const float dz = lift ? (lift(x, z + e) - lift(x, z - e)) / (2.0f * e) : 0.0f;
        const glm::vec3 normal = glm::normalize(glm::vec3(-dx, 1.0f, -dz)) * facing;
        AddVertex({x, y, z}, normal, {u, v});
      }
    const int across = divisions + 1;
    for (int j = 0; j < divisions; ++j)
      for (int i = 0; i < divisions; ++i) {
        const int a = first + j * across + i;
        AddQuad(a, a + 1, a + 1 + across, a + across);
      }
  }
}

std::shared_ptr<platform::Mesh> MeshBuilder::Build() const {
  if (triangleBudget_ > 0 && triangleCount() > triangleBudget_)
    platform::LogError("Mesh " + mesh_.name + ": " + std::to_string(triangleCount()) +
                       " triangles, over its budget of " + std::to_string(triangleBudget_));
  // A copy, so shapes can still be added and Build called again; clearing the starts below leaves
  // the builder's own list whole.
  auto mesh = std::make_shared<platform::Mesh>(mesh_);
  if (mesh->subMeshStarts.size() == 1) mesh->subMeshStarts.clear();  // one sub-mesh
  return mesh;
}

}  // namespace app
