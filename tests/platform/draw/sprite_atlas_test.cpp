// The procedural sprite atlas: every contract name is drawn, in its own area, with the shape
// facing the way its name says; unknown names fall back to the plain rectangle.
#include "platform/draw/sprite_atlas.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace platform {
namespace {

// Alpha at a point of a sprite's square, given from -1 to 1 (y up).
float AlphaAt(const SpriteAtlas& atlas, const std::string& name, glm::vec2 p) {
  const SpriteFrame& f = atlas.Find(name);
  const int x = f.origin.x + int((p.x * 0.5f + 0.5f) * float(f.size.x - 1));
  const int y = f.origin.y + int((p.y * 0.5f + 0.5f) * float(f.size.y - 1));
  return atlas.image().GetPixelFloat(x, y).a;
}

const SpriteAtlas& SharedSprites() {
  static const SpriteAtlas atlas;
  return atlas;
}

TEST(SpriteAtlasTest, DrawsEveryContractNameInItsOwnArea) {
  std::vector<std::string> contract = {
      "",       "Panel", "Pill",  "Circle",     "Ring",     "Arrow",    "Chevron", "Coin", "Lock",
      "Unlock", "Check", "Trash", "Gear",       "Close",    "Play",     "ZoomOut", "Back", "Map",
      "Star",   "Film",  "Hand",  "BlobShadow", "Floor",    "Glow",     "Toggle",  "Knob", "Card",
      "Halo",   "Frame", "Brush", "Island",     "GlowRing", "ThinRing", "Confetti"};
  // The upgrade shop's badge and its rows' icons (named in the shop's data).
  contract.insert(contract.end(), {"Upgrade", "upgrade-speed", "upgrade-stack", "upgrade-zoom"});
  // The powerups' pictures (named by the kinds' templates).
  contract.insert(contract.end(), {"powerup-bomb", "powerup-refill", "powerup-rainbow",
                                   "powerup-backpack", "powerup-speed", "powerup-coins"});
  const SpriteAtlas& atlas = SharedSprites();
  for (const std::string& name : contract) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(atlas.Has(name));
    EXPECT_EQ(atlas.Find(name).name, name);
  }
  // One drawing a name: a second of the same name could never be drawn.
  std::vector<std::string> names = SpriteAtlas::Names();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end())
      << "a sprite name used twice";
  const auto& frames = atlas.frames();
  for (size_t i = 0; i < frames.size(); ++i) {
    const SpriteFrame& a = frames[i];
    EXPECT_GE(a.origin.x, 0);
    EXPECT_GE(a.origin.y, 0);
    EXPECT_LE(a.origin.x + a.size.x, atlas.image().Width());
    EXPECT_LE(a.origin.y + a.size.y, atlas.image().Height());
    for (size_t j = i + 1; j < frames.size(); ++j) {
      const SpriteFrame& b = frames[j];
      const bool apart = a.origin.x + a.size.x <= b.origin.x ||
                         b.origin.x + b.size.x <= a.origin.x ||
                         a.origin.y + a.size.y <= b.origin.y || b.origin.y + b.size.y <= a.origin.y;
      EXPECT_TRUE(apart) << a.name << " overlaps " << b.name;
    }
  }
}

