// The level's meshes made in code: well-formed (matching attributes, indices in range,
// sub-meshes, unit normals, triangles facing along their normals), sized for the level's cells
// and stations, and turned the way their objects hold them.
#include "app/look/level_meshes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/look/mesh_builder.h"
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
};

const MeshCase kMeshes[] = {
    {"Paper", 1, {1.0f, 0.1f, 1.0f}},           // a sheet fits a cell
    {"PaperFlat", 1, {1.0f, 1.0f, 0.1f}},       // held turned up, see below
    {"Printer", 2, {2.2f, 2.0f, 2.2f}},         // inside its trigger volume
    {"Recycler", 1, {2.5f, 2.0f, 2.5f}},        // inside its trigger volume
    {"Coin", 1, {0.7f, 0.7f, 0.2f}},            // standing on its edge, thin along z
    {"Arrow", 1, {1.2f, 0.2f, 2.5f}},           // flat on the floor
    {"UpgradeStation", 1, {2.2f, 2.0f, 2.2f}},  // the pad the character stands in
    {app::kFigureBodyMesh, 1, {0.8f, 1.2f, 0.8f}},
    {app::kFigureHeadMesh, 1, {0.7f, 0.7f, 0.7f}},
    {app::kFigureArmMesh, 1, {0.3f, 0.5f, 0.3f}},
    {app::kFigureLegMesh, 1, {0.3f, 0.6f, 0.3f}},
    {app::kFigurePackMesh, 1, {0.7f, 0.7f, 0.8f}},
    {"PaintBomb", 1, {1.0f, 1.4f, 1.0f}},  // about a cell across, fuse and spark on top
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
  }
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
  float highest = -1.0f;
  glm::vec3 topNormal(0.0f);
  for (size_t i = 0; i < flat.vertices.size(); ++i) {
    const glm::vec3 p = laid * flat.vertices[i];
    if (p.y > highest) highest = p.y, topNormal = laid * flat.normals[i];
  }
  EXPECT_GT(topNormal.y, 0.9f);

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
  // standing in it stays in view. Cheap enough for phones.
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
  EXPECT_LE(shop.triangles.size() / 3, 1500u);
  // The coin is centred on its spin axis (y).
  // The bomb rests on its origin, round about its upright axis, and is cheap to draw.
  const platform::Mesh& bombMesh = Registered("PaintBomb");
  const Extent bomb = ExtentOf(bombMesh);
  EXPECT_NEAR(bomb.min.y, 0.0f, 1e-3f);
  EXPECT_GT(bomb.max.y, 1.0f) << "the fuse stands above the shell";
  EXPECT_NEAR(bomb.min.x, -bomb.max.x, 1e-3f);
  EXPECT_NEAR(bomb.min.z, -bomb.max.z, 1e-3f);
  EXPECT_GT(bomb.size().x, 0.8f);
  EXPECT_LT(bombMesh.triangles.size() / 3, 800u);
  const Extent coin = ExtentOf(Registered("Coin"));
  EXPECT_NEAR(coin.min.x, -coin.max.x, 1e-3f);
  EXPECT_NEAR(coin.min.z, -coin.max.z, 1e-3f);
}

TEST(MeshBuilder, SubMeshesSplitWhereTheyBeginAndShapesFollowTheTransform) {
  app::MeshBuilder builder("Test");
  builder.BeginSubMesh();
  builder.AddRoundedBox({0, 0, 0}, {1, 1, 1}, 0.2f);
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
  // A rounded box keeps its full size: rounding the edges does not shrink it.
  app::MeshBuilder box("Box");
  box.AddRoundedBox({0, 0, 0}, {2.0f, 1.0f, 0.5f}, 0.2f);
  const glm::vec3 size = ExtentOf(*box.Build()).size();
  EXPECT_NEAR(size.x, 2.0f, 1e-4f);
  EXPECT_NEAR(size.y, 1.0f, 1e-4f);
  EXPECT_NEAR(size.z, 0.5f, 1e-4f);
}

}  // namespace
