// FloorReplay: the floor's cells hidden, laid again over time, and restored.
#include "map/floor_replay.h"

#include "map/picture_replay.h"
#include "platform/core/world.h"

// A running replay is stopped first, so its cells are whole again before they are copied into
// before_. From there order_ and before_ grow in step, and Update and Stop read both by the same
// index.
void FloorReplay::Play(std::vector<int> order, float seconds) {
  Stop();
  platform::CellFloor* layer = floor.get();
  if (!layer || layer->columns() <= 0) return;
  const int columns = layer->columns();
  const long long cells = static_cast<long long>(columns) * layer->rows();
  std::vector<unsigned char> seen(static_cast<size_t>(cells), 0);
  for (const int id : order) {
    // Repeats are dropped because a second copy would record the paper as already hidden. On 4
    // columns and 3 rows, {6, 6, 12} keeps only 6, at column 2, row 1.
    if (id < 0 || id >= cells || seen[static_cast<size_t>(id)]) continue;
    seen[static_cast<size_t>(id)] = 1;
    order_.push_back(id);
    const platform::CellFloor::Cell& cell = layer->cell(id % columns, id / columns);
    before_.push_back(cell);
    layer->SetPaper(id % columns, id / columns, false, platform::ToFloat(cell.paper));
  }
  seconds_ = seconds;
  elapsed_ = 0.0f;
  shown_ = 0;
  playing_ = true;
}

void FloorReplay::Stop() {
  if (!playing_) return;
  playing_ = false;
  if (platform::CellFloor* layer = floor.get()) {
    const int columns = layer->columns();
    // Cells still waiting for their turn are put back too, so a stop halfway leaves no gaps.
    for (size_t i = 0; i < order_.size(); ++i)
      layer->SetCell(order_[i] % columns, order_[i] / columns, before_[i]);
  }
  order_.clear();
  before_.clear();
}

void FloorReplay::Update() {
  if (!playing_) return;
  platform::CellFloor* layer = floor.get();
  if (!layer) {
    playing_ = false;
    return;
  }
  elapsed_ += world().time().unscaledDeltaTime;
  const size_t target = replay::ShownAt(order_.size(), elapsed_, seconds_);
  const int columns = layer->columns();
  // A long frame can bring several cells due at once.
  for (; shown_ < target; ++shown_)
    layer->SetCell(order_[shown_] % columns, order_[shown_] / columns, before_[shown_]);
}