// The colour symbols must tell colours apart at a cell's corner: seen at 12 by 12 pixels, any
// two differ in at least a sixth of their covered pixels, and each covers a good share of its
// square (no thin line that vanishes). The names come round after the last symbol.
TEST(SpriteAtlasTest, ColourSymbolsAreDistinctAtTheSizeOfACellsCorner) {
  constexpr int kSmall = 12;
  const SpriteAtlas& atlas = SharedSprites();
  std::vector<std::vector<bool>> masks;
  for (int n = 0; n < SpriteAtlas::kColorSymbols; ++n) {
    const std::string name = SpriteAtlas::ColorSymbolName(n);
    SCOPED_TRACE(name);
    ASSERT_TRUE(atlas.Has(name));
    std::vector<bool> mask;
    int covered = 0;
    for (int y = 0; y < kSmall; ++y)
      for (int x = 0; x < kSmall; ++x) {
        const glm::vec2 p{(float(x) + 0.5f) / kSmall * 2.0f - 1.0f,
                          (float(y) + 0.5f) / kSmall * 2.0f - 1.0f};
        mask.push_back(AlphaAt(atlas, name, p) > 0.5f);
        covered += mask.back() ? 1 : 0;
      }
    EXPECT_GE(covered, kSmall * kSmall / 6);
    masks.push_back(mask);
  }
  for (size_t a = 0; a < masks.size(); ++a)
    for (size_t b = a + 1; b < masks.size(); ++b) {
      int differ = 0, either = 0;
      for (size_t i = 0; i < masks[a].size(); ++i) {
        differ += masks[a][i] != masks[b][i] ? 1 : 0;
        either += masks[a][i] || masks[b][i] ? 1 : 0;
      }
      EXPECT_GE(differ * 6, either) << "Symbol" << a << " and Symbol" << b << " look alike";
    }
  EXPECT_EQ(SpriteAtlas::ColorSymbolName(0), "Symbol0");
  EXPECT_EQ(SpriteAtlas::ColorSymbolName(SpriteAtlas::kColorSymbols + 3), "Symbol3");
  EXPECT_EQ(SpriteAtlas::ColorSymbolName(-1), "Symbol0");
}

TEST(SpriteAtlasTest, UnknownNamesGiveThePlainRectangle) {
  EXPECT_FALSE(SharedSprites().Has("NoSuchSprite"));
  EXPECT_EQ(SharedSprites().Find("NoSuchSprite").name, "");
  // The plain rectangle is opaque to its very edge, so stretched it shows no soft border.
  EXPECT_FLOAT_EQ(AlphaAt(SharedSprites(), "", {-1.0f, -1.0f}), 1.0f);
  EXPECT_FLOAT_EQ(AlphaAt(SharedSprites(), "", {1.0f, 1.0f}), 1.0f);
}

// A point each shape must cover and one it must leave clear: these fix which way it faces.
struct ShapeCase {
  const char* name;
  glm::vec2 covered;
  glm::vec2 clear;
};

class SpriteShapeTest : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(SpriteShapeTest, CoversItsShape) {
  const ShapeCase& c = GetParam();
  EXPECT_GT(AlphaAt(SharedSprites(), c.name, c.covered), 0.9f);
  EXPECT_LT(AlphaAt(SharedSprites(), c.name, c.clear), 0.1f);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, SpriteShapeTest,
    ::testing::Values(ShapeCase{"Arrow", {0.0f, 0.8f}, {0.0f, -0.98f}},   // tip up, +y
                      ShapeCase{"Arrow", {0.0f, -0.8f}, {-0.6f, -0.6f}},  // a narrow shaft
                      ShapeCase{"Play", {0.7f, 0.0f}, {-0.7f, 0.0f}},     // pointing right
                      ShapeCase{"Ring", {0.86f, 0.0f}, {0.0f, 0.0f}},     // hollow
                      ShapeCase{"Circle", {0.0f, 0.0f}, {0.95f, 0.95f}},
                      ShapeCase{"Panel", {0.0f, 0.0f}, {0.99f, 0.99f}},  // rounded corners
                      ShapeCase{"Close", {0.0f, 0.0f}, {0.0f, 0.6f}},    // an X
                      ShapeCase{"Check", {-0.22f, -0.5f}, {-0.6f, 0.6f}},
                      ShapeCase{"Gear", {0.0f, 0.5f}, {0.0f, 0.0f}},   // a hole in the middle
                      ShapeCase{"Lock", {0.0f, -0.7f}, {0.0f, 0.3f}},  // inside the shackle
                      ShapeCase{"Star", {0.0f, 0.8f}, {0.6f, 0.8f}},
                      ShapeCase{"Coin", {0.0f, 0.0f}, {0.95f, 0.95f}},
                      ShapeCase{"Upgrade", {0.0f, 0.68f}, {0.0f, -0.9f}},        // pointing up
                      ShapeCase{"upgrade-speed", {0.8f, -0.3f}, {0.8f, 0.5f}},   // toe right
                      ShapeCase{"upgrade-speed", {-0.8f, 0.3f}, {-0.8f, 0.6f}},  // lines behind
                      ShapeCase{
                          "upgrade-stack", {0.66f, 0.64f}, {-0.66f, 0.64f}},    // "+" on the right
                      ShapeCase{"upgrade-zoom", {-0.8f, 0.8f}, {-0.6f, 0.6f}},  // a bracket
                      ShapeCase{"upgrade-zoom", {0.0f, 0.0f}, {0.0f, 0.6f}},
                      ShapeCase{"powerup-bomb", {-0.14f, -0.4f}, {-0.8f, 0.8f}},    // the shell
                      ShapeCase{"powerup-bomb", {0.76f, 0.78f}, {0.76f, 0.4f}},     // spark above
                      ShapeCase{"powerup-refill", {-0.5f, 0.6f}, {0.34f, -0.12f}},  // arrow cut out
                      ShapeCase{"powerup-rainbow", {0.0f, 0.34f}, {0.0f, -0.7f}},   // arcs stand up
                      ShapeCase{"powerup-rainbow", {0.0f, 0.06f}, {0.0f, -0.45f}},  // hollow centre
                      ShapeCase{"powerup-backpack", {0.4f, 0.0f}, {0.0f, 0.08f}},   // "+" cut out
                      ShapeCase{"powerup-speed", {0.0f, 0.0f}, {-0.6f, 0.6f}},
                      ShapeCase{"powerup-coins", {-0.5f, 0.14f}, {0.17f, 0.31f}}),  // the "3"
    [](const auto& info) {
      std::string name = info.param.name;
      std::replace(name.begin(), name.end(), '-', '_');  // test names take no dashes
      return name + std::to_string(info.index);
    });

