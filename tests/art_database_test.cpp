// The picture database: the game's own catalogue, look-up by id, and catalogues with entries
// that cannot be used.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "level/art_database.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/image/image.h"
#include "platform/image/picture_source.h"
#include "platform/storage/json.h"
#include "platform/storage/storage.h"

namespace {

// Gives each test a world with one ArtDatabase in it. The world owns the component, so `database`
// is a borrowed pointer that must not be used once its object is destroyed.
class ArtDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // No frame has to run before the tests use the database: they call it directly, and the last
    // test finds the static instance already set.
    database = &world.CreateObject("ArtDatabase").AddComponent<ArtDatabase>();
  }

  // A folder of its own under the test's data folder, for catalogues made here.
  std::string Folder(const std::string& name) {
    const std::string folder = platform::DataFolder() + "/" + name;
    platform::files::CreateFolder(folder);
    return folder;
  }

  platform::World world;
  ArtDatabase* database = nullptr;
};

TEST_F(ArtDatabaseTest, LoadsEveryPictureOfTheGameCatalogue) {
  const std::string path = platform::AssetsFolder() + "/pictures/pictures.json";
  // The expected values are read from the catalogue itself, so adding a picture there needs no
  // change here. The dereference relies on the file being readable.
  const platform::Json catalogue = platform::Json::parse(*platform::files::ReadAllText(path));
  platform::LogCapture log;
  EXPECT_EQ(database->LoadCatalogue(path), static_cast<int>(catalogue.size()));
  EXPECT_FALSE(log.Contains(platform::LogLevel::Error, ""));
  ASSERT_EQ(database->PixelArtImages.size(), catalogue.size());
  for (size_t i = 0; i < catalogue.size(); ++i) {
    const std::string id = catalogue[i]["ArtId"].get<std::string>();
    PixelArtImage* picture = database->GetPixelArtObject(id);
    ASSERT_NE(picture, nullptr) << id;
    // The look-up must return the very object that PixelArtImages owns, at the same index as its
    // entry.
    EXPECT_EQ(picture, database->PixelArtImages[i].get());  // catalogue order
    EXPECT_EQ(picture->ArtName, catalogue[i]["ArtName"].get<std::string>());
    EXPECT_GT(picture->Image.Width(), 0);
    EXPECT_LE(picture->Image.Width(), ArtDatabase::kMaxSide);
    EXPECT_LE(picture->Image.Height(), ArtDatabase::kMaxSide);
  }
}

TEST_F(ArtDatabaseTest, LooksUpByExactId) {
  ASSERT_TRUE(database->AddPicture("cat", "Cat", platform::Image(2, 2, {1, 2, 3, 255})));
  // "cat-face" starts with "cat", so a look-up by prefix would confuse the two. The misses below
  // cover a different case, a trailing space and an empty id.
  ASSERT_TRUE(database->AddPicture("cat-face", "Cat Face", platform::Image(1, 1, {1, 2, 3, 255})));
  EXPECT_EQ(database->GetPixelArtObject("cat")->ArtName, "Cat");
  EXPECT_EQ(database->GetPixelArtObject("cat-face")->ArtName, "Cat Face");
  EXPECT_EQ(database->GetPixelArtObject("Cat"), nullptr);
  EXPECT_EQ(database->GetPixelArtObject("cat "), nullptr);
  EXPECT_EQ(database->GetPixelArtObject(""), nullptr);
  // Addresses stay put as pictures are added: levels hold on to them.
  PixelArtImage* cat = database->GetPixelArtObject("cat");
  for (int i = 0; i < 40; ++i)
    database->AddPicture("extra" + std::to_string(i), "", platform::Image(1, 1, {9, 9, 9, 9}));
  // A growing vector moves its elements, but PixelArtImages holds smart pointers, so only those
  // move and the picture behind `cat` stays where it is.
  EXPECT_EQ(database->GetPixelArtObject("cat"), cat);
}

