// Signed distance glyphs through stb_truetype (compiled here only, private to this file), shelf
// packed into one atlas, and the line layout the interface and the world labels share.
#include "platform/draw/glyph_atlas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "platform/core/parallel_for.h"
#include "platform/storage/storage.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb/stb_truetype.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace platform {
namespace {

// Turns a font file into an atlas of distance-field glyphs and lays text out on it. Load
// fingerprints the font's bytes, tries the cached atlas through Decode, and otherwise rasterises
// with Make and stores what Encode gives. Both ways end in the same state: glyphs_ holds
// codepoints 32 to 126 in order, then the others, which beyondAscii_ maps to their index. Find
// depends on that order, and LineWidth and Layout reach every glyph through NextCodepoint and
// Find.
constexpr int kFirstCodepoint = 32;
constexpr int kLastCodepoint = 126;

// Printable ASCII first (found by index), then Latin-1's letters and signs and a few marks.
std::vector<int> AtlasCodepoints() {
  std::vector<int> out;
  for (int cp = kFirstCodepoint; cp <= kLastCodepoint; ++cp) out.push_back(cp);
  // Starts at 0xA1 because 0x7F to 0x9F are control codes and 0xA0 is a no-break space.
  for (int cp = 0xA1; cp <= 0xFF; ++cp) out.push_back(cp);
  // Bullet, ellipsis, euro, rightwards arrow.
  for (int cp : {0x2022, 0x2026, 0x20AC, 0x2192}) out.push_back(cp);
  return out;
}

struct GlyphBitmap {
  // One glyph in the making: its metrics and pixels come from rasterising, its origin only from
  // the packing after that. A blank keeps size 0 and no pixels.
  Glyph glyph;
  std::vector<unsigned char> pixels;  // top row first, as stb gives them
};

}  // namespace

std::string GlyphAtlas::DefaultFontPath() {
  const char* candidates[] = {"/usr/share/fonts/truetype/lato/Lato-Black.ttf",
                              "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"};
  for (const char* path : candidates) {
    // The error_code overload keeps exists from throwing; a path that cannot be examined counts as
    // absent.
    std::error_code ignored;
    if (std::filesystem::exists(path, ignored)) return path;
  }
  return {};
}

bool GlyphAtlas::Load(const std::string& fontPath, std::string& error, const AtlasCache& cache) {
  const std::optional<std::vector<std::uint8_t>> bytes = files::ReadAllBytes(fontPath);
  if (!bytes) {
    error = "cannot open font " + fontPath;
    return false;
  }
  const std::string key = FontKey(*bytes);
  // The key needs the font's bytes, so the font is read even when the cache has the atlas. A
  // cached atlas that Decode refuses is made again and written under the same key.
  if (std::optional<std::vector<std::uint8_t>> kept = cache.Read(kCacheName, key))
    if (Decode(*kept)) return true;
  if (!Make(*bytes, fontPath, error)) return false;
  cache.Write(kCacheName, key, Encode());
  return true;
}

std::string GlyphAtlas::FontKey(const std::vector<std::uint8_t>& fontBytes) {
  char key[48];
  std::snprintf(key, sizeof(key), "font %016llx %zu",
                static_cast<unsigned long long>(Fingerprint(fontBytes.data(), fontBytes.size())),
                fontBytes.size());
  return key;
}

