// The map's build: the map scene loaded with a description of N blocks (the built-in pictures,
// spread over canvases of up to 24), until every block shows its preview. BM_MapBuild starts from
// a data folder without grey files (each one computed and written); BM_MapBuildCached finds them
// all written, as a returning player does.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/level_scene.h"
#include "game/game_manager.h"
#include "level/art_database.h"
#include "level/pixel_art_image.h"
#include "map/map_manager.h"
#include "map/pixel_art_block.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/storage/json.h"
#include "platform/storage/storage.h"
#include "publisher/remote_config.h"
#include "scratch_data_folder.h"
#include "services/remote_settings.h"

namespace {

constexpr int kBlocksPerCanvas = 24;

// The catalogue's ids, in order (read once from a world of their own).
const std::vector<std::string>& CatalogueIds() {
  static const std::vector<std::string> ids = [] {
    std::vector<std::string> out;
    platform::World world;
    app::RegisterScenes(world, {}, app::MapContent::LevelOnly);
    world.scenes().Load(app::kMapScene);
    for (const auto& picture : ArtDatabase::instance->PixelArtImages) out.push_back(picture->ArtId);
    return out;
  }();
  return ids;
}

// `blocks` blocks in rows of six, 70 units apart, each linked to the next; canvases of up to 24
// blocks, each opening with the first picture so every canvas holds distinct pictures.
std::string Description(int blocks) {
  const std::vector<std::string>& ids = CatalogueIds();
  MapManager::CanvasCluster cluster;
  const int perCanvas = std::min<int>(kBlocksPerCanvas, static_cast<int>(ids.size()));
  for (int first = 0; first < blocks; first += perCanvas) {
    PixelCanvas::PixelCanvasClass canvas;
    canvas.CanvasId = "canvas-" + std::to_string(first / perCanvas);
    canvas.CanvasPosition = glm::vec3(0.0f, 0.0f, -600.0f * static_cast<float>(first / perCanvas));
    const int count = std::min(perCanvas, blocks - first);
    for (int i = 0; i < count; ++i) {
      PixelCanvas::PixelArtBlockClass block;
      block.Level.PixelArtSerilizedId = ids[static_cast<size_t>(i)];
      block.localPosition = glm::vec3(70.0f * static_cast<float>(i % 6), 0.0f,
                                      -70.0f * static_cast<float>(i / 6));
      if (i + 1 < count) block.SerializedConnectedId.push_back(ids[static_cast<size_t>(i + 1)]);
      canvas.PixelArtBlocks.push_back(std::move(block));
    }
    cluster.PixelCanvasList.push_back(std::move(canvas));
  }
  return platform::ToJson(cluster);
}

bool AllPreviewsShown() {
  const MapManager* map = MapManager::instance.get();
  if (!map) return false;
  for (const PixelArtBlock* block : map->AllBlocks())
    if (!block->previewRenderer || !block->previewRenderer->texture) return false;
  return true;
}

// A returning player who finished the first picture: the map is shown, no level starts.
void PrepareStore(int blocks, bool keepCache) {
  UseScratchDataFolder();
  platform::files::WaitForBackgroundWrites();
  platform::Store().DeleteAll();
  if (!keepCache) {
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(platform::DataFolder()) / "Grayscale",
                                ignored);
  }
  GameManager::Save save;
  save.Levels = {CatalogueIds().front()};
  platform::Store().SetString(GameManager::kSaveKey, platform::ToJson(save));
  RemoteConfig::GetInstance().ClearForTesting();
  RemoteConfig::GetInstance().SetForTesting(remote::kRemoteCanvas.key, Description(blocks));
}

// Loads the map scene and runs frames until every preview shows and its file is written (a
// preview waiting for its file shows once the background write is done: frames go on meanwhile,
// as they do for a player).
void BuildMap(benchmark::State& state) {
  platform::World world;
  app::RegisterScenes(world);
  world.scenes().Load(app::kMapScene);
  const auto start = std::chrono::steady_clock::now();
  while (!AllPreviewsShown() && std::chrono::steady_clock::now() - start < std::chrono::seconds(20))
    world.RunFrame(platform::Time::kFixedStep);
  platform::files::WaitForBackgroundWrites();
  if (!AllPreviewsShown()) state.SkipWithError("the previews did not all show");
}

void BM_MapBuild(benchmark::State& state) {
  const int blocks = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    PrepareStore(blocks, /*keepCache=*/false);
    state.ResumeTiming();
    BuildMap(state);
  }
}
BENCHMARK(BM_MapBuild)->Arg(8)->Arg(24)->Arg(96)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MapBuildCached(benchmark::State& state) {
  const int blocks = static_cast<int>(state.range(0));
  PrepareStore(blocks, /*keepCache=*/false);
  BuildMap(state);  // writes every grey file once
  for (auto _ : state) {
    state.PauseTiming();
    PrepareStore(blocks, /*keepCache=*/true);
    state.ResumeTiming();
    BuildMap(state);
  }
}
BENCHMARK(BM_MapBuildCached)
    ->Arg(8)
    ->Arg(24)
    ->Arg(96)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
