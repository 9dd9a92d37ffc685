// "Art_<id>", a picture's painted cells, as the level reads them while it is built: every id
// kept must be a paintable cell of the picture, listed once, and the next save must write
// exactly the kept ids.
#include <cstddef>
#include <cstdint>
#include <set>

#include "fuzz/fuzz_support.h"
#include "platform/core/log.h"
#include "platform/storage/json.h"
#include "platform/storage/storage.h"
#include "platform/storage/stored_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::PrepareProcess();
  platform::LogCapture quiet;
  platform::KeyValueStore& store = platform::Store();
  store.DeleteAll();
  store.SetString(PixelArt::SaveKey("fuzz"), fuzz::Text(data, size));

  fuzz::LevelScene scene;
  scene.Start();
  PixelArt& art = scene.BuildPicture();
  const std::vector<platform::Rgba8>& pixels = scene.picture.Image.Pixels();
  std::set<int> seen;
  for (int id : art.WrappedTiles) {
    TESSERA_FUZZ_CHECK(id >= 0 && static_cast<std::size_t>(id) < pixels.size(),
                       "a kept id lies outside the picture");
    TESSERA_FUZZ_CHECK(pixels[static_cast<std::size_t>(id)].a != 0, "a kept id is transparent");
    TESSERA_FUZZ_CHECK(seen.insert(id).second, "a kept id is listed twice");
    const Tile* tile = art.TileById(id);
    TESSERA_FUZZ_CHECK(tile && tile->Wrapped, "a kept id is not painted");
  }
  const std::vector<int> kept = art.WrappedTiles;
  art.Save();
  PixelArt::ArtSave saved;
  const platform::RecordRead read = platform::ReadRecord(store, PixelArt::SaveKey("fuzz"), saved);
  // Unreadable progress is left as it is until the player paints; anything else is rewritten.
  if (read == platform::RecordRead::kWhole && saved.ArtId == "fuzz")
    TESSERA_FUZZ_CHECK(saved.CompletedTiles == kept, "the save changed the kept ids");
  return 0;
}
