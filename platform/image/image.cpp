// RGBA8 images and their PNG form, through the stb headers (the only place that compiles them).
#include "platform/image/image.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "platform/storage/storage.h"

// The stb implementations stay private to this file (static), PNG and JPEG only (JPEG reaches
// the decoder only through DecodePicture).
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_MAX_DIMENSIONS 8192
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wtype-limits"
#endif
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

static_assert(sizeof(platform::Rgba8) == 4, "Bytes() relies on tightly packed pixels");
static_assert(platform::kMaxImageSide == STBI_MAX_DIMENSIONS);

namespace platform {

namespace {

std::string FailureReason() {
  const char* reason = stbi_failure_reason();
  return reason != nullptr ? reason : "unknown failure";
}

std::uint32_t ReadBigEndian32(const std::uint8_t* at) {
  return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) | (std::uint32_t{at[2]} << 8) |
         std::uint32_t{at[3]};
}

// Walks the file's chunk structure before stb_image sees it: the signature, IHDR first with its
// 13 bytes, every chunk whole within the file, some image data before IEND. Empty IDAT chunks
// are legal but make stb_image copy from a null pointer, so they are left out; a copy without
// them (or cut after the last whole chunk) goes into `cleaned`, which stays empty when the
// bytes can be used as they are. Returns
// why the file is refused, or "" when it may be decoded.
std::string CheckPngChunks(const std::uint8_t* data, std::size_t size,
                           std::vector<std::uint8_t>& cleaned) {
  static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (size < sizeof kSignature || std::memcmp(data, kSignature, sizeof kSignature) != 0)
    return "not a PNG: no PNG signature";
  std::size_t at = sizeof kSignature;
  std::size_t imageBytes = 0;
  bool first = true;
  bool dropped = false;
  while (true) {
    // A file cut short after its image data ends with its last whole chunk and an IEND, and
    // the decoder judges whether the data is complete; a chunk cut in two never reaches it
    // (its length would make the decoder reserve memory the file does not hold).
    const bool truncated = size - at < 12 || size - at - 12 < ReadBigEndian32(data + at);
    if (truncated && imageBytes > 0) {
      static constexpr std::uint8_t kEnd[12] = {0,   0,   0,    0,    'I',  'E',
                                                'N', 'D', 0xae, 0x42, 0x60, 0x82};
      if (!dropped) cleaned.assign(data, data + at);
      cleaned.insert(cleaned.end(), kEnd, kEnd + sizeof kEnd);
      return "";
    }
    if (truncated) return "corrupt PNG: truncated chunk";
    const std::uint32_t length = ReadBigEndian32(data + at);
    const std::uint8_t* type = data + at + 4;
    if (length > 0x7fffffffu) return "corrupt PNG: chunk length out of range";
    const bool isHeader = std::memcmp(type, "IHDR", 4) == 0;
    if (first && (!isHeader || length != 13)) return "corrupt PNG: IHDR is not the first chunk";
    if (!first && isHeader) return "corrupt PNG: a second IHDR";
    first = false;
    const std::size_t chunkBytes = 12 + static_cast<std::size_t>(length);
    const bool isData = std::memcmp(type, "IDAT", 4) == 0;
    if (isData) imageBytes += length;
    if (isData && length == 0) {
      if (!dropped) cleaned.assign(data, data + at);  // everything before this chunk
      dropped = true;
    } else if (dropped) {
      cleaned.insert(cleaned.end(), data + at, data + at + chunkBytes);
    }
    at += chunkBytes;
    if (std::memcmp(type, "IEND", 4) == 0) break;
  }
  if (imageBytes == 0) return "corrupt PNG: no image data";
  if (!dropped) cleaned.clear();
  return "";
}

}  // namespace

glm::vec4 ToFloat(Rgba8 pixel) {
  return glm::vec4(pixel.r, pixel.g, pixel.b, pixel.a) / 255.0f;
}

