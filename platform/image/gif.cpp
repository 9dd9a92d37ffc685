// GIF encoding and decoding through giflib, with one global palette built from the frames.
#include "platform/image/gif.h"

#include <algorithm>
#include <cstring>
#include <map>

#ifndef TESSERA_HAS_GIF
// Writes frames as a looping GIF and reads a GIF back into full-size frames, or, with this default
// of 0, builds stubs that report an error instead. Encoding first gathers one palette from all the
// frames, then writes the header, the loop block and each frame through GifWrite into a byte
// vector. Decoding lets giflib read the whole input through GifRead, then paints the frames one
// after another onto a shared canvas and keeps a copy after each. The palette and the number of
// dropped bits belong together and must be passed on as a pair.
#define TESSERA_HAS_GIF 0
#endif

#if TESSERA_HAS_GIF
#include <gif_lib.h>
#endif

namespace platform {

#if !TESSERA_HAS_GIF

bool GifAvailable() {
  return false;
}

std::vector<std::uint8_t> EncodeGif(const std::vector<GifFrame>&, std::string& error) {
  error = "this build writes no GIF (the PNG strip is offered instead)";
  return {};
}

GifResult DecodeGif(const std::vector<std::uint8_t>&) {
  GifResult result;
  result.error = "this build reads no GIF";
  return result;
}

#else

namespace {

// Index 0 of the palette is kept for transparent pixels; colours take 1..255.
constexpr int kGifTransparent = 0;
constexpr int kGifMaxColours = 255;

std::uint32_t GifKey(Rgba8 p, int dropBits) {
  // Clears the low bits of a channel: with 3 dropped the mask is 0xF8, so (200, 100, 50) becomes
  // (200, 96, 48) and gives the key 0xC86030.
  const std::uint8_t mask = static_cast<std::uint8_t>(0xFF << dropBits);
  return (std::uint32_t(p.r & mask) << 16) | (std::uint32_t(p.g & mask) << 8) | (p.b & mask);
}

// The colours of every opaque pixel, each once, with as few low bits dropped as fit.
std::map<std::uint32_t, int> GifPalette(const std::vector<GifFrame>& frames, int& dropBits) {
  // Starts over with a coarser mask until the colours fit. With 7 bits dropped a channel has two
  // values, so at most 8 colours remain and the loop returns by then. The caller gets the count in
  // dropBits and needs it to form matching keys.
  for (dropBits = 0; dropBits < 8; ++dropBits) {
    std::map<std::uint32_t, int> palette;
    bool fits = true;
    for (const GifFrame& frame : frames) {
      std::uint32_t lastKey = 0;
      bool any = false;
      for (const Rgba8& p : frame.image.Pixels()) {
        if (p.a == 0) continue;
        const std::uint32_t key = GifKey(p, dropBits);
        if (any && key == lastKey) continue;  // a run of one colour
        any = true;
        lastKey = key;
        palette.emplace(key, 0);
        if (palette.size() > kGifMaxColours) {
          fits = false;
          break;
        }
      }
      if (!fits) break;
    }
    if (!fits) continue;
    // Indexes follow the key order of the map and start at 1, past the transparent entry.
    int index = kGifTransparent + 1;
    for (auto& [key, at] : palette) at = index++;
    return palette;
  }
  return {};  // unreachable: with every bit dropped one colour remains
}

// Appends to the vector that EncodeGif passed as user data. Returning the full length tells giflib
// that the write succeeded.
int GifWrite(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}

struct GifReader {
  const std::vector<std::uint8_t>* bytes;
  size_t at = 0;
};

int GifRead(GifFileType* gif, GifByteType* data, int length) {
  auto* reader = static_cast<GifReader*>(gif->UserData);
  const size_t left = reader->bytes->size() - reader->at;
  // Near the end a read comes out short: asked for 16 bytes with 10 left, it returns 10, and 0 the
  // next time.
  const size_t n = std::min(left, static_cast<size_t>(std::max(length, 0)));
  if (n == 0) return 0;  // the end (an empty input has no bytes to point at)
  std::memcpy(data, reader->bytes->data() + reader->at, n);
  reader->at += n;
  return static_cast<int>(n);
}

// The Netscape block that makes viewers play the frames over and over.
bool GifPutLoop(GifFileType* gif) {
  static const char kApp[] = "NETSCAPE2.0";
  const GifByteType forever[3] = {1, 0, 0};
  return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(gif, 11, kApp) == GIF_OK &&
         EGifPutExtensionBlock(gif, 3, forever) == GIF_OK && EGifPutExtensionTrailer(gif) == GIF_OK;
}

bool GifPutFrame(GifFileType* gif, const GifFrame& frame,
                 const std::map<std::uint32_t, int>& palette, int dropBits,
                 std::vector<GifPixelType>& line) {
  GraphicsControlBlock control{};
  // Clears the frame's area before the next one is drawn; otherwise the old picture would show
  // through the next frame's transparent pixels.
  control.DisposalMode = DISPOSE_BACKGROUND;
  control.UserInputFlag = false;
  control.DelayTime = std::max(frame.delayCs, 0);
  control.TransparentColor = kGifTransparent;
  GifByteType extension[4];
  EGifGCBToExtension(&control, extension);
  const int width = frame.image.Width(), height = frame.image.Height();
  // The control block applies to the image after it, so it has to be written before the image
  // descriptor.
  if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) != GIF_OK ||
      EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) != GIF_OK)
    return false;
  // GIF rows run from the top; the image's from the bottom. Neighbours mostly share a colour:
  // the last one found is tried before the palette.
  std::uint32_t lastKey = 0;
  // -1 means no colour has been found yet, so the first opaque pixel goes to the palette even if
  // its key is 0.
  int lastIndex = -1;
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      const Rgba8 p = frame.image.GetPixel(x, y);
      int index = kGifTransparent;
      // Transparency is on or off: a pixel with any alpha above 0 is written fully opaque.
      if (p.a != 0) {
        const std::uint32_t key = GifKey(p, dropBits);
        if (lastIndex < 0 || key != lastKey) {
          lastKey = key;
          // at() would throw for an unknown key; it finds each one because the palette was built
          // from these frames with the same dropBits.
          lastIndex = palette.at(key);
        }
        index = lastIndex;
      }
      line[size_t(x)] = static_cast<GifPixelType>(index);
    }
    if (EGifPutLine(gif, line.data(), width) != GIF_OK) return false;
  }
  return true;
}

}  // namespace