TEST(SpriteAtlasTest, ShapesAreWhiteSoTintsShowTrueButTheCoinIsGold) {
  const SpriteFrame& check = SharedSprites().Find("Check");
  const glm::vec4 stroke = SharedSprites().image().GetPixelFloat(check.origin.x + 50, check.origin.y + 32);
  const glm::vec4 coin = SharedSprites().image().GetPixelFloat(SharedSprites().Find("Coin").origin.x + 64,
                                                       SharedSprites().Find("Coin").origin.y + 30);
  EXPECT_FLOAT_EQ(stroke.r, 1.0f);
  EXPECT_FLOAT_EQ(stroke.b, 1.0f);
  EXPECT_GT(coin.r, 0.8f);
  EXPECT_LT(coin.b, 0.5f);  // gold, not white
}

TEST(SpriteAtlasTest, BlobShadowIsDarkAndFadesOutward) {
  const float centre = AlphaAt(SharedSprites(), "BlobShadow", {0.0f, 0.0f});
  const float middle = AlphaAt(SharedSprites(), "BlobShadow", {0.5f, 0.0f});
  const float edge = AlphaAt(SharedSprites(), "BlobShadow", {0.99f, 0.0f});
  EXPECT_GT(centre, middle);
  EXPECT_GT(middle, edge);
  EXPECT_LT(edge, 0.02f);
  const SpriteFrame& f = SharedSprites().Find("BlobShadow");
  EXPECT_LT(SharedSprites().image().GetPixelFloat(f.origin.x + 64, f.origin.y + 64).r, 0.1f);
}

TEST(SpriteAtlasTest, RoundedEndsAndPanelsKeepTheirCornersThroughNineSlices) {
  EXPECT_LT(SharedSprites().Find("Pill").borderUnits, 0.0f);  // half the rectangle's height
  EXPECT_LT(SharedSprites().Find("Toggle").borderUnits, 0.0f);
  const SpriteFrame& panel = SharedSprites().Find("Panel");
  EXPECT_GT(panel.borderPixels, 0);
  EXPECT_GT(panel.borderUnits, 0.0f);
  // The rounding ends inside the border, so the stretched middle is straight.
  EXPECT_GT(AlphaAt(SharedSprites(), "Panel", {1.0f - 2.0f * float(panel.borderPixels) / 128.0f, 0.999f}),
            0.5f);
}

}  // namespace
}  // namespace platform
