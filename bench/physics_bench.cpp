// Physics step cost: a character running over trigger grids of 10k to 1M cells (flat in the
// cell count), static trigger boxes in the broadphase, falling coins, and the bomb's cell query.
#include <benchmark/benchmark.h>

#include <cmath>

#include "platform/core/world.h"
#include "platform/physics/physics.h"

namespace {

constexpr float kStep = 1.0f / 60.0f;

// Runs its character diagonally at 8 units per second across a square of `side` units, and
// starts over from the near corner when it has crossed.
class Crosser : public platform::Component {
 public:
  float side = 0.0f;
  void Update() override {
    auto* cc = gameObject().GetComponent<platform::CharacterController>();
    cc->SimpleMove(glm::vec3(-8.0f, 0.0f, -8.0f) * 0.70710678f);
    const glm::vec3 p = transform().position();
    if (p.x < -side || p.z < -side) transform().SetPosition({0.3f, 0.0f, 0.3f});
  }
};

platform::GameObject& AddRunner(platform::World& world, float side) {
  platform::GameObject& go = world.CreateObject("player");
  go.SetTag("Player");
  auto& cc = go.AddComponent<platform::CharacterController>();
  cc.center = {0.0f, 1.0f, 0.0f};
  cc.radius = 0.4f;
  go.AddComponent<Crosser>().side = side;
  return go;
}

platform::CellGridTrigger& AddGrid(platform::World& world, int side) {
  auto& grid = world.CreateObject("floor").AddComponent<platform::CellGridTrigger>();
  grid.width = side;
  grid.height = side;
  grid.hasCell = [](int column, int row) { return (column + row) % 9 != 0; };
  return grid;
}

// One frame of a world holding a grid of state.range(0) cells and one running character.
void BM_CellGridCrossing(benchmark::State& state) {
  platform::World world;
  const int side = static_cast<int>(std::lround(std::sqrt(static_cast<double>(state.range(0)))));
  AddGrid(world, side);
  AddRunner(world, static_cast<float>(side));
  world.RunFrame(kStep);
  for (auto _ : state) world.RunFrame(kStep);
  state.counters["cells"] = static_cast<double>(side) * side;
  state.counters["contacts"] = world.Get<platform::PhysicsWorld>().cellContactCount();
}
BENCHMARK(BM_CellGridCrossing)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMicrosecond);

// The same run among state.range(0) static trigger boxes spread over the floor: each step
// re-reads every static's bounds, so this one grows with the count (cells belong in a grid).
void BM_StaticTriggerBoxes(benchmark::State& state) {
  platform::World world;
  const int count = static_cast<int>(state.range(0));
  const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
  for (int i = 0; i < count; ++i) {
    platform::GameObject& go = world.CreateObject("box");
    go.transform().SetPosition(
        {-static_cast<float>(i % side), 0.5f, -static_cast<float>(i / side)});
    auto& box = go.AddComponent<platform::BoxCollider>();
    box.size = {0.8f, 1.0f, 0.8f};
    box.isTrigger = true;
  }
  AddRunner(world, static_cast<float>(side));
  world.RunFrame(kStep);
  for (auto _ : state) world.RunFrame(kStep);
  state.counters["contacts"] = world.Get<platform::PhysicsWorld>().contactCount();
}
BENCHMARK(BM_StaticTriggerBoxes)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMicrosecond);

// state.range(0) coins dropped over a 100k-cell grid, falling, bouncing and going to sleep:
// the cost of the busiest frames after a paint bomb.
void BM_FallingCoins(benchmark::State& state) {
  platform::World world;
  AddGrid(world, 316);
  std::vector<platform::Rigidbody*> coins;
  for (int i = 0; i < state.range(0); ++i) {
    platform::GameObject& coin = world.CreateObject("coin");
    coin.AddComponent<platform::SphereCollider>().radius = 0.25f;
    coins.push_back(&coin.AddComponent<platform::Rigidbody>());
  }
  int frame = 0;
  for (auto _ : state) {
    if (frame++ % 90 == 0) {  // drop them all again every 1.5 s
      state.PauseTiming();
      for (size_t i = 0; i < coins.size(); ++i)
        coins[i]->transform().SetPosition({-static_cast<float>(i % 20),
                                           1.0f + 0.2f * static_cast<float>(i % 3),
                                           -static_cast<float>(i / 20 % 20)});
      state.ResumeTiming();
    }
    world.RunFrame(kStep);
  }
}
BENCHMARK(BM_FallingCoins)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The paint bomb's query: present cells within radius 10 of a point on a 1M-cell grid.
void BM_OverlapSphereCells(benchmark::State& state) {
  platform::World world;
  AddGrid(world, 1000);
  world.RunFrame(kStep);
  size_t found = 0;
  for (auto _ : state) {
    found = world.Get<platform::PhysicsWorld>()
                .OverlapSphereCells({-500.3f, 0.0f, -500.6f}, 10.0f)
                .size();
    benchmark::DoNotOptimize(found);
  }
  state.counters["cells"] = static_cast<double>(found);
}
BENCHMARK(BM_OverlapSphereCells)->Unit(benchmark::kMicrosecond);

}  // namespace
