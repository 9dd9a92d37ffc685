// The start-up's atlases: made fresh (the first start, or after the font or the code changed)
// and read back from the data folder (every later start).
#include <benchmark/benchmark.h>

#include <string>

#include "bench/scratch_data_folder.h"
#include "platform/draw/atlas_cache.h"
#include "platform/draw/glyph_atlas.h"
#include "platform/draw/sprite_atlas.h"
#include "platform/storage/storage.h"

namespace {

// The atlases' folder in the scratch data folder, filled once so reads find their files.
const platform::AtlasCache& KeptAtlases() {
  UseScratchDataFolder();
  static const platform::AtlasCache cache(platform::DataFolder() + "/Atlases");
  static const bool filled = [] {
    std::string error;
    platform::GlyphAtlas().Load(platform::GlyphAtlas::DefaultFontPath(), error, cache);
    platform::SpriteAtlas sprites(cache);
    platform::files::WaitForBackgroundWrites();
    return true;
  }();
  (void)filled;
  return cache;
}

void BM_GlyphAtlas(benchmark::State& state, bool kept) {
  const std::string font = platform::GlyphAtlas::DefaultFontPath();
  if (font.empty()) {
    state.SkipWithError("no font package installed");
    return;
  }
  const platform::AtlasCache none;
  const platform::AtlasCache& cache = kept ? KeptAtlases() : none;
  for (auto _ : state) {
    platform::GlyphAtlas atlas;
    std::string error;
    benchmark::DoNotOptimize(atlas.Load(font, error, cache));
  }
}
BENCHMARK_CAPTURE(BM_GlyphAtlas, fresh, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GlyphAtlas, kept, true)->Unit(benchmark::kMillisecond);

void BM_SpriteAtlas(benchmark::State& state, bool kept) {
  const platform::AtlasCache none;
  const platform::AtlasCache& cache = kept ? KeptAtlases() : none;
  for (auto _ : state) {
    platform::SpriteAtlas atlas(cache);
    benchmark::DoNotOptimize(atlas.image().Bytes());
  }
}
BENCHMARK_CAPTURE(BM_SpriteAtlas, fresh, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SpriteAtlas, kept, true)->Unit(benchmark::kMillisecond);

}  // namespace
