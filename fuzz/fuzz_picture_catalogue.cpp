// pictures.json, the picture catalogue, as the picture database reads it beside its PNG files
// (one usable, one garbled, one empty): every picture kept must have a plain id and a usable
// image, and image names never reach outside the catalogue's folder.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "level/art_database.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/image/image.h"
#include "platform/image/picture_source.h"
#include "platform/storage/storage.h"

namespace {

// The catalogue's folder in the data folder, with its images, made once.
std::string CatalogueFolder() {
  static const std::string folder = [] {
    const std::string made = platform::DataFolder() + "/pictures";
    platform::files::CreateFolder(made);
    platform::Image image(3, 2, platform::Rgba8{200, 40, 40, 255});
    image.SetPixel(0, 0, platform::Rgba8{0, 0, 0, 0});
    platform::SavePngFile(made + "/heart.png", image);
    std::vector<std::uint8_t> garbled = platform::EncodePng(image);
    garbled.resize(garbled.size() / 2);
    platform::files::WriteAllBytes(made + "/cut.png", garbled);
    platform::files::WriteAllText(made + "/empty.png", "");
    return made;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::PrepareProcess();
  platform::LogCapture quiet;
  const std::string path = CatalogueFolder() + "/pictures.json";
  TESSERA_FUZZ_CHECK(platform::files::WriteAllText(path, fuzz::Text(data, size)),
                     "cannot write pictures.json");
  platform::World world;
  ArtDatabase& database = world.CreateObject("Pictures").AddComponent<ArtDatabase>();
  const int added = database.LoadCatalogue(path);
  TESSERA_FUZZ_CHECK(added == static_cast<int>(database.PixelArtImages.size()),
                     "the count of added pictures is wrong");
  std::set<std::string> ids;
  for (const auto& picture : database.PixelArtImages) {
    TESSERA_FUZZ_CHECK(picture && !picture->ArtId.empty(), "a picture without an id");
    TESSERA_FUZZ_CHECK(platform::PictureIdProblem(picture->ArtId).empty(),
                       "a picture id that could lead a path elsewhere");
    TESSERA_FUZZ_CHECK(ids.insert(picture->ArtId).second, "a picture id listed twice");
    const platform::Image& image = picture->Image;
    TESSERA_FUZZ_CHECK(image.Width() > 0 && image.Width() <= ArtDatabase::kMaxSide &&
                           image.Height() > 0 && image.Height() <= ArtDatabase::kMaxSide,
                       "a picture of an unusable size");
    TESSERA_FUZZ_CHECK(database.GetPixelArtObject(picture->ArtId) == picture.get(),
                       "a picture cannot be found by its id");
  }
  return 0;
}
