// Trigger grids: a mover crossing a floor of 100,000 cells hears exactly the cells it overlaps,
// both parties hear each cell once per entry, missing cells stay silent, and the sphere query
// names cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/world.h"
#include "platform/physics/physics.h"

using platform::BoxCollider;
using platform::CellGridTrigger;
using platform::CharacterController;
using platform::Collider;
using platform::Component;
using platform::GameObject;
using platform::Rigidbody;
using platform::SphereCollider;
using platform::World;

namespace {

using Cell = std::pair<int, int>;  // column, row
using CellSet = std::set<Cell>;

// Keeps the set of cells its object is in from the cell callbacks; a second entry into a cell
// it is already in, or an exit from one it is not in, is a fault.
class CellTracker : public Component {
 public:
  CellSet inside;
  int entries = 0;
  int faults = 0;
  std::set<std::string> others;
  void OnTriggerEnterCell(Collider& other, int column, int row) override {
    others.insert(other.name());
    ++entries;
    if (!inside.insert({column, row}).second) ++faults;
  }
  void OnTriggerExitCell(Collider& other, int column, int row) override {
    others.insert(other.name());
    if (inside.erase({column, row}) != 1) ++faults;
  }
  void OnTriggerEnter(Collider&) override { ++faults; }  // grids report cells only
};

// Every cell but those on a sparse diagonal pattern exists.
bool Present(int column, int row) {
  return (column * 7 + row * 3) % 11 != 0;
}

struct GridPlacement {
  glm::vec3 position{0.0f};
  float yaw = 0.0f;  // degrees about y
  float cellSize = 1.0f;
  float cellExtent = 0.5f;
};

class CellGridTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 400;
  static constexpr int kHeight = 250;  // 100,000 cells
  static constexpr float kRadius = 0.4f;

  World world;
  CellGridTrigger* grid = nullptr;
  CellTracker* gridTracker = nullptr;
  CharacterController* player = nullptr;
  CellTracker* playerTracker = nullptr;

  void Build(const GridPlacement& placement) {
    GameObject& floor = world.CreateObject("floor");
    floor.transform().SetPosition(placement.position);
    floor.transform().SetEulerAngles({0.0f, placement.yaw, 0.0f});
    grid = &floor.AddComponent<CellGridTrigger>();
    grid->width = kWidth;
    grid->height = kHeight;
    grid->cellSize = placement.cellSize;
    grid->cellExtent = placement.cellExtent;
    grid->hasCell = Present;
    gridTracker = &floor.AddComponent<CellTracker>();
  }
  void AddPlayer(const glm::vec3& at) {
    GameObject& go = world.CreateObject("player");
    go.transform().SetPosition(at);
    player = &go.AddComponent<CharacterController>();
    player->radius = kRadius;
    player->center = {0.0f, 1.0f, 0.0f};
    playerTracker = &go.AddComponent<CellTracker>();
  }

  // The present cells a standing capsule at `feet` overlaps, worked out on the grid's plane: its
  // lower sphere reaches the cells' height, so this is a disc against squares.
  CellSet Expected(const glm::vec3& feet) const {
    const glm::vec3 local = grid->transform().InverseTransformPoint(feet);
    CellSet out;
    const int c0 = static_cast<int>(std::floor(-local.x / grid->cellSize)) - 2;
    const int r0 = static_cast<int>(std::floor(-local.z / grid->cellSize)) - 2;
    for (int c = std::max(c0, 0); c <= std::min(c0 + 4, kWidth - 1); ++c)
      for (int r = std::max(r0, 0); r <= std::min(r0 + 4, kHeight - 1); ++r) {
        const float dx = std::max(std::abs(local.x + c * grid->cellSize) - grid->cellExtent, 0.0f);
        const float dz = std::max(std::abs(local.z + r * grid->cellSize) - grid->cellExtent, 0.0f);
        if (dx * dx + dz * dz <= kRadius * kRadius && Present(c, r)) out.insert({c, r});
      }
    return out;
  }
};

struct PathCase {
  const char* name;
  GridPlacement placement;
  glm::vec3 start;     // world position of the feet
  glm::vec3 perFrame;  // displacement of each frame's move
  int frames;
};

