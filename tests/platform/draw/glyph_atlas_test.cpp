// The signed distance font atlas and text layout: loading (and refusing what is not a font),
// distance fields that are inside within a glyph and outside around it, alignment, lines.
#include "platform/draw/glyph_atlas.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace platform {
namespace {

class GlyphAtlasTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    path_ = GlyphAtlas::DefaultFontPath();
    if (!path_.empty()) {
      std::string error;
      atlas_ = new GlyphAtlas();
      if (!atlas_->Load(path_, error)) FAIL() << error;
    }
  }
  static void TearDownTestSuite() {
    delete atlas_;
    atlas_ = nullptr;
  }
  void SetUp() override {
    if (!atlas_) GTEST_SKIP() << "no font package installed";
  }
  static std::string path_;
  static GlyphAtlas* atlas_;
};
std::string GlyphAtlasTest::path_;
GlyphAtlas* GlyphAtlasTest::atlas_ = nullptr;

TEST_F(GlyphAtlasTest, DigitsHaveFieldsThatAreInsideOnTheStrokeAndOutsideAround) {
  for (char c = '0'; c <= '9'; ++c) {
    SCOPED_TRACE(c);
    const Glyph* g = atlas_->Find(c);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->codepoint, c);
    ASSERT_GT(g->size.x, 2 * GlyphAtlas::kSpreadPixels);
    EXPECT_GT(g->advance, 0.3f);
    // The padding corner is outside every glyph: the field there is below the edge value.
    EXPECT_LT(atlas_->image().GetPixel(g->origin.x, g->origin.y).a, 100);
  }
  // The middle of the stem of an 'I' is well inside.
  const Glyph* i = atlas_->Find('I');
  const Rgba8 middle =
      atlas_->image().GetPixel(i->origin.x + i->size.x / 2, i->origin.y + i->size.y / 2);
  EXPECT_GT(middle.a, 160);
  EXPECT_EQ(middle.r, 255);  // white: the colour comes from the text
}

TEST_F(GlyphAtlasTest, BlanksAndUnknownCharacters) {
  const Glyph* space = atlas_->Find(' ');
  ASSERT_NE(space, nullptr);
  EXPECT_EQ(space->size.x, 0);
  EXPECT_GT(space->advance, 0.0f);
  EXPECT_EQ(atlas_->Find(0x263A)->codepoint, '?');  // not in the atlas
  EXPECT_EQ(atlas_->Find(7)->codepoint, '?');
  // Glyphs do not overlap and lie inside the picture.
  for (int a = 33; a <= 126; ++a) {
    const Glyph* g = atlas_->Find(a);
    EXPECT_LE(g->origin.x + g->size.x, atlas_->image().Width());
    EXPECT_LE(g->origin.y + g->size.y, atlas_->image().Height());
    for (int b = a + 1; b <= 126; ++b) {
      const Glyph* h = atlas_->Find(b);
      const bool apart =
          g->origin.x + g->size.x <= h->origin.x || h->origin.x + h->size.x <= g->origin.x ||
          g->origin.y + g->size.y <= h->origin.y || h->origin.y + h->size.y <= g->origin.y;
      ASSERT_TRUE(apart) << char(a) << " overlaps " << char(b);
    }
  }
}

TEST_F(GlyphAtlasTest, ReadsUtf8AndDrawsLatinLettersBeyondAscii) {
  EXPECT_EQ(atlas_->Find(0xE9)->codepoint, 0xE9);  // é
  const auto placed = atlas_->Layout("Caf\xC3\xA9", 40.0f, {0, 0}, {400, 100}, TextAlign::Left);
  ASSERT_EQ(placed.size(), 4u);  // four letters, not five bytes
  EXPECT_EQ(placed[3].glyph->codepoint, 0xE9);
}

struct Utf8Case {
  const char* text;
  std::vector<int> codepoints;
};

TEST(GlyphAtlasUtf8Test, DecodesSequencesAndReplacesBrokenOnes) {
  const Utf8Case cases[] = {
      {"A1", {'A', '1'}},
      {"\xC3\xA9", {0xE9}},
      {"\xE2\x80\xA6", {0x2026}},
      {"\xF0\x9F\x98\x80", {0x1F600}},
      {"\x80"
       "A",
       {'?', 'A'}},  // a continuation byte with no lead
      {"\xC3"
       "A",
       {'?', 'A'}},         // a lead cut short
      {"\xE2\x80", {'?'}},  // cut at the end of the text
  };
  for (const Utf8Case& c : cases) {
    std::vector<int> got;
    const std::string text = c.text;
    for (size_t i = 0; i < text.size();) got.push_back(GlyphAtlas::NextCodepoint(text, i));
    EXPECT_EQ(got, c.codepoints) << c.text;
  }
}

struct AlignCase {
  TextAlign align;
  float expectedLeft;  // where the line's pen starts in a 0..400 rectangle
};

TEST_F(GlyphAtlasTest, AlignsLinesInTheRectangle) {
  const float em = 40.0f;
  const float width = atlas_->LineWidth("12", em);
  ASSERT_GT(width, 0.0f);
  const AlignCase cases[] = {{TextAlign::Left, 0.0f},
                             {TextAlign::Center, (400.0f - width) * 0.5f},
                             {TextAlign::Right, 400.0f - width}};
  const Glyph* one = atlas_->Find('1');
  for (const AlignCase& c : cases) {
    const auto placed = atlas_->Layout("12", em, {0, 0}, {400, 100}, c.align);
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_NEAR(placed[0].min.x - one->offset.x * em, c.expectedLeft, 1e-3f) << int(c.align);
  }
}

TEST_F(GlyphAtlasTest, CentresCapitalsVerticallyAndStacksLines) {
  const float em = 50.0f;
  const auto single = atlas_->Layout("H", em, {0, 0}, {100, 100}, TextAlign::Center);
  ASSERT_EQ(single.size(), 1u);
  // The capital's ink (the glyph box less its padding) is centred on the rectangle.
  const float pad = atlas_->spread() * em;
  EXPECT_NEAR((single[0].min.y + pad + single[0].max.y - pad) * 0.5f, 50.0f, 0.06f * em);

  const auto two = atlas_->Layout("H\nH", em, {0, 0}, {100, 100}, TextAlign::Center);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_NEAR(two[0].min.y - two[1].min.y, atlas_->lineHeight() * em, 1e-3f);
  EXPECT_NEAR((two[0].min.y + two[1].max.y) * 0.5f, (single[0].min.y + single[0].max.y) * 0.5f,
              0.06f * em);
  EXPECT_TRUE(atlas_->Layout("", em, {0, 0}, {1, 1}, TextAlign::Left).empty());
  EXPECT_TRUE(atlas_->Layout("   ", em, {0, 0}, {1, 1}, TextAlign::Left).empty());
}

TEST(GlyphAtlasLoadTest, RefusesMissingFilesAndFilesThatAreNotFonts) {
  GlyphAtlas atlas;
  std::string error;
  EXPECT_FALSE(atlas.Load("/nonexistent/font.ttf", error));
  EXPECT_NE(error.find("/nonexistent/font.ttf"), std::string::npos);
  const std::string junk =
      (std::filesystem::temp_directory_path() / "glyph_atlas_junk.ttf").string();
  {
    std::ofstream out(junk, std::ios::binary);
    out << "this is not a font at all, only some text";
  }
  error.clear();
  EXPECT_FALSE(atlas.Load(junk, error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(atlas.Loaded());
  EXPECT_EQ(atlas.Find('A'), nullptr);
  std::remove(junk.c_str());
}

}  // namespace
}  // namespace platform
