// The atlases kept between starts: a kept atlas is the one a fresh start makes; another font or
// another version of the code makes it again; a damaged, cut or foreign file is made again and
// written over; a folder that cannot be written still gives the atlas.
#include "platform/draw/atlas_cache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/draw/glyph_atlas.h"
#include "platform/draw/sprite_atlas.h"
#include "platform/storage/storage.h"
#include "support/unwritable_path.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// What a start gets from an atlas: its picture, and for the glyphs their places and metrics.
struct AtlasSnapshot {
  Image image;
  std::vector<Glyph> glyphs;
  std::vector<float> metrics;
  friend bool operator==(const AtlasSnapshot&, const AtlasSnapshot&) = default;
};

// One kind of atlas, made through a cache as the renderer makes it.
struct AtlasKind {
  const char* label;
  const char* cacheName;
  std::function<AtlasSnapshot(const AtlasCache&, const std::string& fontPath)> make;
};

void PrintTo(const AtlasKind& kind, std::ostream* out) {
  *out << kind.label;
}

AtlasSnapshot MakeGlyphs(const AtlasCache& cache, const std::string& fontPath) {
  GlyphAtlas atlas;
  std::string error;
  EXPECT_TRUE(atlas.Load(fontPath, error, cache)) << error;
  return {atlas.image(),
          atlas.glyphs(),
          {atlas.ascent(), atlas.descent(), atlas.lineHeight(), atlas.capHeight()}};
}

AtlasSnapshot MakeSprites(const AtlasCache& cache, const std::string&) {
  return {SpriteAtlas(cache).image(), {}, {}};
}

const AtlasKind kGlyphKind{"glyphs", GlyphAtlas::kCacheName, MakeGlyphs};
const AtlasKind kSpriteKind{"sprites", SpriteAtlas::kCacheName, MakeSprites};

