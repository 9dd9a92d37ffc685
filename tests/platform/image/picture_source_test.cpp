// Picture sources (parsing and its errors), the colour count a level sees, the compiled picture
// set and its check, and the game's real pictures.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/image/image.h"
#include "platform/image/picture_source.h"
#include "platform/storage/json.h"
#include "platform/storage/storage.h"
#include "support/test_pictures.h"

namespace {

namespace fs = std::filesystem;
namespace files = platform::files;
using platform::Image;
using platform::ParsePictureSource;
using platform::PictureSource;
using platform::PictureSourceResult;
using platform::Rgba8;

// Small source texts go through ParsePictureSource, and the returned picture or error text is
// compared with what the grid and palette spell out. The folder tests do the same one level up:
// LoadPictureSources reads a temporary folder, WriteCompiledPictures turns the result into PNGs
// and a catalogue, and CheckCompiledPictures compares those files with the loaded pictures, so
// loading has to come first. The last test runs the load and the check on the game's own folder
// and writes nothing there. Two parser tests depend on the exact text of this source.
constexpr const char* kGoodSource =
    "# a comment before everything\n"
    "id: tiny-flag\n"
    "name: Tiny Flag\n"
    "R = #ff0000   # red\n"
    "G = #00ff0080\n"
    "---\n"
    "RR.\n"
    "RGG\n"
    "\n";

TEST(PictureSourceTest, ParsesHeaderPaletteAndGridBottomRowFirst) {
  const PictureSourceResult result = ParsePictureSource(kGoodSource);
  ASSERT_TRUE(result.Ok()) << result.error;
  const PictureSource& picture = *result.picture;
  EXPECT_EQ(picture.id, "tiny-flag");
  EXPECT_EQ(picture.name, "Tiny Flag");
  ASSERT_EQ(picture.image.Width(), 3);
  ASSERT_EQ(picture.image.Height(), 2);
  // Six hex digits give alpha 255, while eight carry it last, so #00ff0080 has alpha 0x80 = 128.
  // The bottom line RGG comes out first as r, g, g, then RR. as r, r, clear.
  const Rgba8 r{255, 0, 0, 255}, g{0, 255, 0, 128}, clear{};
  // The grid's last line is pixel row 0.
  EXPECT_EQ(picture.image.Pixels(), (std::vector<Rgba8>{r, g, g, r, r, clear}));
}

TEST(PictureSourceTest, WindowsLineEndingsAndTrailingBlanksAreAccepted) {
  std::string text = kGoodSource;
  std::string crlf;
  // Every line break becomes a carriage return plus line feed, including the one on the empty last
  // line, so blank lines after the grid are tested in this form too.
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  const PictureSourceResult result = ParsePictureSource(crlf + "  \r\n");
  ASSERT_TRUE(result.Ok()) << result.error;
  // Comparing with the plain parse would expose a carriage return that had been read as an extra
  // grid column.
  EXPECT_EQ(result.picture->image, ParsePictureSource(kGoodSource).picture->image);
}

TEST(PictureSourceTest, BadSourcesAreRefusedWithTheReason) {
  const std::string header = "id: bad\nname: Bad\nA = #102030\n";  // lines 1-3
  const struct {
    const char* what;
    std::string text;
    // Only a part of the error text, so the rest of the wording can change without breaking the
    // case.
    const char* fragment;
  } cases[] = {
      {"unknown character", header + "---\nAA\nAx\n", "line 6: unknown character 'x' in column 2"},
      {"space in the grid", header + "---\nA A\n", "line 5: unknown character ' '"},
      {"ragged rows", header + "---\nAAA\nAA\nAAA\n", "line 6: ragged rows"},
      {"blank row inside the grid", header + "---\nAA\n\nAA\n", "line 6: ragged rows"},
      {"missing id", "name: Bad\nA = #102030\n---\nA\n", "missing 'id: ...'"},
      {"missing name", "id: bad\nA = #102030\n---\nA\n", "missing 'name: ...'"},
      {"empty name", "id: bad\nname:\nA = #102030\n---\nA\n", "line 2: empty name"},
      {"id with capitals", "id: Bad\nname: Bad\nA = #102030\n---\nA\n", "line 1: id 'Bad'"},
      {"id with spaces", "id: big bad\nname: Bad\nA = #102030\n---\nA\n", "id 'big bad'"},
      {"id with a double dash", "id: a--b\nname: Bad\nA = #102030\n---\nA\n", "id 'a--b'"},
      {"second id", "id: a\nid: b\nname: B\nA = #102030\n---\nA\n", "line 2: second 'id:'"},
      {"unknown field", header + "size: 3\n---\nA\n", "line 4: unknown field 'size'"},
      {"neither field nor colour", header + "hello\n---\nA\n", "line 4: expected"},
      {"short colour", header + "B = #12345\n---\nAB\n", "line 4: bad colour '#12345'"},
      {"non-hex colour", header + "B = #gg0000\n---\nAB\n", "bad colour '#gg0000'"},
      {"named colour", header + "B = red\n---\nAB\n", "bad colour 'red'"},
      {"text after colour", header + "B = #ff0000 red\n---\nAB\n", "unexpected text"},
      {"transparent colour", header + "B = #ff000000\n---\nAB\n", "alpha 00"},
      {"dot in the palette", header + ". = #ff0000\n---\nA\n", "palette character '.'"},
      {"duplicate palette character", header + "A = #ff0000\n---\nA\n",
       "line 4: duplicate palette character 'A', first defined on line 3"},
      {"colours that would merge", header + "B = #292f49\n---\nAB\n",
       "line 4: colour #292f49 of 'B' is within 0.1"},
      {"unused palette character", header + "B = #ff0000\n---\nAA\n",
       "line 4: palette character 'B' is never used"},
      {"no separator", header, "empty grid: no '---'"},
      {"no rows", header + "---\n\n\n", "empty grid: no rows"},
      {"only transparent pixels", "id: bad\nname: Bad\n---\n...\n", "empty grid: no pixel"},
  };
  // The checks in this loop are non-fatal, so one run reports every case that fails, each labelled
  // with its description.
  for (const auto& c : cases) {
    const PictureSourceResult result = ParsePictureSource(c.text);
    EXPECT_FALSE(result.Ok()) << c.what;
    EXPECT_NE(result.error.find(c.fragment), std::string::npos)
        << c.what << ": got \"" << result.error << "\", expected \"" << c.fragment << "\"";
  }
}

// Colours one channel step (26 of 255, just over 0.1) apart stay apart; 25 steps merge.
TEST(PictureSourceTest, PaletteColoursJustApartAreAccepted) {
  // 0x1a is 26, and 26/255 = 0.102 lies just over the limit of 0.1; 0x19 is 25, and 0.098 lies
  // under it, so the second source is refused.
  const PictureSourceResult apart =
      ParsePictureSource("id: a\nname: A\nA = #000000\nB = #1a0000\n---\nAB\n");
  ASSERT_TRUE(apart.Ok()) << apart.error;
  // The parser and the colour count have to agree: two palette entries that are accepted must also
  // count as two colours in the picture.
  EXPECT_EQ(platform::DistinctColours(apart.picture->image).size(), 2u);
  EXPECT_FALSE(ParsePictureSource("id: a\nname: A\nA = #000000\nB = #190000\n---\nAB\n").Ok());
}


TEST(DistinctColoursTest, MatchesAgainstEachColoursFirstPixel) {
  // 0.08 (20/255) from the first colour joins it; 0.16 from the first, though only 0.08 from
  // the joined pixel, starts a new colour.
  const Image chain = PixelRow({{100, 0, 0, 255}, {120, 0, 0, 255}, {140, 0, 0, 255}});
  const std::vector<glm::vec4> colours = platform::DistinctColours(chain);
  // The result lists colours in the order they first appear, as the first pixel's own value scaled
  // to 0..1. The pixel with red 120 therefore leaves no entry.
  ASSERT_EQ(colours.size(), 2u);
  EXPECT_FLOAT_EQ(colours[0].r, 100 / 255.0f);
  EXPECT_FLOAT_EQ(colours[1].r, 140 / 255.0f);
}

TEST(DistinctColoursTest, AlphaIsNotComparedButAlphaZeroIsSkipped) {
  // Both alpha 0 pixels drop out, even the 200 grey that would have been a third colour. The 9
  // grey with alpha 1 joins the opaque one before it, whose alpha stays in the entry, and 60 is
  // 51/255 = 0.2 away from 9, so it starts the second colour.
  const Image image =
      PixelRow({{0, 0, 0, 0}, {9, 9, 9, 255}, {9, 9, 9, 1}, {200, 200, 200, 0}, {60, 60, 60, 255}});
  const std::vector<glm::vec4> colours = platform::DistinctColours(image);
  ASSERT_EQ(colours.size(), 2u);
  EXPECT_FLOAT_EQ(colours[0].a, 1.0f);
  EXPECT_FLOAT_EQ(colours[1].r, 60 / 255.0f);
}

// A pictures folder made per test: src/order.txt and sources, compiled files beside them.
class PictureSetTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X characters in place and creates the folder, so the pattern has
    // to be a writable string and holds the real path only after the call.
    std::string pattern = (fs::temp_directory_path() / "tessera-pictures-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    ASSERT_TRUE(files::CreateFolder(dir_ + "/src"));
    Source("dot", "id: dot\nname: Dot\nA = #ff0000\n---\nA\n");
    Source("bar", "id: bar\nname: Bar\nA = #0000ff\nB = #ffffff\n---\nAB\nBA\n");
    // The list runs opposite to the order in which the two sources were written, and its comment
    // and blank line must not count as pictures.
    Order("bar\n# a comment\n\ndot\n");
  }
  void TearDown() override {
    // The overload taking an error code does not throw on a file system error, so a failed
    // clean-up cannot fail the test.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  // The file name comes from id and the content from text, which lets a test make the two
  // disagree. A failed ASSERT returns from this helper only, not from the test that called it.
  void Source(const std::string& id, const std::string& text) {
    ASSERT_TRUE(files::WriteAllText(dir_ + "/src/" + id + ".txt", text));
  }
  void Order(const std::string& text) {
    ASSERT_TRUE(files::WriteAllText(dir_ + "/src/order.txt", text));
  }
  // Puts a whole report into one string, so a single find covers all its lines and a failure can
  // print it in full.
  static std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    return out;
  }
  std::string dir_;
};

