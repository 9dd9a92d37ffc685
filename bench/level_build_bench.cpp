// Level construction against a bare pass over the same pixels: square pictures of 32² to 512²
// cells in 16 colours, built as the game builds them (a PixelArt object activated with its
// picture, printers from their template, stored progress read).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "game/game_manager.h"
#include "level/pixel_art.h"
#include "level/pixel_art_image.h"
#include "map/map_manager.h"
#include "platform/core/random.h"
#include "platform/core/templates.h"
#include "platform/core/world.h"
#include "platform/image/image.h"
#include "platform/render/render.h"
#include "platform/storage/storage.h"
#include "platform/ui/ui.h"
#include "player/printer.h"
#include "scratch_data_folder.h"

namespace {

// 16 colours in 4 x 4 blocks picked at random (seeded), so areas and groups of many sizes.
platform::Image SixteenColourPicture(int side) {
  // Seeding by side alone makes the picture repeatable: both benchmarks get identical pixels for
  // the same side.
  platform::random::Seed(static_cast<std::uint64_t>(side));
  platform::Image image(side, side);
  // Rounds up so a partial block at the edge still has an entry: side 32 gives 8 blocks per row,
  // side 33 gives 9.
  const int blocks = (side + 3) / 4;
  std::vector<int> pick(static_cast<size_t>(blocks * blocks));
  // The first 16 entries take colours 0 to 15 in order, which needs at least 16 blocks, so a side
  // of 13 or more.
  for (size_t i = 0; i < pick.size(); ++i)
    pick[i] = i < 16 ? static_cast<int>(i) : platform::random::Range(0, 16);  // all 16 appear
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const int k = pick[static_cast<size_t>((y / 4) * blocks + x / 4)];
      // Red encodes k % 4 and green k / 4, so no two values of k share a colour; k = 7 gives (240,
      // 60, 75). Alpha is 255 throughout, so BarePass skips none of these pixels.
      image.SetPixel(x, y,
                     platform::Rgba8{static_cast<std::uint8_t>(80 * (k % 4)),
                                     static_cast<std::uint8_t>(60 * (k / 4)),
                                     static_cast<std::uint8_t>(255 - 60 * (k % 4)), 255});
    }
  return image;
}

struct BareCell {
  int id;
  glm::vec3 localPosition;
  platform::Color color;
};

// One read of each pixel, one plain record per opaque one, into a new array (as the level
// makes its cells anew).
void BarePass(const platform::Image& image, std::vector<BareCell>& out) {
  // Replacing the vector, where clear() would keep its storage, makes each pass pay for an
  // allocation.
  out = std::vector<BareCell>();
  // Room for every pixel, transparent ones included, so push_back never reallocates during the
  // pass.
  out.reserve(image.Pixels().size());
  const int width = image.Width();
  const std::vector<platform::Rgba8>& pixels = image.Pixels();
  for (size_t i = 0; i < pixels.size(); ++i) {
    // Transparent pixels leave gaps in the ids, because an id is the pixel's index and not a count
    // of records.
    if (pixels[i].a == 0) continue;
    const int id = static_cast<int>(i);
    // With width 32, id 70 falls in row 2, column 6, and gets position (-6, 0, -2).
    const int row = id / width;
    out.push_back({id,
                   glm::vec3(-static_cast<float>(id - row * width), 0.0f, -static_cast<float>(row)),
                   platform::ToFloat(pixels[i])});
  }
}

// The parts of a level scene construction reads.
struct LevelScene {
  platform::World world;
  PixelArtImage picture;

