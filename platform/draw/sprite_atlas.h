// The interface's sprites, drawn in code into one RGBA atlas: white shapes the renderer tints,
// a gold coin, a soft blob shadow and the light floor tile. No GPU: the picture is an Image.
#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/draw/atlas_cache.h"
#include "platform/image/image.h"

namespace platform {

/// Where one sprite sits in the atlas, and how it stretches.
struct SpriteFrame {
  std::string name;
  glm::ivec2 origin{0};  ///< bottom-left pixel of the sprite's area in the atlas
  glm::ivec2 size{0};    ///< pixels
  /// Nine-slice border in atlas pixels (0: the sprite stretches as a whole).
  int borderPixels = 0;
  /// Border in the drawn rectangle's own units; below 0 means half the rectangle's smaller side
  /// (rounded ends, as "Pill" and "Toggle" have).
  float borderUnits = 0.0f;
};

class SpriteAtlas {
 public:
  /// Pixels per sprite side; each sprite has kPadding transparent pixels around it.
  static constexpr int kSide = 128;
  static constexpr int kPadding = 3;
  static constexpr int kPerRow = 8;

  /// The colour symbols: "Symbol0" to "Symbol15", one distinct shape each.
  static constexpr int kColorSymbols = 16;
  /// The symbol of the colour with this index (its number): the same colour shows the same
  /// symbol everywhere; past kColorSymbols colours the shapes come round again.
  static std::string ColorSymbolName(int colorIndex);

  /// Name of the atlas's file in an AtlasCache.
  static constexpr const char* kCacheName = "sprites";

  /// Draws every sprite of Names().
  SpriteAtlas();
  /// The picture `cache` keeps for this code, else drawn and written there for the next time.
  explicit SpriteAtlas(const AtlasCache& cache);

  const Image& image() const { return image_; }
  /// The sprite under `name`; unknown names (and "") give the plain rectangle.
  const SpriteFrame& Find(const std::string& name) const;
  bool Has(const std::string& name) const;
  const std::vector<SpriteFrame>& frames() const { return frames_; }
  /// Every sprite name the atlas draws, "" (the plain rectangle) first.
  static const std::vector<std::string>& Names();

 private:
  void Draw(glm::ivec2 size);
  /// The picture as the bytes of its cache file, and back (false, nothing changed, unless the
  /// bytes hold a whole picture of `size`).
  std::vector<std::uint8_t> Encode() const;
  bool Decode(const std::vector<std::uint8_t>& bytes, glm::ivec2 size);

  Image image_;
  std::vector<SpriteFrame> frames_;
};

}  // namespace platform