bool GlyphAtlas::Make(const std::vector<std::uint8_t>& bytes, const std::string& fontPath,
                      std::string& error) {
  stbtt_fontinfo font;
  // stb is given no length, so anything shorter than the 12 byte TrueType header is refused first.
  // No member has changed yet, so a failed Load keeps the previous atlas.
  if (bytes.size() < 12 || stbtt_GetFontOffsetForIndex(bytes.data(), 0) < 0 ||
      !stbtt_InitFont(&font, bytes.data(), stbtt_GetFontOffsetForIndex(bytes.data(), 0))) {
    error = "not a TrueType font: " + fontPath;
    return false;
  }
  // Scale takes font units to atlas pixels, and dividing by kEmPixels then gives em units. With
  // 2048 units to the em, scale is 48 / 2048, so an ascent of 1536 is 36 pixels, or 0.75 em.
  const float scale = stbtt_ScaleForMappingEmToPixels(&font, float(kEmPixels));
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&font, &ascent, &descent, &gap);
  ascent_ = float(ascent) * scale / kEmPixels;
  descent_ = float(descent) * scale / kEmPixels;
  // Descent is negative, so subtracting it adds its depth to the line.
  lineHeight_ = float(ascent - descent + gap) * scale / kEmPixels;
  int x0, y0, x1, y1;
  capHeight_ = stbtt_GetCodepointBox(&font, 'H', &x0, &y0, &x1, &y1) ? float(y1) * scale / kEmPixels
                                                                     : ascent_ * 0.8f;

  // Beyond ASCII, only what the font has: the rest shows as '?'.
  std::vector<GlyphBitmap> bitmaps;
  // ASCII goes in even where the font lacks a character, since a gap would shift each later glyph
  // from the index Find computes.
  for (int cp : AtlasCodepoints())
    if (cp <= kLastCodepoint || stbtt_FindGlyphIndex(&font, cp) != 0)
      bitmaps.emplace_back().glyph.codepoint = cp;
  // The distance fields are most of a fresh start's time, and each glyph's is its own.
  ParallelFor(bitmaps.size(), [&](size_t i) {
    GlyphBitmap& b = bitmaps[i];
    const int cp = b.glyph.codepoint;
    int advance = 0, bearing = 0;
    stbtt_GetCodepointHMetrics(&font, cp, &advance, &bearing);
    b.glyph.advance = float(advance) * scale / kEmPixels;
    int w = 0, h = 0, xoff = 0, yoff = 0;
    const unsigned char onEdge = 128;
    // The field falls by 128 / 6, about 21.3, per pixel: 128 on the edge, 64 three pixels outside,
    // 0 at six, which is also the padding.
    const float perPixel = float(onEdge) / float(kSpreadPixels);
    // stb returns null for a glyph without an outline, such as the space; its advance is already
    // set, so it still moves the pen.
    if (unsigned char* sdf = stbtt_GetCodepointSDF(&font, scale, cp, kSpreadPixels, onEdge,
                                                   perPixel, &w, &h, &xoff, &yoff)) {
      b.pixels.assign(sdf, sdf + size_t(w) * size_t(h));
      stbtt_FreeSDF(sdf, nullptr);
      b.glyph.size = {w, h};
      // stb measures yoff downward from the baseline to the bitmap's top. With yoff -40 and h 52
      // the bottom is 12 pixels below, so offset.y is -0.25 em.
      b.glyph.offset = {float(xoff) / kEmPixels, -float(yoff + h) / kEmPixels};
      b.glyph.extent = {float(w) / kEmPixels, float(h) / kEmPixels};
    }
  });

  // Shelves, one pixel apart so filtering never reads a neighbour.
  int penX = 1, penY = 1, shelf = 0;
  for (GlyphBitmap& b : bitmaps) {
    if (b.glyph.size.x == 0) continue;
    // The extra 1 keeps a free column at the right edge: at penX 1000 a glyph 30 wide would need
    // 1031 of 1024, so it opens a new shelf above the tallest glyph of this one.
    if (penX + b.glyph.size.x + 1 > kWidth) {
      penX = 1;
      penY += shelf + 1;
      shelf = 0;
    }
    b.glyph.origin = {penX, penY};
    penX += b.glyph.size.x + 1;
    shelf = std::max(shelf, b.glyph.size.y);
  }
  // Rounds the height up to a multiple of 4: 252 stays, 253 becomes 256.
  const int height = (penY + shelf + 1 + 3) / 4 * 4;
  image_ = Image(kWidth, height, Rgba8{255, 255, 255, 0});
  glyphs_.clear();
  beyondAscii_.clear();
  for (GlyphBitmap& b : bitmaps) {
    const Glyph& g = b.glyph;
    for (int y = 0; y < g.size.y; ++y)
      for (int x = 0; x < g.size.x; ++x) {
        // stb's top row comes first but the atlas counts y from the bottom, so in a glyph 10 high,
        // y 0 reads row 9.
        const unsigned char d = b.pixels[size_t(g.size.y - 1 - y) * size_t(g.size.x) + size_t(x)];
        image_.SetPixel(g.origin.x + x, g.origin.y + y, Rgba8{255, 255, 255, d});
      }
    // Must come before the push_back, while the size is still the index this glyph will get.
    if (g.codepoint > kLastCodepoint) beyondAscii_[g.codepoint] = glyphs_.size();
    glyphs_.push_back(g);
  }
  return true;
}