  explicit LevelScene(const platform::Image& image) {
    world.templates().Register(
        "Printer",
        [](platform::World& w, platform::Transform* parent) -> platform::GameObject& {
          // Created inactive, so the references below are set before the printer can be activated.
          platform::GameObject& root = w.CreateObject("Printer", parent, false);
          Printer& printer = root.AddComponent<Printer>();
          printer.PrinterColor = &root.AddComponent<platform::MeshRenderer>();
          printer.Id = &w.CreateObject("Id", &root.transform()).AddComponent<platform::TextLabel>();
          printer.PercantageText =
              &w.CreateObject("Percent", &root.transform()).AddComponent<platform::TextLabel>();
          printer.Clockwise =
              &w.CreateObject("Fill", &root.transform()).AddComponent<platform::UIImage>();
          return root;
        },
        false);
    world.CreateObject("Map").AddComponent<MapManager>();
    // Held inactive until the three references are set; SetActive(true) must stay after them.
    platform::GameObject& managerObject = world.CreateObject("GameManager", nullptr, false);
    GameManager& gm = managerObject.AddComponent<GameManager>();
    gm.PrintersPos = &world.CreateObject("PrintersPos");
    gm.ArtCenter = &world.CreateObject("ArtCenter");
    gm.MapBoundCollider = &world.CreateObject("MapBound");
    managerObject.SetActive(true);
    picture.ArtId = "bench-" + std::to_string(image.Width());
    picture.ArtName = picture.ArtId;
    picture.Image = image;
    // A picture opened before: its (empty) progress is read, not written.
    platform::Store().SetString(PixelArt::SaveKey(picture.ArtId),
                                "{\"ArtId\":\"" + picture.ArtId + "\",\"CompletedTiles\":[]}");
  }

  // The level is built by the activation, so PixelImage has to be set first. The art points at
  // this scene's picture and lives in its world, so the returned reference is good only while the
  // scene exists.
  PixelArt& Build() {
    platform::GameObject& object = world.CreateObject("PixelArt", nullptr, false);
    PixelArt& art = object.AddComponent<PixelArt>();
    art.PixelImage = &picture;
    object.SetActive(true);
    return art;
  }
};

double SecondsOf(const std::chrono::steady_clock::duration& d) {
  return std::chrono::duration<double>(d).count();
}

// Averages 20 passes after one unmeasured pass; each timed pass also frees the array of the pass
// before.
double MeanBarePassSeconds(const platform::Image& image) {
  std::vector<BareCell> cells;
  BarePass(image, cells);  // warm
  const int runs = 20;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < runs; ++i) {
    BarePass(image, cells);
    benchmark::DoNotOptimize(cells.data());
  }
  return SecondsOf(std::chrono::steady_clock::now() - start) / runs;
}

void BM_LevelBuild(benchmark::State& state) {
  // Must come before the first LevelScene, whose constructor writes progress to the store.
  UseScratchDataFolder();
  const int side = static_cast<int>(state.range(0));
  const platform::Image image = SixteenColourPicture(side);
  double built = 0.0;
  for (auto _ : state) {
    // Scene setup stays off the clock; only Build() is timed.
    state.PauseTiming();
    {
      // The inner block ends the scene's life while timing is paused, so tearing down the world is
      // not counted.
      auto scene = std::make_unique<LevelScene>(image);
      state.ResumeTiming();
      // A second clock over the same span, since the ratio to the bare pass needs the build time
      // in seconds.
      const auto start = std::chrono::steady_clock::now();
      PixelArt& art = scene->Build();
      built += SecondsOf(std::chrono::steady_clock::now() - start);
      benchmark::DoNotOptimize(art.tiles().data());
      state.PauseTiming();
      if (art.ColorClasses.size() != 16) state.SkipWithError("expected 16 colours");
    }
    state.ResumeTiming();
  }
  const double perBuild = built / static_cast<double>(state.iterations());
  state.counters["cells"] = static_cast<double>(side) * side;
  // How many bare passes one build costs: a 30 ms build against a 0.5 ms pass reads 60.
  state.counters["x_bare_pass"] = perBuild / MeanBarePassSeconds(image);
  state.SetItemsProcessed(state.iterations() * side * side);
}
// Runs sides 32, 64, 128, 256 and 512, so the cell count grows fourfold per step, from 1,024 to
// 262,144.
BENCHMARK(BM_LevelBuild)->RangeMultiplier(2)->Range(32, 512)->Unit(benchmark::kMillisecond);

void BM_PixelPassBaseline(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  const platform::Image image = SixteenColourPicture(side);
  std::vector<BareCell> cells;
  for (auto _ : state) {
    BarePass(image, cells);
    benchmark::DoNotOptimize(cells.data());
    // Makes the compiler treat the records as read, so their writes can't be dropped.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * side * side);
}
BENCHMARK(BM_PixelPassBaseline)->RangeMultiplier(2)->Range(32, 512)->Unit(benchmark::kMillisecond);

}  // namespace
