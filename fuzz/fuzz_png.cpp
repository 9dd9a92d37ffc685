// PNG decoding as pictures and cached previews are read: any bytes give an image or an error,
// and an image decoded once encodes and decodes back to itself.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "platform/image/image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const platform::ImageResult result = platform::DecodePng(data, size);
  if (!result.Ok()) {
    TESSERA_FUZZ_CHECK(!result.error.empty(), "a refused PNG without a reason");
    return 0;
  }
  const platform::Image& image = *result.image;
  TESSERA_FUZZ_CHECK(image.Width() > 0 && image.Height() > 0, "an empty image decoded");
  TESSERA_FUZZ_CHECK(image.Pixels().size() == static_cast<std::size_t>(image.Width()) *
                                                  static_cast<std::size_t>(image.Height()),
                     "pixels do not match the size");
  const platform::ImageResult again = platform::DecodePng(platform::EncodePng(image));
  TESSERA_FUZZ_CHECK(again.Ok() && *again.image == image, "an image does not survive encoding");
  return 0;
}