// Metrics, then the glyphs in order, then the image's size and its alpha (the rest is white).
std::vector<std::uint8_t> GlyphAtlas::Encode() const {
  // Decode reads these fields back by position alone, so a change of order or type here has to be
  // made there too.
  AtlasWriter out;
  for (float metric : {ascent_, descent_, lineHeight_, capHeight_}) out.F32(metric);
  out.U32(std::uint32_t(glyphs_.size()));
  for (const Glyph& g : glyphs_) {
    for (int value : {g.codepoint, g.origin.x, g.origin.y, g.size.x, g.size.y}) out.I32(value);
    for (float value : {g.offset.x, g.offset.y, g.extent.x, g.extent.y, g.advance}) out.F32(value);
  }
  out.U32(std::uint32_t(image_.Width()));
  out.U32(std::uint32_t(image_.Height()));
  for (const Rgba8& p : image_.Pixels()) out.bytes().push_back(p.a);
  return std::move(out.bytes());
}

// Everything is checked before it replaces the atlas: ASCII first and in order (Find indexes
// it), every bitmap inside the image, the image whole.
bool GlyphAtlas::Decode(const std::vector<std::uint8_t>& bytes) {
  constexpr std::uint32_t kAscii = kLastCodepoint - kFirstCodepoint + 1;
  constexpr std::uint32_t kMaxGlyphs = 4096;
  constexpr int kMaxHeight = 8192;
  AtlasReader in(bytes);
  float metrics[4];
  for (float& metric : metrics) metric = in.F32();
  const std::uint32_t count = in.U32();
  // The count is bounded before it sizes the vector, so a damaged file cannot ask for a huge
  // allocation.
  if (!in.ok() || count < kAscii || count > kMaxGlyphs) return false;
  std::vector<Glyph> glyphs(count);
  for (Glyph& g : glyphs) {
    for (int* value : {&g.codepoint, &g.origin.x, &g.origin.y, &g.size.x, &g.size.y})
      *value = in.I32();
    for (float* value : {&g.offset.x, &g.offset.y, &g.extent.x, &g.extent.y, &g.advance})
      *value = in.F32();
  }
  const int width = int(in.I32());
  const int height = int(in.I32());
  if (!in.ok() || width != kWidth || height <= 0 || height > kMaxHeight ||
      in.Left() != size_t(width) * size_t(height))
    return false;
  std::unordered_map<int, size_t> beyondAscii;
  for (size_t i = 0; i < glyphs.size(); ++i) {
    const Glyph& g = glyphs[i];
    // Sizes are compared with the room left rather than added to the origin, which could overflow.
    // At origin 1000 of 1024, a width of 24 fits and 25 does not.
    const bool placed = g.origin.x >= 0 && g.origin.y >= 0 && g.size.x >= 0 && g.size.y >= 0 &&
                        g.size.x <= width - g.origin.x && g.size.y <= height - g.origin.y;
    // The emplace also builds the index, and its second is false for a repeated codepoint, which
    // rejects the file.
    const bool inOrder =
        i < kAscii ? g.codepoint == kFirstCodepoint + int(i)
                   : g.codepoint > kLastCodepoint && beyondAscii.emplace(g.codepoint, i).second;
    if (!placed || !inOrder) return false;
  }
  Image image(width, height, Rgba8{255, 255, 255, 0});
  const std::uint8_t* alpha = in.Bytes(in.Left());
  for (size_t i = 0; i < image.Pixels().size(); ++i) image.Pixels()[i].a = alpha[i];
  image_ = std::move(image);
  glyphs_ = std::move(glyphs);
  beyondAscii_ = std::move(beyondAscii);
  ascent_ = metrics[0];
  descent_ = metrics[1];
  lineHeight_ = metrics[2];
  capHeight_ = metrics[3];
  return true;
}