Rgba8 FromFloat(const glm::vec4& colour) {
  auto channel = [](float value) {
    if (!(value > 0.0f)) return std::uint8_t{0};  // also NaN
    if (value >= 1.0f) return std::uint8_t{255};
    return static_cast<std::uint8_t>(std::lround(value * 255.0f));
  };
  return Rgba8{channel(colour.r), channel(colour.g), channel(colour.b), channel(colour.a)};
}

Image::Image(int width, int height) : Image(width, height, Rgba8{}) {}

Image::Image(int width, int height, Rgba8 fill)
    : width_(std::max(width, 0)), height_(std::max(height, 0)) {
  if (width_ == 0 || height_ == 0) width_ = height_ = 0;
  pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), fill);
}

Rgba8 Image::GetPixel(int x, int y) const {
  if (!Contains(x, y)) return Rgba8{};
  return pixels_[static_cast<std::size_t>(y) * width_ + x];
}

void Image::SetPixel(int x, int y, Rgba8 pixel) {
  if (!Contains(x, y)) return;
  pixels_[static_cast<std::size_t>(y) * width_ + x] = pixel;
}

glm::vec4 Image::GetPixelFloat(int x, int y) const {
  return ToFloat(GetPixel(x, y));
}

void Image::SetPixelFloat(int x, int y, const glm::vec4& colour) {
  SetPixel(x, y, FromFloat(colour));
}

std::vector<glm::vec4> Image::PixelsFloat() const {
  std::vector<glm::vec4> out;
  out.reserve(pixels_.size());
  for (const Rgba8& pixel : pixels_) out.push_back(ToFloat(pixel));
  return out;
}

const std::uint8_t* Image::Bytes() const {
  return reinterpret_cast<const std::uint8_t*>(pixels_.data());
}

ImageResult DecodePng(const std::vector<std::uint8_t>& bytes) {
  return DecodePng(bytes.data(), bytes.size());
}

