// The cell floor's change tracking.
#include "platform/render/render.h"

#include <algorithm>

namespace platform {

// Negative sizes count as 0. Without rows the changed range becomes 0 to -1, which reads as empty,
// though the version still grows.
void CellFloor::Resize(int columns, int rows) {
  columns_ = columns > 0 ? columns : 0;
  rows_ = rows > 0 ? rows : 0;
  cells_.assign(size_t(columns_) * size_t(rows_), Cell{});
  if (!numberTints_.empty()) {
    numberTints_.clear();
    ++numberTintsVersion_;
  }
  changedFirst_ = 0;
  changedLast_ = rows_ - 1;
  ++version_;
}

// Widens one range over all changes: rows 2 and 9 give 2 to 9, with the untouched rows between
// them included.
void CellFloor::Touch(int row) {
  if (changedFirst_ > changedLast_) {
    changedFirst_ = changedLast_ = row;
  } else {
    changedFirst_ = std::min(changedFirst_, row);
    changedLast_ = std::max(changedLast_, row);
  }
  ++version_;
}

void CellFloor::SetCell(int column, int row, const Cell& value) {
  if (column < 0 || row < 0 || column >= columns_ || row >= rows_) return;
  cells_[Index(column, row)] = value;
  Touch(row);
}

void CellFloor::SetTint(int column, int row, const Color& tint) {
  if (column < 0 || row < 0 || column >= columns_ || row >= rows_) return;
  cells_[Index(column, row)].tint = FromFloat(tint);
  Touch(row);
}

void CellFloor::SetPaper(int column, int row, bool hasPaper, const Color& paper) {
  if (column < 0 || row < 0 || column >= columns_ || row >= rows_) return;
  Cell& c = cells_[Index(column, row)];
  c.hasPaper = hasPaper;
  c.paper = FromFloat(paper);
  Touch(row);
}

// The table grows only as needed: tinting number 5 first makes six entries, and clearing it
// empties the table again. Cells, changed rows and version() are left alone, so a reader of shown
// tints must also watch numberTintsVersion().
bool CellFloor::SetNumberTint(int number, const std::optional<Color>& tint) {
  if (number < 0 || number >= kNumberTints) return false;
  const Rgba8 value = tint ? FromFloat(*tint) : Rgba8{};
  if (size_t(number) >= numberTints_.size()) {
    if (value.a == 0) return true;  // none was set
    numberTints_.resize(size_t(number) + 1);
  }
  numberTints_[size_t(number)] = value.a == 0 ? Rgba8{} : value;
  // Only as far as the last number with a tint: none set, none to look up.
  while (!numberTints_.empty() && numberTints_.back().a == 0) numberTints_.pop_back();
  ++numberTintsVersion_;
  return true;
}

// The position must lie inside the grid, as nothing checks it here. A number beyond the table
// falls back to the cell's own tint.
Rgba8 CellFloor::shownTint(int column, int row) const {
  const Cell& c = cell(column, row);
  if (c.number >= 0 && size_t(c.number) < numberTints_.size() &&
      numberTints_[size_t(c.number)].a != 0)
    return numberTints_[size_t(c.number)];
  return c.tint;
}

bool CellFloor::TakeChangedRows(int& first, int& last) {
  if (changedFirst_ > changedLast_) return false;
  first = changedFirst_;
  last = changedLast_;
  // First above last marks the range empty, so the next Touch starts a new one.
  changedFirst_ = 1;
  changedLast_ = 0;
  return true;
}

}  // namespace platform
