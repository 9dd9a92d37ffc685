// The interface's sprites, drawn in code into one RGBA atlas: white shapes the renderer tints,
// a gold coin, a soft blob shadow and the light floor tile. No GPU: the picture is an Image.
#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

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

  /// Draws every sprite of Names().
  SpriteAtlas();

  const Image& image() const { return image_; }
  /// The sprite under `name`; unknown names (and "") give the plain rectangle.
  const SpriteFrame& Find(const std::string& name) const;
  bool Has(const std::string& name) const;
  const std::vector<SpriteFrame>& frames() const { return frames_; }
  /// Every sprite name the atlas draws, "" (the plain rectangle) first.
  static const std::vector<std::string>& Names();

 private:
  Image image_;
  std::vector<SpriteFrame> frames_;
};

}  // namespace platform
