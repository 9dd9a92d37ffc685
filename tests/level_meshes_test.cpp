// The level's meshes made in code: well-formed (matching attributes, indices in range,
// sub-meshes, unit normals, triangles facing along their normals), sized for the level's cells
// and stations, within their triangle budgets, and turned the way their objects hold them.
#include "app/look/level_meshes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <tuple>

#include "app/look/mesh_builder.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/render/mesh_library.h"

namespace {

struct Extent {
  glm::vec3 min{1e9f};
  glm::vec3 max{-1e9f};
  glm::vec3 size() const { return max - min; }
};

Extent ExtentOf(const platform::Mesh& mesh, const glm::quat& turn = glm::quat(1, 0, 0, 0)) {
  Extent e;
  for (const glm::vec3& v : mesh.vertices) {
    const glm::vec3 p = turn * v;
    e.min = glm::min(e.min, p);
    e.max = glm::max(e.max, p);
  }
  return e;
}

// Orders edges by their end points, compared after rounding so that a vertex repeated at the
// same place (a patch edge met from two sides) counts as one.
struct EdgeOrder {
  static std::tuple<long, long, long> Key(const glm::vec3& p) {
    return {std::lround(p.x * 1e4f), std::lround(p.y * 1e4f), std::lround(p.z * 1e4f)};
  }
  static bool Less(const glm::vec3& a, const glm::vec3& b) { return Key(a) < Key(b); }
  bool operator()(const std::pair<glm::vec3, glm::vec3>& a,
                  const std::pair<glm::vec3, glm::vec3>& b) const {
    return std::make_pair(Key(a.first), Key(a.second)) <
           std::make_pair(Key(b.first), Key(b.second));
  }
};

const platform::Mesh& Registered(const std::string& name) {
  app::RegisterLevelMeshes();
  std::shared_ptr<const platform::Mesh> mesh = platform::MeshLibrary::Get().Find(name);
  EXPECT_NE(mesh, nullptr) << name;
  static const platform::Mesh kEmpty;
  return mesh ? *mesh : kEmpty;
}

struct MeshCase {
  const char* name;
  int subMeshes;
  glm::vec3 largest;  ///< the mesh fits in this box (full sizes)
  /// Triangles at most: what a phone affords for one, given how many a frame may show (eight
  /// printers, a stack of sheets, a shower of coins).
  int triangleBudget;
};

const MeshCase kMeshes[] = {
    {"Paper", 1, {1.0f, 0.1f, 1.0f}, 12},             // a sheet fits a cell
    {"PaperFlat", 1, {1.0f, 1.0f, 0.1f}, 12},         // held turned up, see below
    {"Printer", 2, {2.2f, 2.0f, 2.2f}, 800},          // inside its trigger volume
    {"Recycler", 1, {2.5f, 2.0f, 2.5f}, 650},         // inside its trigger volume
    {"Coin", 1, {0.7f, 0.7f, 0.2f}, 300},             // standing on its edge, thin along z
    {"Arrow", 1, {1.2f, 0.2f, 2.5f}, 40},             // flat on the floor
    {"UpgradeStation", 1, {2.2f, 2.0f, 2.2f}, 1000},  // the pad the character stands in
    {app::kFigureBodyMesh, 1, {0.8f, 1.2f, 0.8f}, 800},
    {app::kFigureHeadMesh, 1, {0.7f, 0.7f, 0.7f}, 1100},
    {app::kFigureArmMesh, 1, {0.3f, 0.5f, 0.3f}, 300},
    {app::kFigureLegMesh, 1, {0.3f, 0.6f, 0.3f}, 300},
    {app::kFigurePackMesh, 1, {0.7f, 0.7f, 0.8f}, 200},
    {"PaintBomb", 1, {1.0f, 1.4f, 1.0f}, 650},  // about a cell across, fuse and spark on top
};

TEST(LevelMeshes, EachIsWellFormedAndFitsWhereItIsUsed) {
  for (const MeshCase& c : kMeshes) {
    const platform::Mesh& mesh = Registered(c.name);
    SCOPED_TRACE(c.name);
    const size_t n = mesh.vertices.size();
    ASSERT_GT(n, 0u);
    EXPECT_EQ(mesh.normals.size(), n);
    EXPECT_EQ(mesh.uv.size(), n);
    EXPECT_EQ(mesh.colors.size(), n);
    EXPECT_EQ(mesh.name, c.name);
    ASSERT_EQ(mesh.triangles.size() % 3, 0u);
    EXPECT_GT(mesh.triangles.size(), 0u);
    EXPECT_EQ(mesh.subMeshCount(), c.subMeshes);
    for (size_t i = 0; i < mesh.subMeshStarts.size(); ++i) {
      EXPECT_EQ(mesh.subMeshStarts[i] % 3, 0);
      if (i == 0) {
        EXPECT_EQ(mesh.subMeshStarts[i], 0);
      } else {
        EXPECT_GT(mesh.subMeshStarts[i], mesh.subMeshStarts[i - 1]) << "no empty part";
      }
    }
    for (const glm::vec3& normal : mesh.normals) ASSERT_NEAR(glm::length(normal), 1.0f, 1e-4f);
    int misfacing = 0;
    for (size_t t = 0; t < mesh.triangles.size(); t += 3) {
      const int a = mesh.triangles[t], b = mesh.triangles[t + 1], cc = mesh.triangles[t + 2];
      ASSERT_TRUE(a >= 0 && b >= 0 && cc >= 0 && size_t(a) < n && size_t(b) < n && size_t(cc) < n);
      const glm::vec3 face =
          glm::cross(mesh.vertices[b] - mesh.vertices[a], mesh.vertices[cc] - mesh.vertices[a]);
      if (glm::dot(face, mesh.normals[a] + mesh.normals[b] + mesh.normals[cc]) <= 0.0f) ++misfacing;
    }
    EXPECT_EQ(misfacing, 0) << "every triangle winds to face along its normals";
    const glm::vec3 size = ExtentOf(mesh).size();
    for (int axis = 0; axis < 3; ++axis) EXPECT_LE(size[axis], c.largest[axis]) << "axis " << axis;
    EXPECT_LE(mesh.triangles.size() / 3, size_t(c.triangleBudget)) << "over its triangle budget";
  }
}

TEST(LevelMeshes, TheyAreBuiltWithinTheBudgetsTheyState) {
  platform::LogCapture log;
  app::RegisterLevelMeshes();
  EXPECT_FALSE(log.Contains(platform::LogLevel::Error, "budget"));
}

TEST(LevelMeshes, TheyAreHeldTheWayTheirObjectsTurnThem) {
  // The still sheet's object lies at Euler (90, 0, 0) on its cell: the sheet is then flat on
  // the floor, just above it, facing up.
  const platform::Mesh& flat = Registered("PaperFlat");
  const glm::quat laid = platform::EulerToQuat({90.0f, 0.0f, 0.0f});
  const Extent onCell = ExtentOf(flat, laid);
  EXPECT_GE(onCell.min.y, -1e-4f);
  EXPECT_LE(onCell.max.y, 0.06f);
  EXPECT_GT(onCell.size().x, 0.9f);
  EXPECT_GT(onCell.size().z, 0.9f);
  // The normals at its top (the top face's and its edges') add up to one facing up.
  glm::vec3 topNormal(0.0f);
  for (size_t i = 0; i < flat.vertices.size(); ++i)
    if ((laid * flat.vertices[i]).y > onCell.max.y - 1e-4f) topNormal += laid * flat.normals[i];
  EXPECT_GT(glm::normalize(topNormal).y, 0.9f);

  // The carried sheet lies in its own x–z plane, on or above its origin.
  const Extent paper = ExtentOf(Registered("Paper"));
  EXPECT_GE(paper.min.y, 0.0f);
  // The arrow points along +z (its look direction) and starts clear of the character.
  const Extent arrow = ExtentOf(Registered("Arrow"));
  EXPECT_GT(arrow.min.z, 0.5f);
  EXPECT_NEAR(arrow.min.x, -arrow.max.x, 1e-4f) << "symmetric about its axis";
  // Limbs hang down from their joint, so turning about x swings them.
  for (const char* limb : {app::kFigureArmMesh, app::kFigureLegMesh}) {
    const Extent e = ExtentOf(Registered(limb));
    EXPECT_LE(e.max.y, 0.01f) << limb;
    EXPECT_LT(e.min.y, -0.3f) << limb;
  }
  // The shop's kiosk stands on the floor around its origin, its pad reaching across the cells
  // around it; the near half (+z, toward the camera) is only the low pad, so the character
  // standing in it stays in view.
  const platform::Mesh& shop = Registered("UpgradeStation");
  const Extent kiosk = ExtentOf(shop);
  EXPECT_NEAR(kiosk.min.y, 0.0f, 1e-4f);
  EXPECT_GT(kiosk.max.y, 1.5f);
  EXPECT_NEAR(kiosk.min.x, -kiosk.max.x, 1e-3f);
  EXPECT_GT(kiosk.size().x, 1.8f);
  EXPECT_GT(kiosk.size().z, 1.8f);
  for (const glm::vec3& v : shop.vertices) {
    if (v.z > 0.0f) {
      ASSERT_LE(v.y, 0.1f) << "a tall part on the camera's side";
    }
  }
  // The coin is centred on its spin axis (y).
  // The bomb rests on its origin, round about its upright axis.
  const platform::Mesh& bombMesh = Registered("PaintBomb");
  const Extent bomb = ExtentOf(bombMesh);
  EXPECT_NEAR(bomb.min.y, 0.0f, 1e-3f);
  EXPECT_GT(bomb.max.y, 1.0f) << "the fuse stands above the shell";
  EXPECT_NEAR(bomb.min.x, -bomb.max.x, 1e-3f);
  EXPECT_NEAR(bomb.min.z, -bomb.max.z, 1e-3f);
  EXPECT_GT(bomb.size().x, 0.8f);
  const Extent coin = ExtentOf(Registered("Coin"));
  EXPECT_NEAR(coin.min.x, -coin.max.x, 1e-3f);
  EXPECT_NEAR(coin.min.z, -coin.max.z, 1e-3f);
}

TEST(MeshBuilder, SubMeshesSplitWhereTheyBeginAndShapesFollowTheTransform) {
  app::MeshBuilder builder("Test");
  builder.BeginSubMesh();
  builder.AddRoundedBox({0, 0, 0}, {1, 1, 1}, 0.2f, 3);
  const size_t firstTriangles = builder.Build()->triangles.size();
  builder.BeginSubMesh();
  builder.BeginSubMesh();  // twice in a row: still one new part
  builder.SetTransform(glm::mat4(1.0f) * glm::mat4(glm::vec4(1, 0, 0, 0), glm::vec4(0, 1, 0, 0),
                                                   glm::vec4(0, 0, 1, 0), glm::vec4(5, 0, 0, 1)));
  builder.AddSphere({0, 0, 0}, glm::vec3(0.5f), 12, 6);
  std::shared_ptr<platform::Mesh> mesh = builder.Build();
  ASSERT_EQ(mesh->subMeshStarts, (std::vector<int>{0, static_cast<int>(firstTriangles)}));
  const Extent e = ExtentOf(*mesh);
  EXPECT_NEAR(e.max.x, 5.5f, 1e-4f);
  EXPECT_NEAR(e.min.x, -0.5f, 1e-4f);
}

// A rounded box at each step count (and sharp): its full size kept, every vertex on the
// rounded surface (at the radius from the inner box, along its normal), closed (each edge of
// a triangle shared by exactly two), and the triangles the header promises.
TEST(MeshBuilder, RoundedBoxesAreClosedRoundedAndCostWhatTheySay) {
  struct Case {
    float radius;
    int segments;
    int triangles;
  };
  const Case cases[] = {{0.2f, 1, 44},  {0.2f, 2, 92}, {0.2f, 3, 156},
                        {0.2f, 4, 236}, {0.0f, 3, 12}, {0.2f, 0, 12}};
  const glm::vec3 full(2.0f, 1.0f, 0.5f);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "radius " << c.radius << ", " << c.segments << " steps");
    app::MeshBuilder box("Box");
    box.AddRoundedBox({1, 2, 3}, full, c.radius, c.segments);
    const std::shared_ptr<platform::Mesh> mesh = box.Build();
    EXPECT_EQ(box.triangleCount(), c.triangles);
    const Extent e = ExtentOf(*mesh);
    for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(e.size()[axis], full[axis], 1e-4f);
    EXPECT_NEAR(e.min.x, 0.0f, 1e-4f);
    const glm::vec3 inner = full * 0.5f - glm::vec3(c.segments > 0 ? c.radius : 0.0f);
    for (size_t i = 0; i < mesh->vertices.size(); ++i) {
      const glm::vec3 local = mesh->vertices[i] - glm::vec3(1, 2, 3);
      const glm::vec3 core = glm::clamp(local, -inner, inner);
      if (c.segments > 0 && c.radius > 0.0f) {
        ASSERT_NEAR(glm::length(local - core), c.radius, 1e-4f);
        ASSERT_LT(glm::length(glm::normalize(local - core) - mesh->normals[i]), 1e-3f);
      }
    }
    std::map<std::pair<glm::vec3, glm::vec3>, int, EdgeOrder> edges;
    for (size_t t = 0; t < mesh->triangles.size(); t += 3)
      for (int k = 0; k < 3; ++k) {
        glm::vec3 a = mesh->vertices[mesh->triangles[t + k]];
        glm::vec3 b = mesh->vertices[mesh->triangles[t + (k + 1) % 3]];
        if (EdgeOrder::Less(b, a)) std::swap(a, b);
        ++edges[{a, b}];
      }
    int open = 0;
    for (const auto& [edge, uses] : edges) open += uses != 2;
    EXPECT_EQ(open, 0) << "a hole or a seam in the surface";
  }
}

TEST(MeshBuilder, AMeshOverItsBudgetSaysSo) {
  platform::LogCapture log;
  app::MeshBuilder within("Small", 12);
  within.AddBox({0, 0, 0}, {1, 1, 1});
  within.Build();
  EXPECT_TRUE(log.Lines().empty());
  app::MeshBuilder over("Heavy", 100);
  over.AddRoundedBox({0, 0, 0}, {1, 1, 1}, 0.2f, 3);
  std::shared_ptr<platform::Mesh> built = over.Build();
  EXPECT_EQ(built->triangles.size() / 3, 156u) << "still built whole";
  EXPECT_TRUE(log.Contains(platform::LogLevel::Error, "Heavy: 156 triangles"));
}

}  // namespace