TEST_F(PictureSetTest, CompiledSetChecksCleanAndFollowsTheOrderList) {
  const platform::PictureSet set = platform::LoadPictureSources(dir_);
  ASSERT_TRUE(set.Ok()) << Joined(set.errors);
  ASSERT_EQ(set.pictures.size(), 2u);
  EXPECT_EQ(set.pictures[0].id, "bar");
  EXPECT_EQ(set.pictures[1].id, "dot");
  // Checked before anything is compiled, so a check that always came back empty could not pass
  // this test.
  EXPECT_FALSE(platform::CheckCompiledPictures(dir_, set.pictures).empty()) << "nothing compiled";

  ASSERT_TRUE(platform::WriteCompiledPictures(dir_, set.pictures).empty());
  EXPECT_TRUE(platform::CheckCompiledPictures(dir_, set.pictures).empty())
      << Joined(platform::CheckCompiledPictures(dir_, set.pictures));
  const auto catalogue = platform::FromJson<std::vector<platform::PictureCatalogueEntry>>(
      *files::ReadAllText(dir_ + "/pictures.json"));
  ASSERT_EQ(catalogue.size(), 2u);
  EXPECT_EQ(catalogue[0].ArtId, "bar");
  EXPECT_EQ(catalogue[0].ArtName, "Bar");
  EXPECT_EQ(catalogue[0].Image, "bar.png");
  // The PNG is decoded again and compared pixel by pixel. The rows AB and BA differ when swapped,
  // so a picture written upside down would not match.
  const platform::ImageResult bar = platform::LoadPngFile(dir_ + "/bar.png");
  ASSERT_TRUE(bar.Ok());
  EXPECT_EQ(*bar.image, set.pictures[0].image);
}

