// Importing a player's file as a picture: any bytes give a picture or a reason, and a picture is
// one a level can be built from, with no more colours than asked and none the level would merge.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "level/picture_import.h"
#include "platform/image/picture_source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const picture_import::Options options{32, 6};
  const picture_import::Result result = picture_import::FromBytes(data, size, options);
  if (!result.Ok()) {
    TESSERA_FUZZ_CHECK(!result.error.empty(), "a refused file without a reason");
    return 0;
  }
  const picture_import::Picture& picture = *result.picture;
  TESSERA_FUZZ_CHECK(platform::PictureImageProblem(picture.image).empty(),
                     "an imported picture a level cannot be built from");
  TESSERA_FUZZ_CHECK(picture.image.Width() == 32 || picture.image.Height() == 32,
                     "the long side is not the size asked for");
  TESSERA_FUZZ_CHECK(!picture.palette.empty() && picture.palette.size() <= 6,
                     "more colours than asked for");
  TESSERA_FUZZ_CHECK(platform::DistinctColours(picture.image).size() == picture.palette.size(),
                     "the level sees other colours than the palette");
  return 0;
}
