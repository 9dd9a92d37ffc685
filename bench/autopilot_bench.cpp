// Frames of a played level on pictures of 32² to 512² cells: the autopilot painting, the stick
// held while carrying the colour of the most clusters, and standing on a half-painted picture;
// each with the heap allocations of its frames (on the frame's own thread, counted through a
// replaced global operator new) and the median and 99th percentile of its frame times; what drawing
// the carrying frames adds; and the heap a level holds per cell, fully painted and with nothing
// painted.
#include <benchmark/benchmark.h>

#include <execinfo.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/level_scene.h"
#include "bench_atlases.h"
#include "bench_level.h"
#include "block_picture.h"
#include "game/game_manager.h"
#include "level/art_database.h"
#include "level/pixel_art.h"
#include "platform/core/frame.h"
#include "platform/core/random.h"
#include "platform/core/scene.h"
#include "platform/core/world.h"
#include "platform/draw/draw_list.h"
#include "platform/image/image.h"
#include "platform/input/joystick.h"
#include "platform/render/camera.h"
#include "platform/storage/storage.h"
#include "player/autopilot.h"
#include "player/backpack.h"
#include "player/player_controller.h"
#include "player/printer.h"
#include "scratch_data_folder.h"

// ---- every heap allocation of the process, counted -----------------------------------------