bool GifAvailable() {
  return true;
}

std::vector<std::uint8_t> EncodeGif(const std::vector<GifFrame>& frames, std::string& error) {
  // Checking the first frame is enough, as the size test below holds the others to its size.
  if (frames.empty() || frames.front().image.Empty()) {
    error = "no frames to write";
    return {};
  }
  const int width = frames.front().image.Width(), height = frames.front().image.Height();
  for (const GifFrame& frame : frames)
    if (frame.image.Width() != width || frame.image.Height() != height) {
      error = "the frames are not all of one size";
      return {};
    }
  int dropBits = 0;
  const std::map<std::uint32_t, int> palette = GifPalette(frames, dropBits);
  // All 256 entries are passed on, since giflib takes only powers of two as a colour map size;
  // unused ones stay black.
  GifColorType colours[256] = {};
  // Unpacks the masked key, so with 3 bits dropped a channel of 255 is written as 248.
  for (const auto& [key, at] : palette)
    colours[at] = {GifByteType(key >> 16), GifByteType(key >> 8), GifByteType(key)};

  std::vector<std::uint8_t> out;
  int code = 0;
  GifFileType* gif = EGifOpen(&out, GifWrite, &code);
  if (!gif) {
    error = std::string("GIF writer: ") + GifErrorString(code);
    return {};
  }
  ColorMapObject* map = GifMakeMapObject(256, colours);
  // Selects GIF89a, the version that has the control and application extensions used here.
  EGifSetGifVersion(gif, true);
  bool ok = map && EGifPutScreenDesc(gif, width, height, 8, kGifTransparent, map) == GIF_OK &&
            GifPutLoop(gif);
  std::vector<GifPixelType> line(static_cast<size_t>(width));
  for (size_t i = 0; ok && i < frames.size(); ++i)
    ok = GifPutFrame(gif, frames[i], palette, dropBits, line);
  // Read before closing, which frees gif.
  if (!ok) error = std::string("GIF writer: ") + GifErrorString(gif->Error);
  GifFreeMapObject(map);
  // Closing also writes the end marker, so it can fail by itself; an earlier error message is
  // kept.
  if (EGifCloseFile(gif, &code) != GIF_OK && ok) {
    ok = false;
    error = std::string("GIF writer: ") + GifErrorString(code);
  }
  if (!ok) return {};
  return out;
}