namespace {

bool IsJpeg(const std::uint8_t* data, std::size_t size) {
  return size >= 3 && data[0] == 0xff && data[1] == 0xd8 && data[2] == 0xff;
}

// Walks a JPEG's segments as stb_image 2.27 will and refuses any Huffman table (DHT) with more
// than 256 codes, or more than its segment holds, and any scan that decodes with a table never
// defined: that decoder writes past its tables on the first and reads uninitialised ones on the
// second.
// Like the decoder: bytes that are no marker are skipped before the frame header (SOF) and end
// the walk after it; fill bytes before a marker are skipped; a scan's data runs to the next
// marker that is neither a restart nor a stuffed zero (after any number of 0xff). Returns why the
// file is refused, or "".
std::string CheckJpegTables(const std::uint8_t* data, std::size_t size) {
  auto isRestart = [](std::uint8_t m) { return m >= 0xd0 && m <= 0xd7; };
  std::size_t at = 2;  // after SOI
  bool framed = false;
  bool progressive = false;
  bool defined[2][4] = {};  // [DC, AC][table]: the decoder's tables start as uninitialised memory
  while (at < size) {
    if (data[at] != 0xff) {
      if (framed) return "";  // the decoder stops here
      ++at;
      continue;
    }
    while (at < size && data[at] == 0xff) ++at;
    if (at >= size) return "";
    const std::uint8_t marker = data[at++];
    if (marker == 0xd9) return "";  // EOI
    if (marker == 0x00 || marker == 0x01 || isRestart(marker) || marker == 0xd8) continue;
    if (size - at < 2) return "";
    const std::size_t length = (std::size_t{data[at]} << 8) | data[at + 1];
    if (length < 2) return "";  // the decoder refuses it
    // The decoder reads on past the end of the file (as zeros) where a segment claims more.
    if (length > size - at) return "corrupt JPEG: a segment is cut short";
    if (marker == 0xc4) {
      std::size_t table = at + 2;
      const std::size_t end = at + length;
      while (table < end) {
        if (end - table < 17) return "corrupt JPEG: a Huffman table is cut short";
        std::size_t codes = 0;
        for (int i = 1; i <= 16; ++i) codes += data[table + i];
        if (codes > 256) return "corrupt JPEG: a Huffman table with more than 256 codes";
        if (codes > end - table - 17) return "corrupt JPEG: a Huffman table is cut short";
        const int kind = data[table] >> 4, slot = data[table] & 15;
        if (kind <= 1 && slot <= 3) defined[kind][slot] = true;
        table += 17 + codes;
      }
    }
    if (marker == 0xda && length >= 3) {
      // Every table the scan decodes with must have been defined (the decoder does not check).
      const std::size_t components = data[at + 2];
      if (components >= 1 && components <= 4 && length == 6 + 2 * components) {
        const std::uint8_t start = data[at + 3 + 2 * components];
        const std::uint8_t high = data[at + 5 + 2 * components] >> 4;
        for (std::size_t c = 0; c < components; ++c) {
          const int dc = data[at + 4 + 2 * c] >> 4, ac = data[at + 4 + 2 * c] & 15;
          if (dc > 3 || ac > 3) break;  // the decoder refuses it
          const bool needsDc = progressive ? start == 0 && high == 0 : true;
          const bool needsAc = progressive ? start != 0 : true;
          if ((needsDc && !defined[0][dc]) || (needsAc && !defined[1][ac]))
            return "corrupt JPEG: a scan uses a Huffman table that was never defined";
        }
      }
    }
    framed = framed || marker == 0xc0 || marker == 0xc1 || marker == 0xc2;
    progressive = progressive || marker == 0xc2;
    at += length;
    if (marker == 0xda) {
      // The scan's data, up to the next marker: 0xff, any more 0xff, then neither a stuffed
      // zero nor a restart.
      while (at < size) {
        if (data[at] != 0xff) {
          ++at;
          continue;
        }
        std::size_t next = at + 1;
        while (next < size && data[next] == 0xff) ++next;
        if (next >= size) return "";
        if (data[next] != 0 && !isRestart(data[next])) {
          at = next - 1;  // the marker's last 0xff
          break;
        }
        at = next + 1;
      }
    }
  }
  return "";
}

// Decodes what the checks before it let through: the header alone first, so a size claim beyond
// the sides or maxPixels is refused before anything is allocated for the pixels.
ImageResult DecodeChecked(const std::uint8_t* data, std::size_t size, const char* kind,
                          long long maxPixels) {
  ImageResult result;
  const int length = static_cast<int>(size);
  int width = 0, height = 0, channels = 0;
  // The format's own header reader: stbi_info would try every format and report the last
  // one's failure.
  stbi__context context;
  stbi__start_mem(&context, data, length);
  const bool jpeg = std::strcmp(kind, "JPEG") == 0;
  if (!(jpeg ? stbi__jpeg_info(&context, &width, &height, &channels)
             : stbi__png_info(&context, &width, &height, &channels))) {
    // A JPEG has shown its signature already: a header that cannot be read is a broken file.
    result.error = std::string(jpeg ? "corrupt " : "not a ") + kind + ": " + FailureReason();
    return result;
  }
  if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide ||
      static_cast<long long>(width) * height > maxPixels) {
    result.error =
        std::string(kind) + " too large: " + std::to_string(width) + "x" + std::to_string(height);
    return result;
  }
  stbi_uc* decoded = stbi_load_from_memory(data, length, &width, &height, &channels, 4);
  if (decoded == nullptr) {
    result.error = std::string("corrupt ") + kind + ": " + FailureReason();
    return result;
  }
  Image image(width, height);
  // The file's first row is the top one; pixel order starts at the bottom.
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
  auto* out = reinterpret_cast<std::uint8_t*>(image.Pixels().data());
  for (int fileRow = 0; fileRow < height; ++fileRow) {
    std::memcpy(out + static_cast<std::size_t>(height - 1 - fileRow) * rowBytes,
                decoded + static_cast<std::size_t>(fileRow) * rowBytes, rowBytes);
  }
  stbi_image_free(decoded);
  result.image = std::move(image);
  return result;
}

