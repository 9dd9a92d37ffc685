// Cell look-up of a CellGridTrigger: world shapes brought into the grid's frame, cell ranges
// by arithmetic, exact overlap with each candidate cell.
#include "platform/physics/cell_grid_trigger.h"

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

// Index range of cells whose [centre − extent, centre + extent] meets [lo, hi], where the
// centre of cell i is at −i × size; clamped to 0 .. count − 1.
bool CellSpan(float lo, float hi, float size, float extent, int count, int& first, int& last) {
  // Solves −i × size − extent ≤ hi and −i × size + extent ≥ lo for i. Because centres run towards
  // negative, hi gives the first index and lo the last. With size 1, extent 0.5 and a span of −2.2
  // to −1.8, from = ceil(1.3) = 2 and to = floor(2.7) = 2.
  const float from = std::ceil((-hi - extent) / size);
  const float to = std::floor((extent - lo) / size);
  if (!(from <= to)) return false;  // also rejects NaN
  const float top = static_cast<float>(count - 1);
  if (to < 0.0f || from > top) return false;
  // Clamping happens in float, so the casts only see values inside the grid.
  first = static_cast<int>(std::max(from, 0.0f));
  last = static_cast<int>(std::min(to, top));
  return first <= last;
}

}  // namespace

bool CellGridTrigger::HasCell(int column, int row) const {
  if (column < 0 || row < 0 || column >= width || row >= height) return false;
  // The callback runs only for indices inside the grid.
  return !hasCell || hasCell(column, row);
}

glm::vec3 CellGridTrigger::CellWorldCenter(int column, int row) const {
  return transform().TransformPoint(CellLocalCenter(column, row));
}

Shape CellGridTrigger::shape() const {
  // Distance between the first and last centres. Width 3 with cellSize 1 and cellExtent 0.5 has
  // centres 0, −1 and −2, giving a box centred at −1 and 3 wide.
  const float spanX = static_cast<float>(std::max(width - 1, 0)) * cellSize;
  const float spanZ = static_cast<float>(std::max(height - 1, 0)) * cellSize;
  const bool empty = width <= 0 || height <= 0;
  const glm::vec3 center(-spanX * 0.5f, 0.0f, -spanZ * 0.5f);
  const glm::vec3 size =
      empty ? glm::vec3(0.0f)
            : glm::vec3(spanX + 2.0f * cellExtent, cellHeight, spanZ + 2.0f * cellExtent);
  return Shape::Of(WorldBox(transform().localToWorldMatrix(), center, size));
}

bool CellGridTrigger::LocalRange(const Shape& worldShape, Shape& local, int& c0, int& c1, int& r0,
                                 int& r1) const {
  // A positive cellSize is needed because CellSpan divides by it.
  if (width <= 0 || height <= 0 || cellSize <= 0.0f) return false;
  const glm::mat4& toWorld = transform().localToWorldMatrix();
  const float scale = glm::length(glm::vec3(toWorld[0]));
  if (scale <= 1e-12f) return false;
  // The zero matrix the cache starts with cannot match here, since a zero x axis has already
  // returned.
  if (toWorld != cachedToWorld_) {
    cachedToWorld_ = toWorld;
    cachedToLocal_ = glm::inverse(toWorld);
  }
  const glm::mat4& toLocal = cachedToLocal_;
  auto point = [&](const glm::vec3& p) { return glm::vec3(toLocal * glm::vec4(p, 1.0f)); };
  local = worldShape;
  if (worldShape.kind == Shape::Kind::Capsule) {
    local.capsule.a = point(worldShape.capsule.a);
    local.capsule.b = point(worldShape.capsule.b);
    local.capsule.radius = worldShape.capsule.radius / scale;
  } else {
    local.box.center = point(worldShape.box.center);
    const glm::mat3 turn(toLocal);
    // The inverse matrix also carries 1 / scale, so the axes are made unit again and the scale
    // goes into the half sizes instead.
    for (int i = 0; i < 3; ++i) local.box.axis[i] = glm::normalize(turn * worldShape.box.axis[i]);
    local.box.half = worldShape.box.half / scale;
  }
  const Bounds reach = local.bounds();
  const float halfHeight = cellHeight * 0.5f;
  // All cells share one height band, so one test rules out the whole grid.
  if (reach.max().y < -halfHeight || reach.min().y > halfHeight) return false;
  return CellSpan(reach.min().x, reach.max().x, cellSize, cellExtent, width, c0, c1) &&
         CellSpan(reach.min().z, reach.max().z, cellSize, cellExtent, height, r0, r1);
}

bool CellGridTrigger::CellOverlaps(const Shape& local, int column, int row) const {
  BoxShape cell;
  // LocalRange works from bounds, which can reach corner cells that a turned box or a capsule
  // misses; this test drops them.
  cell.center = CellLocalCenter(column, row);
  cell.half = glm::vec3(cellExtent, cellHeight * 0.5f, cellExtent);
  return Overlaps(local, Shape::Of(cell));
}

}  // namespace platform