const Glyph* GlyphAtlas::Find(int codepoint) const {
  if (glyphs_.empty()) return nullptr;
  if (codepoint > kLastCodepoint) {
    auto it = beyondAscii_.find(codepoint);
    if (it != beyondAscii_.end()) return &glyphs_[it->second];
  }
  // Whatever is still out of range, negatives included, becomes '?', which sits at index 63 - 32 =
  // 31.
  if (codepoint < kFirstCodepoint || codepoint > kLastCodepoint) codepoint = '?';
  return &glyphs_[size_t(codepoint - kFirstCodepoint)];
}

// Needs i < text.size(). At least one byte is consumed each time, so loops over a string end.
int GlyphAtlas::NextCodepoint(const std::string& text, size_t& i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i++);
  if (lead < 0x80) return lead;
  const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
  // Has to return before the shift below, which is undefined for a negative extra.
  if (extra < 0 || lead >= 0xF8) return '?';  // a stray continuation byte or no lead at all
  // Keeps the lead's payload bits. For C3 A9, extra is 1 and the mask 0x1F, giving 3; then 3 * 64
  // + 0x29 = 233, which is é.
  int cp = lead & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    // The byte that breaks the sequence is not consumed, so it is decoded next as a character of
    // its own.
    if (i >= text.size() || (byte(i) & 0xC0) != 0x80) return '?';  // cut short
    cp = (cp << 6) | (byte(i++) & 0x3F);
  }
  return cp;
}

float GlyphAtlas::LineWidth(const std::string& line, float emSize) const {
  float width = 0.0f;
  for (size_t i = 0; i < line.size();)
    if (const Glyph* g = Find(NextCodepoint(line, i))) width += g->advance;
  return width * emSize;
}

// The results point into glyphs_, so they last only until another Load replaces the atlas.
std::vector<PlacedGlyph> GlyphAtlas::Layout(const std::string& text, float emSize, glm::vec2 min,
                                            glm::vec2 max, TextAlign align) const {
  std::vector<PlacedGlyph> out;
  if (glyphs_.empty() || text.empty()) return out;
  // There is always at least one line, and a final '\n' adds an empty one that counts in the
  // centring.
  std::vector<std::string> lines(1);
  for (char c : text) {
    if (c == '\n')
      lines.emplace_back();
    else if (c != '\r')
      lines.back().push_back(c);
  }
  const float step = lineHeight_ * emSize;
  // The capitals of the middle line sit centred: the first baseline lies half the block's
  // extra lines above the centre, less half a capital.
  const float centreY = (min.y + max.y) * 0.5f;
  // For two lines at size 10 with line height 1.2, capitals 0.7 and centre 50, this is 50 + 6 -
  // 3.5 = 52.5. The second baseline is 40.5, so the capitals' middles, 56 and 44, lie evenly about
  // 50.
  const float firstBaseline =
      centreY + step * float(lines.size() - 1) * 0.5f - capHeight_ * emSize * 0.5f;
  for (size_t i = 0; i < lines.size(); ++i) {
    const float width = LineWidth(lines[i], emSize);
    float x = align == TextAlign::Left    ? min.x
              : align == TextAlign::Right ? max.x - width
                                          : (min.x + max.x - width) * 0.5f;
    const float baseline = firstBaseline - step * float(i);
    for (size_t k = 0; k < lines[i].size();) {
      // Not null here, as an empty atlas returned at the top.
      const Glyph* g = Find(NextCodepoint(lines[i], k));
      if (g->size.x > 0) {
        const glm::vec2 lo{x + g->offset.x * emSize, baseline + g->offset.y * emSize};
        out.push_back({g, lo, lo + g->extent * emSize});
      }
      x += g->advance * emSize;
    }
  }
  return out;
}

}  // namespace platform