TEST_F(ArtDatabaseTest, UnusableEntriesAreLoggedAndLeftOut) {
  const std::string folder = Folder("catalogue");
  auto png = [&](const std::string& name, const platform::Image& image) {
    ASSERT_TRUE(platform::SavePngFile(folder + "/" + name, image));
  };
  platform::Image good(3, 2, {0, 0, 0, 0});
  // A single opaque pixel is enough to make a picture usable. The next file has a colour but alpha
  // 0 throughout, which is not.
  good.SetPixel(1, 1, {200, 10, 10, 255});
  png("good.png", good);
  png("clear.png", platform::Image(4, 4, {10, 20, 30, 0}));
  // One pixel over the limit, against "largest.png" exactly at it on both sides, so a limit that
  // is off by one shows up either way.
  png("wide.png", platform::Image(513, 2, {10, 20, 30, 255}));
  png("largest.png", platform::Image(512, 512, {10, 20, 30, 255}));
  platform::files::WriteAllText(folder + "/text.png", "this is not a picture");
  std::vector<std::uint8_t> cut = platform::EncodePng(good);
  // Half a PNG still starts with a valid header and fails only when its data runs out, while
  // "text.png" is wrong from its first bytes.
  cut.resize(cut.size() / 2);
  platform::files::WriteAllBytes(folder + "/cut.png", cut);
  platform::files::WriteAllText(platform::DataFolder() + "/outside.png", "x");

  platform::files::WriteAllText(folder + "/pictures.json", R"([
    {"ArtId":"good","ArtName":"Good","Image":"good.png"},
    {"ArtId":"clear","ArtName":"Clear","Image":"clear.png"},
    {"ArtId":"wide","ArtName":"Wide","Image":"wide.png"},
    {"ArtId":"text","ArtName":"Text","Image":"text.png"},
    {"ArtId":"cut","ArtName":"Cut","Image":"cut.png"},
    {"ArtId":"missing","ArtName":"Missing","Image":"missing.png"},
    {"ArtId":"escape","ArtName":"Escape","Image":"../outside.png"},
    {"ArtName":"No id","Image":"good.png"},
    {"ArtId":"noimage","ArtName":"No image"},
    {"ArtId":7,"ArtName":"Number","Image":"good.png"},
    "just text",
    {"ArtId":"good","ArtName":"Twice","Image":"good.png"},
    {"ArtId":"largest","Image":"largest.png"}
  ])");
  platform::LogCapture log;
  // Of the thirteen entries only the first "good" and "largest" are taken. The other eleven are
  // dropped without stopping the load, since "largest" comes last.
  EXPECT_EQ(database->LoadCatalogue(folder + "/pictures.json"), 2);
  ASSERT_EQ(database->PixelArtImages.size(), 2u);
  // The first entry with an id wins: the later one named "Twice" must not replace it.
  EXPECT_EQ(database->GetPixelArtObject("good")->ArtName, "Good");
  EXPECT_EQ(database->GetPixelArtObject("good")->Image, good);
  EXPECT_EQ(database->GetPixelArtObject("largest")->ArtName, "largest");  // no name: the id
  // Entries without a usable id cannot be looked up, so they are missing from this list and show
  // only in the count of error lines below.
  for (const char* id : {"clear", "wide", "text", "cut", "missing", "escape", "noimage"}) {
    EXPECT_EQ(database->GetPixelArtObject(id), nullptr) << id;
    EXPECT_TRUE(log.Contains(platform::LogLevel::Error, std::string("'") + id + "'") ||
                log.Contains(platform::LogLevel::Error, "entry"))
        << id;
  }
  EXPECT_TRUE(log.Contains(platform::LogLevel::Error, "no opaque pixel"));
  EXPECT_TRUE(log.Contains(platform::LogLevel::Error, "larger than 512x512"));
  EXPECT_TRUE(log.Contains(platform::LogLevel::Error, "listed twice"));
  int errorLines = 0;
  for (const platform::LogLine& line : log.Lines())
    errorLines += line.level == platform::LogLevel::Error;
  EXPECT_EQ(errorLines, 11);  // one per entry left out
}