class CellPathTest : public CellGridTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(CellPathTest, ReportsExactlyTheOverlappedCellsToBothParties) {
  const PathCase& c = GetParam();
  Build(c.placement);
  AddPlayer(c.start);
  std::set<Cell> everEntered;
  int expectedEntries = 0;
  CellSet before;
  for (int i = 0; i <= c.frames; ++i) {
    if (i > 0) player->Move(c.perFrame);
    world.RunFrame(kStep);
    const CellSet expected = Expected(player->transform().position());
    ASSERT_EQ(playerTracker->inside, expected) << "frame " << i;
    ASSERT_EQ(gridTracker->inside, expected) << "frame " << i;
    for (const Cell& cell : expected)
      if (!before.count(cell)) ++expectedEntries;
    before = expected;
    everEntered.insert(expected.begin(), expected.end());
  }
  EXPECT_GT(everEntered.size(), 10u);  // the path does cross the grid
  EXPECT_EQ(playerTracker->entries, expectedEntries);
  EXPECT_EQ(gridTracker->entries, expectedEntries);
  EXPECT_EQ(playerTracker->faults + gridTracker->faults, 0);
  for (const Cell& cell : everEntered) EXPECT_TRUE(Present(cell.first, cell.second));
  EXPECT_EQ(playerTracker->others, (std::set<std::string>{"floor"}));
  EXPECT_EQ(gridTracker->others, (std::set<std::string>{"player"}));
}

