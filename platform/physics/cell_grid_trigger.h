// CellGridTrigger: a grid of square trigger cells on an object's local x–z plane, tested by
// arithmetic on the grid's coordinates, so a floor of 100,000+ cells costs nothing per frame
// beyond the cells a mover actually overlaps.
#pragma once

#include <functional>

#include <glm/glm.hpp>

#include "platform/physics/collider.h"

namespace platform {

/// Always a trigger. Cell (column, row) is centred at local (−column·cellSize, 0,
/// −row·cellSize): a box `cellExtent` from its centre in x and z and `cellHeight` tall, centred
/// on y = 0. Entering and leaving a cell calls OnTriggerEnterCell / OnTriggerExitCell on the
/// mover's components (with this grid) and on this grid's components (with the mover's
/// collider); the grid reports no whole-collider OnTriggerEnter. The grid's Transform may be
/// moved and turned; its scale is taken as uniform (the x axis's scale).
class CellGridTrigger : public Collider {
 public:
  CellGridTrigger() { isTrigger = true; }

  int width = 0;            ///< columns 0 .. width − 1
  int height = 0;           ///< rows 0 .. height − 1
  float cellSize = 1.0f;    ///< local distance between neighbouring cell centres
  float cellExtent = 0.5f;  ///< local half-size of a cell in x and z
  float cellHeight = 1.0f;  ///< local height of a cell, centred on y = 0
  /// Which cells exist; null means every cell of the grid does.
  std::function<bool(int column, int row)> hasCell;

  /// A cell inside the grid's range for which `hasCell` holds.
  bool HasCell(int column, int row) const;
  glm::vec3 CellLocalCenter(int column, int row) const {
    return {-static_cast<float>(column) * cellSize, 0.0f, -static_cast<float>(row) * cellSize};
  }
  glm::vec3 CellWorldCenter(int column, int row) const;

  /// The box of the whole grid (every cell position, present or not).
  Shape shape() const override;

  /// Calls `visit(column, row)` for each present cell whose box overlaps `worldShape`, rows
  /// ascending and columns ascending within a row.
  template <class Visit>
  void ForEachCellOverlapping(const Shape& worldShape, Visit&& visit) const {
    Shape local;
    int c0 = 0, c1 = -1, r0 = 0, r1 = -1;
    if (!LocalRange(worldShape, local, c0, c1, r0, r1)) return;
    for (int row = r0; row <= r1; ++row)
      for (int column = c0; column <= c1; ++column)
        if (CellOverlaps(local, column, row) && HasCell(column, row)) visit(column, row);
  }

 private:
  // The shape in the grid's local frame and the range of cells its bounds reach; false when
  // it reaches none.
  bool LocalRange(const Shape& worldShape, Shape& local, int& c0, int& c1, int& r0, int& r1) const;
  bool CellOverlaps(const Shape& local, int column, int row) const;

  // The inverse placement, recomputed only when the placement changes.
  mutable glm::mat4 cachedToWorld_{0.0f};
  mutable glm::mat4 cachedToLocal_{1.0f};
};

}  // namespace platform