GifResult DecodeGif(const std::vector<std::uint8_t>& bytes) {
  GifResult result;
  GifReader reader{&bytes};
  int code = 0;
  GifFileType* gif = DGifOpen(&reader, GifRead, &code);
  if (!gif) {
    result.error = std::string("not a GIF: ") + GifErrorString(code);
    return result;
  }
  if (DGifSlurp(gif) != GIF_OK) {
    result.error = std::string("GIF reader: ") + GifErrorString(gif->Error);
    DGifCloseFile(gif, &code);
    return result;
  }
  const int width = gif->SWidth, height = gif->SHeight;
  // Tested before the canvas is made, so the sizes in the header cannot ask for an oversized
  // image.
  if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide) {
    result.error = "GIF reader: a screen of " + std::to_string(width) + " x " +
                   std::to_string(height) + " is refused";
    DGifCloseFile(gif, &code);
    return result;
  }
  // The loop block is read as one of the first frame's extensions (or trailing ones).
  auto findLoop = [&result](const ExtensionBlock* blocks, int count) {
    for (int e = 0; e < count; ++e)
      if (blocks[e].Function == APPLICATION_EXT_FUNC_CODE && blocks[e].ByteCount == 11 &&
          std::memcmp(blocks[e].Bytes, "NETSCAPE2.0", 11) == 0)
        result.loops = true;
  };
  findLoop(gif->ExtensionBlocks, gif->ExtensionBlockCount);
  if (gif->ImageCount > 0)
    findLoop(gif->SavedImages[0].ExtensionBlocks, gif->SavedImages[0].ExtensionBlockCount);
  // Carried from frame to frame, as a GIF frame may cover just a part of the screen or leave
  // pixels out.
  Image canvas(width, height);
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& saved = gif->SavedImages[i];
    const GifImageDesc& desc = saved.ImageDesc;
    // A frame's own colour map takes precedence over the shared one.
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    GraphicsControlBlock control{};
    // Stands for a frame without a control block; the zero from the initialiser would make index 0
    // transparent.
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    DGifSavedExtensionToGCB(gif, i, &control);
    for (int row = 0; row < desc.Height; ++row)
      for (int column = 0; column < desc.Width; ++column) {
        const int index = saved.RasterBits[size_t(row) * size_t(desc.Width) + size_t(column)];
        // A skipped pixel keeps what the earlier frames left on the canvas.
        if (index == control.TransparentColor || !map || index >= map->ColorCount) continue;
        const GifColorType c = map->Colors[index];
        // Turns rows counted from the top into rows from the bottom: with height 10, Top 2 and row
        // 0 the pixel lands in row 7.
        canvas.SetPixel(desc.Left + column, height - 1 - (desc.Top + row),
                        {c.Red, c.Green, c.Blue, 255});
      }
    // Copied before the disposal below, which prepares the canvas for the next frame.
    result.frames.push_back({canvas, control.DelayTime});
    if (control.DisposalMode == DISPOSE_BACKGROUND)
      for (int row = 0; row < desc.Height; ++row)
        for (int column = 0; column < desc.Width; ++column)
          canvas.SetPixel(desc.Left + column, height - 1 - (desc.Top + row), {});
  }
  DGifCloseFile(gif, &code);
  if (result.frames.empty()) result.error = "the GIF has no frame";
  return result;
}

#endif

}  // namespace platform