// A fresh folder for the test's atlas files, a copy of the interface font to change at will,
// and each kind's atlas made without any cache.
class AtlasCacheTest : public ::testing::TestWithParam<AtlasKind> {
 protected:
  static void SetUpTestSuite() {
    if (GlyphAtlas::DefaultFontPath().empty()) return;
    fresh_ = new std::vector<AtlasSnapshot>{MakeGlyphs(AtlasCache(), GlyphAtlas::DefaultFontPath()),
                                            MakeSprites(AtlasCache(), "")};
  }
  static void TearDownTestSuite() {
    delete fresh_;
    fresh_ = nullptr;
  }
  void SetUp() override {
    if (!fresh_) GTEST_SKIP() << "no font package installed";
    root_ = fs::path(DataFolder()) / "atlas-cache-test";
    fs::remove_all(root_);
    fs::create_directories(root_);
    font_ = (root_ / "font.ttf").string();
    fs::copy_file(GlyphAtlas::DefaultFontPath(), font_);
  }
  void TearDown() override {
    files::WaitForBackgroundWrites();
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  const AtlasKind& kind() const { return GetParam(); }
  bool Glyphs() const { return kind().cacheName == kGlyphKind.cacheName; }
  const AtlasSnapshot& Fresh() const { return (*fresh_)[Glyphs() ? 0 : 1]; }
  std::string Folder() const { return (root_ / "Atlases").string(); }
  // Made through `cache`, with its file written before the test looks at it.
  AtlasSnapshot Make(const AtlasCache& cache) const {
    AtlasSnapshot made = kind().make(cache, font_);
    files::WaitForBackgroundWrites();
    return made;
  }
  std::string FontInput() const {
    if (!Glyphs()) return "";
    return GlyphAtlas::FontKey(*files::ReadAllBytes(font_));
  }
  // Replaces the kept payload with one whose last pixel (transparent in both atlases) is
  // changed, under the same key: an atlas that shows it came from the file.
  void MarkKeptAtlas(const AtlasCache& cache) const {
    std::optional<std::vector<std::uint8_t>> payload = cache.Read(kind().cacheName, FontInput());
    ASSERT_TRUE(payload);
    payload->back() = 77;
    cache.Write(kind().cacheName, FontInput(), std::move(*payload));
    files::WaitForBackgroundWrites();
  }
  static bool Marked(const AtlasSnapshot& atlas) { return atlas.image.Pixels().back().a == 77; }

  static std::vector<AtlasSnapshot>* fresh_;
  fs::path root_;
  std::string font_;
};
std::vector<AtlasSnapshot>* AtlasCacheTest::fresh_ = nullptr;

TEST_P(AtlasCacheTest, AKeptAtlasIsTheOneAFreshStartMakes) {
  const AtlasCache cache(Folder());
  EXPECT_TRUE(Make(cache) == Fresh()) << "made while the file was written";
  ASSERT_TRUE(files::Exists(cache.PathOf(kind().cacheName)));
  EXPECT_TRUE(Make(cache) == Fresh()) << "read back from the file";
  // And it is read, not made again: a mark put into the file shows.
  ASSERT_FALSE(Marked(Fresh()));
  MarkKeptAtlas(cache);
  EXPECT_TRUE(Marked(Make(cache)));
}

TEST_P(AtlasCacheTest, AnotherVersionOfTheCodeMakesItAgainAndKeepsThatOne) {
  const AtlasCache before(Folder(), "version 1");
  Make(before);
  MarkKeptAtlas(before);
  const AtlasCache after(Folder(), "version 2");
  EXPECT_TRUE(Make(after) == Fresh());
  EXPECT_TRUE(after.Read(kind().cacheName, FontInput())) << "written over for the new version";
  EXPECT_FALSE(before.Read(kind().cacheName, FontInput()));
}

// The glyphs alone are made from an input of their own, the font.
class AtlasCacheFontTest : public AtlasCacheTest {};

TEST_P(AtlasCacheFontTest, AnotherFontOrTheFileChangedMakesTheGlyphsAgain) {
  const AtlasCache cache(Folder());
  Make(cache);
  MarkKeptAtlas(cache);
  const std::string marked = FontInput();
  // The same font with a few more bytes at its end, which a font reader never looks at: a file
  // that is not the one the marked atlas was made from.
  std::vector<std::uint8_t> grown = *files::ReadAllBytes(font_);
  grown.insert(grown.end(), 16, 0);
  ASSERT_TRUE(files::WriteAllBytes(font_, grown));
  EXPECT_TRUE(Make(cache) == Fresh());
  EXPECT_TRUE(cache.Read(kind().cacheName, FontInput())) << "written over for the new font";
  EXPECT_FALSE(cache.Read(kind().cacheName, marked));
}

// How a kept file can go wrong: each turns the good file's bytes into a bad one.
struct AtlasDamage {
  const char* label;
  std::function<void(std::vector<std::uint8_t>&)> apply;
};

const AtlasDamage kAtlasDamages[] = {
    {"empty", [](auto& b) { b.clear(); }},
    {"cut inside the header", [](auto& b) { b.resize(6); }},
    {"cut inside the key", [](auto& b) { b.resize(20); }},
    {"cut in half", [](auto& b) { b.resize(b.size() / 2); }},
    {"one byte short", [](auto& b) { b.pop_back(); }},
    {"bytes after the end", [](auto& b) { b.insert(b.end(), 8, 0); }},
    {"a byte of the picture changed", [](auto& b) { b[b.size() - 100] ^= 0x5a; }},
    {"a byte of the key changed", [](auto& b) { b[14] ^= 0x01; }},
    {"another magic", [](auto& b) { b[0] = 'X'; }},
    {"a key length past the file", [](auto& b) { b[8] = b[9] = b[10] = b[11] = 0xff; }},
    {"a text file",
     [](auto& b) {
       b.assign({'h', 'e', 'l', 'l', 'o', '\n'});
     }},
    {"a picture file",
     [](auto& b) {
       b = EncodePng(Image(4, 4, Rgba8{1, 2, 3, 4}));
     }},
};

TEST_P(AtlasCacheTest, ADamagedCutOrForeignFileIsMadeAgainAndWrittenOver) {
  const AtlasCache cache(Folder());
  Make(cache);
  const std::string path = cache.PathOf(kind().cacheName);
  const std::vector<std::uint8_t> good = *files::ReadAllBytes(path);
  for (const AtlasDamage& damage : kAtlasDamages) {
    SCOPED_TRACE(damage.label);
    std::vector<std::uint8_t> bad = good;
    damage.apply(bad);
    ASSERT_TRUE(files::WriteAllBytes(path, bad));
    EXPECT_TRUE(Make(cache) == Fresh());
    EXPECT_TRUE(files::ReadAllBytes(path) == good) << "the file is written over";
  }
}

// A glyph payload: four metrics, the count, then per glyph five whole numbers (codepoint,
// origin, size) and five floats; after them the image's width and height.
constexpr size_t kGlyphRecord = 40;
constexpr size_t kFirstGlyph = 20;
void PutWord(std::vector<std::uint8_t>& bytes, size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = std::uint8_t(value >> (8 * i));
}
std::uint32_t GetWord(const std::vector<std::uint8_t>& bytes, size_t at) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= std::uint32_t(bytes[at + size_t(i)]) << (8 * i);
  return value;
}
size_t GlyphField(size_t glyph, size_t field) {
  return kFirstGlyph + glyph * kGlyphRecord + field * 4;
}

