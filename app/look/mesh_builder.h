// MeshBuilder: small solid shapes made in code (rounded boxes, cylinders, spheres, capsules,
// extruded outlines), placed with a transform and coloured per vertex, gathered into one Mesh.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/render/render.h"

namespace app {

/// Appends shapes to one mesh. Every shape is placed by the current transform (SetTransform)
/// and takes the current vertex colour (SetColor). Triangles face outward: for triangle a, b, c
/// cross(b - a, c - a) points along the outside normal, the winding of the left-handed world.
/// Lengths are world units; `segments` counts divisions around a full circle, except on a
/// rounded box, where it counts them along each rounded edge's quarter circle.
///
/// A mesh can be given a triangle budget: Build logs an error naming the mesh when it holds
/// more, so a shape that grows past what a phone should draw shows at the first start.
class MeshBuilder {
 public:
  /// `triangleBudget` 0: no budget.
  explicit MeshBuilder(std::string name, int triangleBudget = 0);

  /// Triangles added from now on form the next sub-mesh (coloured by the next material).
  void BeginSubMesh();
  void SetColor(const platform::Color& color) { color_ = color; }
  /// Placement of the shapes added from now on (rotation and scale apply to normals too).
  void SetTransform(const glm::mat4& transform);
  void ResetTransform() { SetTransform(glm::mat4(1.0f)); }

  /// An axis-aligned box of full `size` centred on `center`, its edges rounded with `radius`
  /// (at most half the smallest side) in `segments` steps (2 to 4 is usual; each step costs
  /// 12 triangles along the edges and the corners' share grows with its square: 3 steps make
  /// 156 triangles). A radius or `segments` of 0 gives a sharp box.
  void AddRoundedBox(const glm::vec3& center, const glm::vec3& size, float radius, int segments);
  /// A sharp axis-aligned box, flat-shaded: 12 triangles.
  void AddBox(const glm::vec3& center, const glm::vec3& size);
  /// A cylinder along y from center.y - height / 2 to center.y + height / 2.
  void AddCylinder(const glm::vec3& center, float radius, float height, int segments,
                   bool capTop = true, bool capBottom = true);
  /// A tube (ring) along y: the wall between two radii, with flat top and bottom.
  void AddTube(const glm::vec3& center, float innerRadius, float outerRadius, float height,
               int segments);
  /// An ellipsoid with the given radii along x, y and z.
  void AddSphere(const glm::vec3& center, const glm::vec3& radii, int segments, int rings);
  /// A capsule from `from` to `to` (centres of its two half spheres).
  void AddCapsule(const glm::vec3& from, const glm::vec3& to, float radius, int segments);
  /// A convex outline in the x–z plane (points in order around it), extruded from y = bottom
  /// to y = top with flat faces.
  void AddPrism(const std::vector<glm::vec2>& outline, float bottom, float top);
  /// A grid sheet in the x–z plane, `size` across, facing +y, with its height given by
  /// `lift(x, z)`; `divisions` squares a side. Both faces are built (a sheet is seen from
  /// below as it flies).
  void AddSheet(const glm::vec2& size, int divisions, float (*lift)(float x, float z));

  /// Triangles added so far.
  int triangleCount() const { return static_cast<int>(mesh_.triangles.size() / 3); }
  int triangleBudget() const { return triangleBudget_; }
  /// The mesh built so far (an error is logged when it is over its budget).
  std::shared_ptr<platform::Mesh> Build() const;

 private:
  int AddVertex(const glm::vec3& position, const glm::vec3& normal, const glm::vec2& uv);
  /// Adds a triangle, turning it to face along the mean of its vertices' normals.
  void AddTriangle(int a, int b, int c);
  void AddQuad(int a, int b, int c, int d) {
    AddTriangle(a, b, c);
    AddTriangle(a, c, d);
  }

  platform::Mesh mesh_;
  int triangleBudget_ = 0;
  glm::mat4 transform_{1.0f};
  glm::mat3 normalTransform_{1.0f};
  platform::Color color_{platform::kWhite};
};

}  // namespace app
