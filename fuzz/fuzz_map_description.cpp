// The remote "RemoteCanvas" text, as the map reads it against the game's own pictures: a text
// that is taken is sound in every part, and the map always has a description to build from.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "fuzz/fuzz_support.h"
#include "level/art_database.h"
#include "map/map_description.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/storage/storage.h"

namespace {

// The game's pictures, loaded once.
const ArtDatabase& GamePictures() {
  static platform::World world;
  // The world above is declared first because it owns the database this pointer refers to. Both
  // last until the process ends, so later inputs skip the load.
  static ArtDatabase* database = [] {
    ArtDatabase* made = &world.CreateObject("Pictures").AddComponent<ArtDatabase>();
    made->LoadCatalogue(platform::AssetsFolder() + "/pictures/pictures.json");
    return made;
  }();
  return *database;
}

bool Finite(const glm::vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::PrepareProcess();
  platform::LogCapture quiet;
  const ArtDatabase& database = GamePictures();
  // front() needs at least one loaded picture. Its id is the one a description has to place on
  // canvas 0.
  const std::string start = database.PixelArtImages.front()->ArtId;
  std::string why;
  const auto read = ReadMapDescription(fuzz::Text(data, size), database, start, why);
  TESSERA_FUZZ_CHECK(read.has_value() == why.empty(), "a reason goes with every refusal only");
  // Asked with the same text and checked before the early return below, so even a refused text
  // must yield a description.
  const auto chosen = ChooseMapDescription(fuzz::Text(data, size), database, start);
  TESSERA_FUZZ_CHECK(chosen.has_value(), "no description to build the map from");
  if (!read) return 0;
  bool startOnCanvas0 = false;
  for (std::size_t c = 0; c < read->PixelCanvasList.size(); ++c) {
    const auto& canvas = read->PixelCanvasList[c];
    TESSERA_FUZZ_CHECK(Finite(canvas.CanvasPosition), "a canvas at no finite place");
    TESSERA_FUZZ_CHECK(!canvas.PixelArtBlocks.empty(), "a canvas without blocks");
    // Fresh for each canvas: a picture may stand on canvas 0 and again on canvas 1, but not twice
    // on either.
    std::set<std::string> ids;
    for (const auto& block : canvas.PixelArtBlocks) {
      const std::string& id = block.Level.PixelArtSerilizedId;
      TESSERA_FUZZ_CHECK(database.GetPixelArtObject(id), "a block of an unknown picture");
      TESSERA_FUZZ_CHECK(ids.insert(id).second, "a picture twice on a canvas");
      TESSERA_FUZZ_CHECK(Finite(block.localPosition), "a block at no finite place");
      startOnCanvas0 |= c == 0 && id == start;
    }
    // A second pass, because a link may name a later block: if the first block links to the
    // second, ids holds both only once the loop above is done.
    for (const auto& block : canvas.PixelArtBlocks)
      for (const std::string& linked : block.SerializedConnectedId)
        TESSERA_FUZZ_CHECK(ids.count(linked), "a link to no block of its canvas");
  }
  // Also fails for an empty canvas list, since nothing then sets the flag.
  TESSERA_FUZZ_CHECK(startOnCanvas0, "canvas 0 without the first picture");
  return 0;
}