// The picture compiler and the game take the same pictures: a source the compiler accepts is
// played, and one the game would drop is refused by the compiler with the game's message.
TEST_F(ArtDatabaseTest, CompilerAndGameShareOneSizeLimit) {
  const struct {
    int width;
    int height;
    bool playable;
  } cases[] = {
      {512, 1, true}, {1, 512, true}, {513, 1, false}, {600, 4, false}, {3, 513, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    std::string source = "id: big\nname: Big\nA = #ff0000\n---\n";
    // One line of A's per pixel row, so the 3x513 case becomes 513 lines of "AAA" and the compiler
    // sees the same size as the image given to the game.
    for (int row = 0; row < c.height; ++row) source += std::string(c.width, 'A') + "\n";
    const platform::PictureSourceResult compiled = platform::ParsePictureSource(source);
    // A new capture for each case, so that a message from an earlier size cannot satisfy the check
    // below.
    platform::LogCapture log;
    const bool added =
        database->AddPicture("big", "Big", platform::Image(c.width, c.height, {255, 0, 0, 255}));
    EXPECT_EQ(compiled.Ok(), c.playable) << compiled.error;
    EXPECT_EQ(added, c.playable);
    if (c.playable) {
      // The rows reuse the id "big", so an accepted picture is taken out again before the next
      // one. No refusal message is expected here, hence the continue.
      database->PixelArtImages.clear();
      continue;
    }
    // For 513x1 this gives "the image is 513x1, larger than 512x512". One side over the limit is
    // enough. The text is searched for within the error, which may hold more around it.
    const std::string message = "the image is " + std::to_string(c.width) + "x" +
                                std::to_string(c.height) + ", larger than 512x512";
    EXPECT_NE(compiled.error.find(message), std::string::npos) << compiled.error;
    EXPECT_TRUE(log.Contains(platform::LogLevel::Error, message));
  }
}

// Ids become file names and store keys: the compiler and the game refuse the same ids with the
// same message, whether they come from a source, the play order or the catalogue.
TEST_F(ArtDatabaseTest, CompilerAndGameRefuseIdsThatCouldLeadAPathElsewhere) {
  // `id` is a std::string so that it can hold a zero byte: the row with "nul\0byte" passes the
  // length 8, because a plain literal would end at "nul". The rows of 64 and 65 letters stand on
  // either side of the length limit.
  const struct {
    std::string id;
    const char* problem;  // null: the id is taken
  } cases[] = {
      {"a/b", "holds '/'"},
      {"a\\b", "holds '\\'"},
      {"..", "holds \"..\""},
      {"up..down", "holds \"..\""},
      {std::string("nul\0byte", 8), "control character 0x00"},
      {"tab\tin", "control character 0x09"},
      {"del\x7f", "control character 0x7f"},
      {std::string(65, 'a'), "longer than 64 bytes"},
      {std::string(64, 'a'), nullptr},
      {"cat-face", nullptr},
  };
  // A picture that is fine in itself, so a refusal below can only come from the id.
  const platform::Image pixel(1, 1, {200, 10, 10, 255});
  for (const auto& c : cases) {
    // The trace uses the printable form, as some of these ids hold control characters.
    SCOPED_TRACE(platform::PrintablePictureId(c.id));
    EXPECT_EQ(platform::PictureIdProblem(c.id).empty(), c.problem == nullptr);
    platform::LogCapture log;
    EXPECT_EQ(database->AddPicture(c.id, "Name", pixel), c.problem == nullptr);
    const platform::PictureSourceResult compiled =
        platform::ParsePictureSource("id: " + c.id + "\nname: Name\nA = #ff0000\n---\nA\n");
    EXPECT_EQ(compiled.Ok(), c.problem == nullptr) << compiled.error;
    // Accepted ids have a null `problem`, which must not reach the text searches below.
    if (!c.problem) continue;
    EXPECT_EQ(database->GetPixelArtObject(c.id), nullptr);
    EXPECT_TRUE(log.Contains(platform::LogLevel::Error, c.problem));
    EXPECT_NE(compiled.error.find(c.problem), std::string::npos) << compiled.error;
    EXPECT_EQ(log.Lines().back().text.find('\0'), std::string::npos);  // shown escaped
  }

  // The play order of the sources and the game's catalogue go through the same check.
  const std::string folder = Folder("ids");
  platform::files::CreateFolder(folder + "/src");
  platform::files::WriteAllText(folder + "/src/order.txt", "up..escape\n");
  const platform::PictureSet set = platform::LoadPictureSources(folder);
  // errors.front() needs at least one error, so the test stops here if there is none.
  ASSERT_FALSE(set.Ok());
  EXPECT_NE(set.errors.front().find("holds \"..\""), std::string::npos) << set.errors.front();
  ASSERT_TRUE(platform::SavePngFile(folder + "/dot.png", pixel));
  platform::files::WriteAllText(folder + "/pictures.json", R"([
    {"ArtId":"..\\dot","Image":"dot.png"},
    {"ArtId":"a\u0000b","Image":"dot.png"},
    {"ArtId":"dot","Image":"dot.png"}
  ])");
  platform::LogCapture log;
  // The result counts what this call loaded, not what the database holds: the two ids accepted in
  // the loop above are still there, yet 1 is expected.
  EXPECT_EQ(database->LoadCatalogue(folder + "/pictures.json"), 1);
  EXPECT_NE(database->GetPixelArtObject("dot"), nullptr);
  // This id breaks two rules, and the backslash is the one reported, not the "..".
  EXPECT_TRUE(log.Contains(platform::LogLevel::Error, "'..\\dot' holds '\\'"));
  EXPECT_TRUE(log.Contains(platform::LogLevel::Error, "'a\\x00b' holds the control character"));
}

