// The interface font as signed distance glyphs in an RGBA atlas (distance in alpha, white
// colour), and text layout on it: lines, alignment, vertical centring. No GPU.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "platform/draw/atlas_cache.h"
#include "platform/image/image.h"

namespace platform {

/// One character of the atlas. Metrics are in em units (1 = the font size), y up from the
/// baseline; the bitmap includes the distance field's padding.
struct Glyph {
  int codepoint = 0;
  glm::ivec2 origin{0};    ///< bottom-left pixel in the atlas
  glm::ivec2 size{0};      ///< pixels; 0 for a blank (space)
  glm::vec2 offset{0.0f};  ///< bitmap's bottom-left from the pen on the baseline
  glm::vec2 extent{0.0f};  ///< bitmap size
  float advance = 0.0f;
  friend bool operator==(const Glyph&, const Glyph&) = default;
};

enum class TextAlign { Left, Center, Right };

/// A glyph placed by Layout: its rectangle in the layout's units, bottom-left and top-right.
struct PlacedGlyph {
  const Glyph* glyph;
  glm::vec2 min;
  glm::vec2 max;
};

class GlyphAtlas {
 public:
  /// Em size of the rasterised glyphs, and the distance field's reach, in atlas pixels.
  static constexpr int kEmPixels = 48;
  static constexpr int kSpreadPixels = 6;
  static constexpr int kWidth = 1024;

  /// Lato Black when installed, else DejaVu Sans Bold; empty when neither is there.
  static std::string DefaultFontPath();

  /// Name of the atlas's file in an AtlasCache.
  static constexpr const char* kCacheName = "glyphs";

  /// Reads a TrueType file and rasterises printable ASCII (32..126), and Latin-1's letters and
  /// a few marks where the font has them. False with a reason in `error` when the file is
  /// missing or not a font. The atlas `cache` keeps for this font and this code is read instead
  /// of rasterising; one made here is written there for the next time.
  bool Load(const std::string& fontPath, std::string& error,
            const AtlasCache& cache = AtlasCache());
  /// What the atlas's cache key says of the font: its bytes' fingerprint and length, so another
  /// font, or the same file changed, makes a new atlas.
  static std::string FontKey(const std::vector<std::uint8_t>& fontBytes);
  bool Loaded() const { return !glyphs_.empty(); }

  const Image& image() const { return image_; }
  /// The glyph of a character; characters outside the atlas give '?'; null before Load.
  const Glyph* Find(int codepoint) const;
  /// Vertical metrics in em units: ascent above the baseline, descent below (negative).
  float ascent() const { return ascent_; }
  float descent() const { return descent_; }
  /// Baseline to baseline of consecutive lines.
  float lineHeight() const { return lineHeight_; }
  /// Height of capitals and digits above the baseline.
  float capHeight() const { return capHeight_; }
  /// Distance (em units) between the field's value 0.5 (the edge) and 0 or 1.
  float spread() const { return float(kSpreadPixels) / float(kEmPixels); }
  /// Printable ASCII in order, then the other characters the font has.
  const std::vector<Glyph>& glyphs() const { return glyphs_; }

  /// The codepoint of the UTF-8 sequence at `i`, moving `i` past it; '?' for a broken one.
  static int NextCodepoint(const std::string& text, size_t& i);
  /// Width of one line of text at `emSize` (no line breaks considered).
  float LineWidth(const std::string& line, float emSize) const;
  /// Lays out `text` (lines split at '\n') at `emSize` inside the rectangle [min, max]: each
  /// line aligned horizontally, the block centred vertically on the capitals' middle. Glyph
  /// rectangles may overflow the rectangle; nothing is clipped. Blanks are left out.
  std::vector<PlacedGlyph> Layout(const std::string& text, float emSize, glm::vec2 min,
                                  glm::vec2 max, TextAlign align) const;

 private:
  bool Make(const std::vector<std::uint8_t>& fontBytes, const std::string& fontPath,
            std::string& error);
  /// The atlas as the bytes of its cache file, and back; Decode leaves the atlas as it was and
  /// returns false for bytes that do not make a whole, consistent atlas.
  std::vector<std::uint8_t> Encode() const;
  bool Decode(const std::vector<std::uint8_t>& bytes);

  Image image_;
  std::vector<Glyph> glyphs_;  // codepoints 32..126 in order, then the others
  std::unordered_map<int, size_t> beyondAscii_;
  float ascent_ = 0.8f;
  float descent_ = -0.2f;
  float lineHeight_ = 1.2f;
  float capHeight_ = 0.7f;
};

}  // namespace platform