TEST_F(PictureSetTest, CheckNamesEveryStaleFile) {
  const platform::PictureSet set = platform::LoadPictureSources(dir_);
  ASSERT_TRUE(platform::WriteCompiledPictures(dir_, set.pictures).empty());

  Image changed = set.pictures[0].image;
  // In the grid AB over BA this pixel is the white B, so painting it black makes exactly one pixel
  // differ.
  changed.SetPixel(1, 1, Rgba8{0, 0, 0, 255});
  ASSERT_TRUE(platform::SavePngFile(dir_ + "/bar.png", changed));
  // The colour is still right and only the width is wrong, which has to be reported as a size
  // difference and not as a pixel count.
  ASSERT_TRUE(platform::SavePngFile(dir_ + "/dot.png", Image(2, 1, Rgba8{255, 0, 0, 255})));
  ASSERT_TRUE(platform::SavePngFile(dir_ + "/old.png", Image(1, 1)));
  ASSERT_TRUE(files::WriteAllText(dir_ + "/pictures.json", "[]\n"));

  // All four faults are present at once, so the check may not stop at the first one it meets.
  const std::string report = Joined(platform::CheckCompiledPictures(dir_, set.pictures));
  EXPECT_NE(report.find("bar.png: 1 pixels differ"), std::string::npos) << report;
  EXPECT_NE(report.find("dot.png: is 2x1, src/dot.txt gives 1x1"), std::string::npos) << report;
  EXPECT_NE(report.find("old.png: no source"), std::string::npos) << report;
  EXPECT_NE(report.find("pictures.json: differs"), std::string::npos) << report;

  fs::remove(dir_ + "/dot.png");
  EXPECT_NE(Joined(platform::CheckCompiledPictures(dir_, set.pictures)).find("dot.png: missing"),
            std::string::npos);

  // Compiling again repairs everything and removes the PNG without a source.
  ASSERT_TRUE(platform::WriteCompiledPictures(dir_, set.pictures).empty());
  EXPECT_TRUE(platform::CheckCompiledPictures(dir_, set.pictures).empty());
  EXPECT_FALSE(files::Exists(dir_ + "/old.png"));
}