TEST_F(ArtDatabaseTest, UnreadableCataloguesLoadNothing) {
  const std::string folder = Folder("broken");
  platform::files::WriteAllText(folder + "/notjson.json", "[{\"ArtId\":");
  // The entry is complete in itself and the JSON is valid. It is refused because the outermost
  // value is an object and not a list.
  platform::files::WriteAllText(folder + "/object.json", R"({"ArtId":"a","Image":"a.png"})");
  for (const std::string name : {"notjson.json", "object.json", "absent.json"}) {
    SCOPED_TRACE(name);
    platform::LogCapture log;
    EXPECT_EQ(database->LoadCatalogue(folder + "/" + name), 0);
    EXPECT_TRUE(database->PixelArtImages.empty());
    EXPECT_TRUE(log.Contains(platform::LogLevel::Error, name));
  }
}

TEST_F(ArtDatabaseTest, OneDatabaseSurvivesSceneLoadsAndALaterCopyRemovesItself) {
  // Creating the component is enough to set the instance, as no frame has run yet.
  EXPECT_EQ(ArtDatabase::instance.get(), database);
  EXPECT_EQ(database->gameObject().sceneId(), platform::World::kPersistentScene);
  platform::GameObject& copy = world.CreateObject("ArtDatabase copy");
  copy.AddComponent<ArtDatabase>();
  // The copy is looked for only after a frame has run. `copy` must not be used from here on, since
  // its whole object goes and not just the component.
  world.RunFrame(platform::Time::kFixedStep);
  EXPECT_EQ(ArtDatabase::instance.get(), database);
  EXPECT_EQ(world.Find("ArtDatabase copy"), nullptr);
}

}  // namespace
