// Particle cost: a pool of 100 to 10k live particles stepped one frame (a burst refills it as
// it empties), and the same pool gathered into the draw list's one stream of quads. Neither
// allocates once warmed up: the pool is fixed and the draw list keeps its storage.
#include <benchmark/benchmark.h>

#include "platform/core/world.h"
#include "platform/draw/draw_list.h"
#include "platform/draw/glyph_atlas.h"
#include "platform/draw/sprite_atlas.h"
#include "platform/render/particles.h"

namespace {

constexpr float kParticleBenchStep = 1.0f / 60.0f;

platform::ParticleSystem& BenchSystem(platform::World& world, int capacity) {
  auto& system = world.CreateObject("Pop").AddComponent<platform::ParticleSystem>();
  system.SetCapacity(capacity);
  system.palette = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
  system.spinMin = -180.0f;
  system.spinMax = 180.0f;
  system.drag = 1.0f;
  system.lifetimeMin = 5.0f;
  system.lifetimeMax = 8.0f;
  system.Emit(capacity);
  return system;
}

void BM_ParticleStep(benchmark::State& state) {
  platform::World world;
  const int capacity = int(state.range(0));
  platform::ParticleSystem& system = BenchSystem(world, capacity);
  for (auto _ : state) {
    system.Simulate(kParticleBenchStep);
    if (system.liveCount() < capacity) system.Emit(capacity - system.liveCount());
  }
  state.SetItemsProcessed(state.iterations() * capacity);
}
BENCHMARK(BM_ParticleStep)->Arg(100)->Arg(1000)->Arg(10000);

void BM_ParticleGather(benchmark::State& state) {
  static platform::SpriteAtlas sprites;
  static platform::GlyphAtlas glyphs;
  static const platform::AtlasLayout atlas = platform::AtlasLayout::Stack(sprites, glyphs);
  platform::World world;
  const int capacity = int(state.range(0));
  BenchSystem(world, capacity);
  platform::DrawList list;
  for (auto _ : state) {
    list.Build(world, nullptr, atlas);
    benchmark::DoNotOptimize(list.particles().data());
  }
  state.SetItemsProcessed(state.iterations() * capacity);
}
BENCHMARK(BM_ParticleGather)->Arg(100)->Arg(1000)->Arg(10000);

}  // namespace
