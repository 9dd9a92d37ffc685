// The benchmarks' atlases for gathering draw lists without a GPU: the sprites and the
// interface font, made once.
#pragma once

#include <string>

#include "platform/draw/draw_list.h"
#include "platform/draw/glyph_atlas.h"
#include "platform/draw/sprite_atlas.h"

inline const platform::AtlasLayout& BenchAtlases() {
  static const platform::SpriteAtlas sprites;
  static const platform::GlyphAtlas glyphs = [] {
    platform::GlyphAtlas g;
    std::string error;
    g.Load(platform::GlyphAtlas::DefaultFontPath(), error);
    return g;
  }();
  static const platform::AtlasLayout layout = platform::AtlasLayout::Stack(sprites, glyphs);
  return layout;
}