namespace {
std::atomic<long long> gAllocations{0};
thread_local bool tMeasured = false;
thread_local bool tTracing = false;
const bool gTrace = std::getenv("TESSERA_ALLOC_TRACE") != nullptr;
// With TESSERA_FRAME_TIMES set, BM_AutopilotFrame prints each measured frame on stderr, after
// "FRAME_TIME": the side, the frame's index, its kind and its microseconds. The frames are the
// same from run to run: a frame slow in every run has work of its own to look at.
const bool gFrameTimes = std::getenv("TESSERA_FRAME_TIMES") != nullptr;

// Only the allocations of the thread running a measured frame count: a worker's (the save
// writer's) are off the frame. With TESSERA_ALLOC_TRACE set, each one also prints its backtrace
// on stderr (offsets into the binary, for addr2line), after "ALLOC".
void Count() {
  if (!tMeasured) return;
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (gTrace && !tTracing) {
    tTracing = true;
    void* frames[24];
    const int n = backtrace(frames, 24);
    (void)!write(2, "ALLOC\n", 6);
    backtrace_symbols_fd(frames, n, 2);
    tTracing = false;
  }
}

// After the backtraces of a frame's allocations: what kind of frame it was.
void TraceFrameKind(const char* kind) {
  (void)!write(2, "FRAME ", 6);
  (void)!write(2, kind, std::strlen(kind));
  (void)!write(2, "\n", 1);
}

void* Allocate(std::size_t size) {
  Count();
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
  Count();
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
  Count();
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  Count();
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

// The wall time of each measured frame, for its median and 99th percentile.
class FrameTimes {
 public:
  explicit FrameTimes(size_t frames) { us_.reserve(frames); }
  void Add(std::chrono::steady_clock::duration frame) {
    if (us_.size() < us_.capacity())
      us_.push_back(std::chrono::duration<double, std::micro>(frame).count());
  }
  size_t size() const { return us_.size(); }
  double P99() { return Percentile(99); }
  double Median() { return Percentile(50); }

 private:
  double Percentile(size_t percent) {
    if (us_.empty()) return 0.0;
    const size_t at = std::min(us_.size() - 1, us_.size() * percent / 100);
    std::nth_element(us_.begin(), us_.begin() + static_cast<std::ptrdiff_t>(at), us_.end());
    return us_[at];
  }

  std::vector<double> us_;
};

// Runs `work` with this thread's allocations counted; returns them, and its time in `took`.
template <class Work>
long long Counted(Work&& work, std::chrono::steady_clock::duration& took) {
  const long long before = gAllocations.load(std::memory_order_relaxed);
  const auto start = std::chrono::steady_clock::now();
  tMeasured = true;
  work();
  tMeasured = false;
  took = std::chrono::steady_clock::now() - start;
  return gAllocations.load(std::memory_order_relaxed) - before;
}

// Runs one frame, timed and with its allocations counted; returns the allocations.
long long MeasuredFrame(platform::World& world, FrameTimes& times) {
  std::chrono::steady_clock::duration took{};
  const long long allocations = Counted([&] { world.RunFrame(platform::Time::kFixedStep); }, took);
  times.Add(took);
  return allocations;
}

// Runs the benchmark's frames in `world` and reports their allocations and 99th percentile.
void MeasureFrames(benchmark::State& state, platform::World& world) {
  long long allocations = 0;
  FrameTimes times(kFrames);
  for (auto _ : state) allocations += MeasuredFrame(world, times);
  state.counters["allocs_per_frame"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations());
  state.counters["frame_p99_us"] = times.P99();
  state.counters["frame_median_us"] = times.Median();
  state.SetItemsProcessed(state.iterations());
}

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
  long long walkAllocations = 0;  // frames with neither a print, a painted cell nor a menu
  long long walkFrames = 0;
  const int paintedBefore = game->Painted();
  FrameTimes times(kFrames);
  // The same by kind of frame: printing, painting a cell, any other.
  FrameTimes printTimes(kFrames), paintTimes(kFrames), walkTimes(kFrames);
  for (auto _ : state) {
    const float timers = game->TimerSum();
    const int painted = game->Painted();
    const bool couldMove = GameManager::instance->CanMove;
    std::chrono::steady_clock::duration took{};
    const long long allocations =
        Counted([&] { game->world.RunFrame(platform::Time::kFixedStep); }, took);
    times.Add(took);
    const bool printed = game->TimerSum() < timers;  // a new sheet, its tweens and routine
    const bool paintedCell = game->Painted() != painted;
    // A menu open (the shop, where the autopilot buys) holds the character: not walking.
    const bool inMenu = !couldMove || !GameManager::instance->CanMove;
    const char* kind = printed ? "print" : paintedCell ? "paint" : inMenu ? "menu" : "walk";
    if (gTrace) TraceFrameKind(kind);
    if (gFrameTimes)
      std::fprintf(stderr, "FRAME_TIME %d %zu %s %.2f\n", side, times.size() - 1, kind,
                   std::chrono::duration<double, std::micro>(took).count());
    (printed ? printTimes : paintedCell ? paintTimes : walkTimes).Add(took);
    if (printed) continue;
    ++quietFrames;
    quietAllocations += allocations;
    if (paintedCell || inMenu) continue;
    ++walkFrames;
    walkAllocations += allocations;
  }
  state.counters["allocs_per_frame"] =
      quietFrames ? static_cast<double>(quietAllocations) / static_cast<double>(quietFrames) : 0.0;
  state.counters["allocs_per_walk_frame"] =
      walkFrames ? static_cast<double>(walkAllocations) / static_cast<double>(walkFrames) : 0.0;
  state.counters["cells_painted"] = game->Painted() - paintedBefore;
  state.counters["cells"] = static_cast<double>(game->level.CurrentPixelart->tiles().size());
  state.counters["frame_p99_us"] = times.P99();
  state.counters["frame_median_us"] = times.Median();
  state.counters["print_frames"] = static_cast<double>(printTimes.size());
  state.counters["print_p99_us"] = printTimes.P99();
  state.counters["paint_frames"] = static_cast<double>(paintTimes.size());
  state.counters["paint_p99_us"] = paintTimes.P99();
  state.counters["other_p99_us"] = walkTimes.P99();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AutopilotFrame)
    ->Arg(32)
    ->Arg(128)
    ->Arg(256)
    ->Arg(512)
    ->Iterations(kFrames)
    ->Unit(benchmark::kMicrosecond);

// The colour of the picture with the most clusters.
PixelArt::ColorClass* MostClusters(PixelArt& art) {
  PixelArt::ColorClass* best = nullptr;
  for (const auto& colour : art.ColorClasses)
    if (!best || colour->ColorGroupsList.size() > best->ColorGroupsList.size()) best = colour.get();
  return best;
}

// The stick held (down the floor, away from the picture, into the field's edge) while the
// backpack carries a full load of the colour with the most clusters, printed at its printer:
// every one of its clusters has its arrow. Null (with the benchmark's error) when it cannot be.
PixelArt::ColorClass* StartCarrying(PilotedGame& game, benchmark::State& state,
                                    const std::string& name) {
  const int side = static_cast<int>(state.range(0));
  if (!StartBenchLevel(game.world, game.level, name + std::to_string(side), BlockPicture(side))) {
    state.SkipWithError("the level could not be started");
    return nullptr;
  }
  GameManager::instance->CanMove = true;
  PixelArt& art = *game.level.CurrentPixelart;
  PixelArt::ColorClass* colour = MostClusters(art);
  PlayerController* player = PlayerController::Current();
  if (!colour || !colour->Printer || !player || !player->Backpack) {
    state.SkipWithError("no printer or player");
    return nullptr;
  }
  // Every printer open, as late in a picture.
  for (const auto& c : art.ColorClasses)
    if (c->Printer) c->Printer->Lock = false;
  Backpack& pack = *player->Backpack;
  // Opening the colour (its tint, counter and arrows) the first time, and closing it.
  Backpack::BackpackColor* group = nullptr;
  std::chrono::steady_clock::duration opening{}, closing{};
  state.counters["open_allocs"] =
      static_cast<double>(Counted([&] { group = pack.AddBackpackColor(colour); }, opening));
  Counted([&] { pack.RemoveBackpackColor(group); }, closing);
  state.counters["open_us"] = std::chrono::duration<double, std::micro>(opening).count();
  state.counters["close_us"] = std::chrono::duration<double, std::micro>(closing).count();
  player->transform().SetPosition(colour->Printer->transform().position());
  for (int i = 0; i < 60 * 20 && static_cast<int>(pack.PaperTiles.size()) < pack.BackpackCapacity;
       ++i)
    game.world.RunFrame(platform::Time::kFixedStep);
  if (pack.PaperTiles.empty()) {
    state.SkipWithError("the printer printed nothing");
    return nullptr;
  }
  game.world.FindObjectOfType<platform::Joystick>()->Steer({0.0f, -1.0f});
  game.driver.RunFor(2.0f);  // out of the printer and against the field's edge
  state.counters["clusters"] = static_cast<double>(colour->ColorGroupsList.size());
  state.counters["carried"] = static_cast<double>(pack.PaperTiles.size());
  return colour;
}

void BM_CarryFrame(benchmark::State& state) {
  UseScratchDataFolder();
  auto game = std::make_unique<PilotedGame>();
  if (!StartCarrying(*game, state, "bench-carry-")) return;
  MeasureFrames(state, game->world);
  game->world.FindObjectOfType<platform::Joystick>()->Release();
}
BENCHMARK(BM_CarryFrame)
    ->Arg(32)
    ->Arg(128)
    ->Arg(256)
    ->Arg(512)
    ->Iterations(kFrames)
    ->Unit(benchmark::kMicrosecond);

// What drawing those frames adds on the CPU: gathering each into a draw list, the arrows placed
// and stamped among it (a frame that is not drawn does not place them).
void BM_CarryDrawList(benchmark::State& state) {
  UseScratchDataFolder();
  auto game = std::make_unique<PilotedGame>();
  if (!StartCarrying(*game, state, "bench-carry-draw-")) return;
  const platform::AtlasLayout& layout = BenchAtlases();
  platform::DrawList list;
  for (auto _ : state) {
    state.PauseTiming();
    game->world.RunFrame(platform::Time::kFixedStep);
    state.ResumeTiming();
    list.Build(game->world, platform::Camera::Main(game->world), layout);
    benchmark::DoNotOptimize(list.screen().data());
  }
  game->world.FindObjectOfType<platform::Joystick>()->Release();
  state.counters["screen_vertices"] = static_cast<double>(list.screen().size());
}
BENCHMARK(BM_CarryDrawList)
    ->Arg(32)
    ->Arg(128)
    ->Arg(256)
    ->Arg(512)
    ->Iterations(600)
    ->Unit(benchmark::kMicrosecond);

// Every other cell: half a picture painted, spread over all of it.
std::vector<int> HalfTheCells(int side) {
  std::vector<int> ids;
  ids.reserve(static_cast<size_t>(side) * static_cast<size_t>(side) / 2);
  for (int i = 0; i < side * side; i += 2) ids.push_back(i);
  return ids;
}

// Standing still on a picture half painted, with nothing carried, over a minute of frames: every
// periodic job (the level's saves among them) falls in it.
void BM_PaintedFrame(benchmark::State& state) {
  UseScratchDataFolder();
  const int side = static_cast<int>(state.range(0));
  auto game = std::make_unique<PilotedGame>();
  if (!StartBenchLevel(game->world, game->level, "bench-painted-" + std::to_string(side),
                       BlockPicture(side), HalfTheCells(side))) {
    state.SkipWithError("the level could not be started");
    return;
  }
  GameManager::instance->CanMove = true;
  game->driver.RunFor(2.0f);
  MeasureFrames(state, game->world);
  state.counters["painted"] = game->Painted();
}
BENCHMARK(BM_PaintedFrame)
    ->Arg(32)
    ->Arg(128)
    ->Arg(256)
    ->Arg(512)
    ->Iterations(kFrames)
    ->Unit(benchmark::kMicrosecond);

// The heap a level of one picture holds per cell, over what the game held before the level was
// built: the level started with `painted` stored as its progress. Negative when it could not be
// started.
double LevelBytesPerCell(int side, const std::string& id, const std::vector<int>& painted) {
  auto game = std::make_unique<PilotedGame>();
  BootBenchScenes(game->world);  // the scenes without the level: the baseline
  platform::Image picture = BlockPicture(side);
  malloc_trim(0);
  // Blocks from the heap's arenas and the large ones mapped on their own.
  auto held = [] {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
  };
  const size_t before = held();
  if (!BuildBenchLevel(game->world, game->level, id, std::move(picture), painted)) return -1.0;
  game->driver.Step(2);
  const size_t after = held();
  return static_cast<double>(after > before ? after - before : 0) /
         (static_cast<double>(side) * static_cast<double>(side));
}

// The heap a level holds per cell once every cell is painted (its progress restored whole), and
// with none painted (every cell in a cluster).
void BM_LevelMemory(benchmark::State& state) {
  UseScratchDataFolder();
  const int side = static_cast<int>(state.range(0));
  std::vector<int> every(static_cast<size_t>(side) * static_cast<size_t>(side));
  for (size_t i = 0; i < every.size(); ++i) every[i] = static_cast<int>(i);
  const std::string name = std::to_string(side);
  double painted = 0.0;
  double unpainted = 0.0;
  for (auto _ : state) {
    painted = LevelBytesPerCell(side, "bench-memory-" + name, every);
    unpainted = LevelBytesPerCell(side, "bench-memory-unpainted-" + name, {});
    if (painted < 0.0 || unpainted < 0.0) {
      state.SkipWithError("the level could not be started");
      return;
    }
  }
  state.counters["bytes_per_cell"] = painted;
  state.counters["bytes_per_cell_unpainted"] = unpainted;
}
BENCHMARK(BM_LevelMemory)
    ->Arg(32)
    ->Arg(128)
    ->Arg(256)
    ->Arg(512)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
