// One simulated frame of a level the autopilot is painting, on pictures of 32², 128² and 256²
// cells, with the heap allocations of frames in which no printer prints counted through a
// replaced global operator new.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/level_scene.h"
#include "bench_level.h"
#include "block_picture.h"
#include "game/game_manager.h"
#include "level/art_database.h"
#include "level/pixel_art.h"
#include "platform/core/frame.h"
#include "platform/core/random.h"
#include "platform/core/scene.h"
#include "platform/core/world.h"
#include "platform/image/image.h"
#include "platform/storage/storage.h"
#include "player/autopilot.h"
#include "player/printer.h"
#include "scratch_data_folder.h"

// ---- every heap allocation of the process, counted -----------------------------------------

namespace {
std::atomic<long long> gAllocations{0};

void* Allocate(std::size_t size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  const std::size_t align = static_cast<std::size_t>(alignment);
  const std::size_t rounded = (size + align - 1) / align * align;
  if (void* p = std::aligned_alloc(align, rounded == 0 ? align : rounded)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) {
  return Allocate(size);
}
void* operator new[](std::size_t size) {
  return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  return AllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return AllocateAligned(size, alignment);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}

namespace {

// Seconds of play before the measured frames: the autopilot's first loads are being painted.
constexpr float kWarmUpSeconds = 20.0f;
// Measured frames: a minute of play, several trips between printers and the picture.
constexpr int kFrames = 3600;


// A headless game with the level of one picture started as the map starts it, the autopilot
// playing it.
struct PilotedGame {
  platform::World world;
  platform::FixedStepDriver driver{world};
  GameManager::Level level;
  std::vector<Printer*> printers;

  bool Start(const std::string& id, platform::Image image) {
    if (!StartBenchLevel(world, level, id, std::move(image))) return false;
    GameManager::instance->CanMove = true;
    world.CreateObject("Autopilot").AddComponent<Autopilot>();
    for (const auto& colour : level.CurrentPixelart->ColorClasses)
      if (colour->Printer) printers.push_back(colour->Printer.get());
    return true;
  }
  int Painted() const {
    int painted = 0;
    for (const auto& colour : level.CurrentPixelart->ColorClasses) painted += colour->paintedCount;
    return painted;
  }
  // A printing frame spends the printer's interval: its timer goes down.
  float TimerSum() const {
    float sum = 0.0f;
    for (const Printer* printer : printers) sum += printer->timer;
    return sum;
  }
};

void BM_AutopilotFrame(benchmark::State& state) {
  UseScratchDataFolder();
  const int side = static_cast<int>(state.range(0));
  auto game = std::make_unique<PilotedGame>();
  if (!game->Start("bench-autopilot-" + std::to_string(side), BlockPicture(side))) {
    state.SkipWithError("the level could not be started");
    return;
  }
  game->driver.RunFor(kWarmUpSeconds);
  if (game->Painted() == 0) {
    state.SkipWithError("the autopilot painted nothing while warming up");
    return;
  }

  long long quietAllocations = 0;  // frames without a print
  long long quietFrames = 0;
  long long walkAllocations = 0;  // frames with neither a print nor a painted cell
  long long walkFrames = 0;
  const int paintedBefore = game->Painted();
  for (auto _ : state) {
    const float timers = game->TimerSum();
    const int painted = game->Painted();
    const long long before = gAllocations.load(std::memory_order_relaxed);
    game->world.RunFrame(platform::Time::kFixedStep);
    const long long allocations = gAllocations.load(std::memory_order_relaxed) - before;
    if (game->TimerSum() < timers) continue;  // a print: a new sheet, its tweens and routine
    ++quietFrames;
    quietAllocations += allocations;
    if (game->Painted() != painted) continue;
    ++walkFrames;
    walkAllocations += allocations;
  }
  state.counters["allocs_per_frame"] =
      quietFrames ? static_cast<double>(quietAllocations) / static_cast<double>(quietFrames) : 0.0;
  state.counters["allocs_per_walk_frame"] =
      walkFrames ? static_cast<double>(walkAllocations) / static_cast<double>(walkFrames) : 0.0;
  state.counters["cells_painted"] = game->Painted() - paintedBefore;
  state.counters["cells"] = static_cast<double>(game->level.CurrentPixelart->tiles().size());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AutopilotFrame)
    ->Arg(32)
    ->Arg(128)
    ->Arg(256)
    ->Iterations(kFrames)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