// Payloads whose checksum holds but whose atlas does not add up.
const AtlasDamage kGlyphPayloadDamages[] = {
    {"a metric that is not a number", [](auto& b) { PutWord(b, 0, 0x7fc00000u); }},
    {"an infinite advance", [](auto& b) { PutWord(b, GlyphField(33, 9), 0x7f800000u); }},
    {"too few glyphs", [](auto& b) { PutWord(b, 16, 94); }},
    {"ASCII out of order", [](auto& b) { PutWord(b, GlyphField(0, 0), 33); }},
    {"a glyph beyond ASCII inside it", [](auto& b) { PutWord(b, GlyphField(95, 0), 65); }},
    {"a glyph beyond ASCII twice",
     [](auto& b) { PutWord(b, GlyphField(96, 0), GetWord(b, GlyphField(95, 0))); }},
    {"a glyph past the right edge", [](auto& b) { PutWord(b, GlyphField(33, 1), 1020); }},
    {"a glyph above the top", [](auto& b) { PutWord(b, GlyphField(33, 2), 0x7ffffff0u); }},
    {"a glyph left of the image", [](auto& b) { PutWord(b, GlyphField(33, 1), 0xffffffffu); }},
    {"a negative size", [](auto& b) { PutWord(b, GlyphField(33, 4), 0xfffffff0u); }},
    {"another width",
     [](auto& b) { PutWord(b, kFirstGlyph + GetWord(b, 16) * kGlyphRecord, 512); }},
    {"no height", [](auto& b) { PutWord(b, kFirstGlyph + GetWord(b, 16) * kGlyphRecord + 4, 0); }},
};

const AtlasDamage kSpritePayloadDamages[] = {
    {"another width", [](auto& b) { PutWord(b, 0, GetWord(b, 0) + 1); }},
    {"another height", [](auto& b) { PutWord(b, 4, GetWord(b, 4) - 1); }},
    {"no height", [](auto& b) { PutWord(b, 4, 0); }},
};

// Any atlas payload of another length.
const AtlasDamage kPayloadCuts[] = {
    {"empty", [](auto& b) { b.clear(); }},
    {"cut in the middle", [](auto& b) { b.resize(b.size() / 2); }},
    {"one byte short", [](auto& b) { b.pop_back(); }},
    {"one byte more", [](auto& b) { b.push_back(0); }},
};

TEST_P(AtlasCacheTest, AWellFormedFileWhoseAtlasDoesNotAddUpIsMadeAgain) {
  const AtlasCache cache(Folder());
  Make(cache);
  const std::vector<std::uint8_t> payload = *cache.Read(kind().cacheName, FontInput());
  std::vector<const AtlasDamage*> damages;
  for (const AtlasDamage& damage : kPayloadCuts) damages.push_back(&damage);
  if (Glyphs())
    for (const AtlasDamage& damage : kGlyphPayloadDamages) damages.push_back(&damage);
  else
    for (const AtlasDamage& damage : kSpritePayloadDamages) damages.push_back(&damage);
  for (const AtlasDamage* damage : damages) {
    SCOPED_TRACE(damage->label);
    std::vector<std::uint8_t> bad = payload;
    damage->apply(bad);
    cache.Write(kind().cacheName, FontInput(), bad);
    files::WaitForBackgroundWrites();
    EXPECT_TRUE(Make(cache) == Fresh());
    EXPECT_TRUE(cache.Read(kind().cacheName, FontInput()) == payload) << "written over";
  }
}

TEST_P(AtlasCacheTest, AFolderThatCannotBeWrittenStillGivesTheAtlas) {
  fs::create_directories(Folder());
  const UnwritablePath locked(Folder());
  if (!locked.Works()) GTEST_SKIP() << "the folder cannot be made unwritable here";
  const AtlasCache cache(Folder());
  EXPECT_TRUE(Make(cache) == Fresh());
  EXPECT_FALSE(files::Exists(cache.PathOf(kind().cacheName)));
  // A file in the folder's place: no folder can be made there.
  const AtlasCache blocked((root_ / "font.ttf").string());
  EXPECT_TRUE(Make(blocked) == Fresh());
}

INSTANTIATE_TEST_SUITE_P(BothAtlases, AtlasCacheTest, ::testing::Values(kGlyphKind, kSpriteKind),
                         [](const auto& info) { return std::string(info.param.label); });
INSTANTIATE_TEST_SUITE_P(Glyphs, AtlasCacheFontTest, ::testing::Values(kGlyphKind),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace platform