TEST_F(PictureSetTest, OrderListAndSourcesMustAgree) {
  Source("stray", "id: stray\nname: Stray\nA = #ff0000\n---\nA\n");
  Source("wrong", "id: right\nname: Wrong\nA = #ff0000\n---\nA\n");
  Source("broken", "id: broken\nname: Broken\n---\nA\n");
  Order("bar\ndot\nbar\nwrong\nbroken\nmissing\nNot An Id\n");
  const platform::PictureSet set = platform::LoadPictureSources(dir_);
  const std::string report = Joined(set.errors);
  for (const char* fragment :
       {"order.txt: line 3: 'bar' is listed twice (first on line 1)",
        "wrong.txt: its id is 'right'", "broken.txt: line 4: unknown character 'A'",
        "missing.txt: listed in order.txt but cannot be read", "line 7: 'Not An Id' is not",
        "stray.txt: not listed in order.txt"}) {
    EXPECT_NE(report.find(fragment), std::string::npos) << fragment << "\nin:\n" << report;
  }
  // The exact count shows that no fault is reported twice and that none brings a follow-up error
  // with it.
  EXPECT_EQ(set.errors.size(), 6u) << report;
  EXPECT_EQ(set.pictures.size(), 2u) << "the good sources still load";

  // Without the list there is no order to follow, so loading fails even though the source files
  // are still there.
  fs::remove(dir_ + "/src/order.txt");
  EXPECT_FALSE(platform::LoadPictureSources(dir_).Ok());
}

// The game's own pictures: every source loads, the compiled PNGs and catalogue are current, and
// each picture is playable (size, colour count), easiest first, with a few large ones for later.
TEST(GamePicturesTest, SourcesCompiledFilesAndLimits) {
  const std::string folder = platform::PicturesFolder();
  const platform::PictureSet set = platform::LoadPictureSources(folder);
  std::string errors;
  for (const std::string& error : set.errors) errors += error + "\n";
  ASSERT_TRUE(set.Ok()) << errors;
  // A lower bound, so pictures can be added without touching the test. It also guarantees that
  // front() below has an element to return.
  ASSERT_GE(set.pictures.size(), 26u);

  std::string stale;
  for (const std::string& line : platform::CheckCompiledPictures(folder, set.pictures))
    stale += line + "\n";
  EXPECT_TRUE(stale.empty()) << stale << "run tessera-picture-compile";

  std::set<std::string> ids;
  int large = 0;
  for (const PictureSource& picture : set.pictures) {
    SCOPED_TRACE(picture.id);
    // insert returns false in second when the id is already in the set.
    EXPECT_TRUE(ids.insert(picture.id).second) << "duplicate id";
    EXPECT_GE(picture.image.Width(), 10);
    EXPECT_LE(picture.image.Width(), 96);
    EXPECT_GE(picture.image.Height(), 10);
    EXPECT_LE(picture.image.Height(), 96);
    const std::size_t colours = platform::DistinctColours(picture.image).size();
    EXPECT_GE(colours, 3u);
    EXPECT_LE(colours, 16u);
    // Both sides must reach 64, so a 96x60 picture does not count as large.
    if (picture.image.Width() >= 64 && picture.image.Height() >= 64) ++large;
  }
  EXPECT_GE(large, 3) << "pictures of 64x64 or more";
  // The limits from the loop hold here too, so the first picture is 10 to 12 pixels on each side
  // and has three or four colours.
  const PictureSource& first = set.pictures.front();
  EXPECT_LE(first.image.Width(), 12);
  EXPECT_LE(first.image.Height(), 12);
  EXPECT_LE(platform::DistinctColours(first.image).size(), 4u);
}

}  // namespace