ImageResult Decode(const std::uint8_t* data, std::size_t size, bool jpegToo, long long maxPixels) {
  ImageResult result;
  const char* kind = jpegToo ? "PNG or JPEG" : "PNG";
  if (data == nullptr || size == 0) {
    result.error = std::string("not a ") + kind + ": no bytes";
    return result;
  }
  if (size > static_cast<std::size_t>(INT_MAX)) {
    result.error = std::string("not a ") + kind + ": too many bytes";
    return result;
  }
  if (jpegToo && IsJpeg(data, size)) {
    if (std::string refused = CheckJpegTables(data, size); !refused.empty()) {
      result.error = std::move(refused);
      return result;
    }
    return DecodeChecked(data, size, "JPEG", maxPixels);
  }
  std::vector<std::uint8_t> cleaned;
  const std::string refused = CheckPngChunks(data, size, cleaned);
  if (!refused.empty()) {
    result.error = jpegToo && refused.rfind("not a PNG", 0) == 0
                       ? "not a PNG or JPEG image: no PNG or JPEG signature"
                       : refused;
    return result;
  }
  if (!cleaned.empty()) return DecodeChecked(cleaned.data(), cleaned.size(), "PNG", maxPixels);
  return DecodeChecked(data, size, "PNG", maxPixels);
}

}  // namespace

ImageResult DecodePng(const std::uint8_t* data, std::size_t size) {
  return Decode(data, size, /*jpegToo=*/false,
                static_cast<long long>(kMaxImageSide) * kMaxImageSide);
}

ImageResult DecodePicture(const std::uint8_t* data, std::size_t size, long long maxPixels) {
  return Decode(data, size, /*jpegToo=*/true, maxPixels);
}

namespace {

// The image's bytes top row first, as files hold them.
std::vector<std::uint8_t> TopDownBytes(const Image& image) {
  const std::size_t rowBytes = static_cast<std::size_t>(image.Width()) * 4;
  std::vector<std::uint8_t> topDown(rowBytes * image.Height());
  for (int row = 0; row < image.Height(); ++row)
    std::memcpy(topDown.data() + static_cast<std::size_t>(image.Height() - 1 - row) * rowBytes,
                image.Bytes() + static_cast<std::size_t>(row) * rowBytes, rowBytes);
  return topDown;
}

void AppendBytes(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(context);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const Image& image) {
  std::vector<std::uint8_t> png;
  if (image.Empty()) return png;
  const int width = image.Width();
  const int height = image.Height();
  const std::vector<std::uint8_t> topDown = TopDownBytes(image);
  if (!stbi_write_png_to_func(AppendBytes, &png, width, height, 4, topDown.data(), width * 4)) {
    png.clear();
  }
  return png;
}

std::vector<std::uint8_t> EncodeJpeg(const Image& image, int quality) {
  std::vector<std::uint8_t> jpeg;
  if (image.Empty()) return jpeg;
  const int width = image.Width();
  const int height = image.Height();
  const std::vector<std::uint8_t> topDown = TopDownBytes(image);
  if (!stbi_write_jpg_to_func(AppendBytes, &jpeg, width, height, 4, topDown.data(),
                              std::clamp(quality, 1, 100)))
    jpeg.clear();
  return jpeg;
}

ImageResult LoadPngFile(const std::string& path) {
  std::optional<std::vector<std::uint8_t>> bytes = files::ReadAllBytes(path);
  if (!bytes) {
    ImageResult result;
    result.error = path + ": cannot be read";
    return result;
  }
  ImageResult result = DecodePng(*bytes);
  if (!result.Ok()) result.error = path + ": " + result.error;
  return result;
}

bool SavePngFile(const std::string& path, const Image& image) {
  std::vector<std::uint8_t> png = EncodePng(image);
  if (png.empty()) return false;
  return files::WriteAllBytes(path, png);
}

}  // namespace platform