INSTANTIATE_TEST_SUITE_P(
    CellGrid, CellPathTest,
    ::testing::Values(
        // From outside the first column along row 10, at under a cell per frame.
        PathCase{"AlongARow", {}, {2.0f, 0.0f, -10.37f}, {-0.3f, 0.0f, 0.0f}, 120},
        PathCase{"Diagonal", {}, {1.5f, 0.0f, 1.5f}, {-0.21f, 0.0f, -0.17f}, 200},
        // Down column 399 and out past the far edge of the grid.
        PathCase{"OutOverTheFarCorner", {}, {-398.81f, 0.0f, -240.13f}, {-0.01f, 0.0f, -0.29f}, 60},
        // Faster than a cell per frame: the cells under each frame's end position.
        PathCase{"Running", {}, {0.9f, 0.0f, -3.41f}, {-1.13f, 0.0f, -0.31f}, 150},
        PathCase{"MovedAndTurnedGrid",
                 {{10.0f, 0.0f, 5.0f}, 90.0f},
                 {11.0f, 0.0f, 4.0f},  // cell (c, r) lies at (10 − r, 0, 5 + c) in the world
                 {-0.26f, 0.0f, 0.07f},
                 150},
        // Spaced cells with gaps between them: in a gap the mover is in no cell.
        PathCase{"GappedCells",
                 {{}, 0.0f, 1.5f, 0.5f},
                 {1.0f, 0.0f, -4.6f},
                 {-0.11f, 0.0f, -0.02f},
                 150}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CellGridTest, StandingStillHearsEachCellOnce) {
  Build({});
  AddPlayer({-20.31f, 0.0f, -30.62f});
  for (int i = 0; i < 60; ++i) world.RunFrame(kStep);
  EXPECT_EQ(playerTracker->inside, Expected(player->transform().position()));
  EXPECT_EQ(playerTracker->entries, static_cast<int>(playerTracker->inside.size()));
  EXPECT_EQ(world.Get<platform::PhysicsWorld>().cellContactCount(),
            static_cast<int>(playerTracker->inside.size()));
}

TEST_F(CellGridTest, ACellThatStopsExistingIsLeft) {
  Build({});
  CellSet removed;
  grid->hasCell = [&](int c, int r) { return removed.count({c, r}) == 0; };
  AddPlayer({-5.0f, 0.0f, -5.0f});  // the centre of cell (5, 5): that cell alone
  world.RunFrame(kStep);
  ASSERT_EQ(playerTracker->inside, (CellSet{{5, 5}}));
  removed.insert({5, 5});  // painted over, say
  world.RunFrame(kStep);
  EXPECT_TRUE(playerTracker->inside.empty());
  EXPECT_TRUE(gridTracker->inside.empty());
  removed.clear();
  world.RunFrame(kStep);
  EXPECT_EQ(playerTracker->inside, (CellSet{{5, 5}}));
  EXPECT_EQ(playerTracker->entries, 2);
}

TEST_F(CellGridTest, LeavingTheGridBySwitchingItOffExitsEveryCell) {
  Build({});
  AddPlayer({-7.5f, 0.0f, -8.5f});  // a corner of four cells
  world.RunFrame(kStep);
  ASSERT_EQ(playerTracker->inside.size(), 4u);

  grid->SetEnabled(false);  // the grid's other components stay active and hear it too
  EXPECT_TRUE(playerTracker->inside.empty());
  EXPECT_TRUE(gridTracker->inside.empty());
  grid->SetEnabled(true);
  world.RunFrame(kStep);
  EXPECT_EQ(playerTracker->inside.size(), 4u);

  grid->gameObject().SetActive(false);  // now only the mover is left to hear
  world.RunFrame(kStep);
  EXPECT_TRUE(playerTracker->inside.empty());
  EXPECT_EQ(gridTracker->inside.size(), 4u);
  EXPECT_EQ(playerTracker->faults + gridTracker->faults, 0);

  gridTracker->inside.clear();  // it was switched off while inside: it heard no exits
  grid->gameObject().SetActive(true);
  world.RunFrame(kStep);
  EXPECT_EQ(gridTracker->inside.size(), 4u);
  world.Destroy(player->gameObject());
  world.RunFrame(kStep);
  EXPECT_TRUE(gridTracker->inside.empty());
  EXPECT_EQ(world.Get<platform::PhysicsWorld>().cellContactCount(), 0);
}

TEST_F(CellGridTest, OnlyMoversTouchCellsAndOnlyAtCellHeight) {
  Build({});
  GameObject& box = world.CreateObject("static box");  // a static trigger over the floor
  box.transform().SetPosition({-3.0f, 0.0f, -3.0f});
  auto& collider = box.AddComponent<BoxCollider>();
  collider.size = {4.0f, 2.0f, 4.0f};
  collider.isTrigger = true;

  GameObject& coin = world.CreateObject("coin");  // falls onto the centre of cell (5, 6)
  coin.transform().SetPosition({-5.0f, 3.0f, -6.0f});
  coin.AddComponent<SphereCollider>().radius = 0.25f;
  Rigidbody& body = coin.AddComponent<Rigidbody>();
  auto& coinTracker = coin.AddComponent<CellTracker>();
  for (int i = 0; i < 50; ++i) {  // lands after about 45 frames
    world.RunFrame(kStep);
    // Cells are 1 tall around y = 0: nothing until the coin's bottom is down to 0.5.
    const bool reaches = body.transform().position().y - 0.25f <= 0.5f;
    EXPECT_EQ(coinTracker.inside.empty(), !reaches) << i;
  }
  for (int i = 0; i < 120; ++i) world.RunFrame(kStep);
  EXPECT_EQ(coinTracker.inside, (CellSet{{5, 6}}));
  EXPECT_EQ(gridTracker->inside, (CellSet{{5, 6}}));  // and nothing from the static box
  EXPECT_EQ(gridTracker->others, (std::set<std::string>{"coin"}));
  EXPECT_EQ(coinTracker.faults + gridTracker->faults, 0);
}

TEST_F(CellGridTest, SphereQueryNamesThePresentCellsWithinItsRadius) {
  Build({{3.0f, 0.0f, 2.0f}, 0.0f});
  grid->gameObject().SetLayer(9);
  const glm::vec3 center(3.0f - 40.3f, 0.0f, 2.0f - 20.6f);
  const float radius = 2.3f;
  std::vector<Cell> expected;  // rows ascending, columns ascending within a row
  for (int r = 0; r < kHeight; ++r)
    for (int c = 0; c < kWidth; ++c) {
      const float dx = std::max(std::abs(40.3f - c) - 0.5f, 0.0f);
      const float dz = std::max(std::abs(20.6f - r) - 0.5f, 0.0f);
      if (dx * dx + dz * dz <= radius * radius && Present(c, r)) expected.push_back({c, r});
    }
  ASSERT_GT(expected.size(), 10u);

  std::vector<Cell> found;
  for (const platform::CellHit& hit : world.Get<platform::PhysicsWorld>().OverlapSphereCells(
           center, radius, platform::LayerBit(9))) {
    EXPECT_EQ(hit.grid, grid);
    found.push_back({hit.column, hit.row});
  }
  EXPECT_EQ(found, expected);
  EXPECT_TRUE(world.Get<platform::PhysicsWorld>()
                  .OverlapSphereCells(center, radius, platform::LayerBit(8))
                  .empty());

  auto listed =
      world.Get<platform::PhysicsWorld>().OverlapSphere(center, radius, platform::LayerBit(9));
  EXPECT_EQ(listed, (std::vector<Collider*>{grid}));
  // Over a missing cell alone the grid is not listed: (0, 0) is absent.
  ASSERT_FALSE(Present(0, 0));
  EXPECT_TRUE(world.Get<platform::PhysicsWorld>().OverlapSphere({3.0f, 0.0f, 2.0f}, 0.2f).empty());
  EXPECT_TRUE(
      world.Get<platform::PhysicsWorld>().OverlapSphereCells({3.0f, 0.0f, 2.0f}, 0.2f).empty());
}

}  // namespace
