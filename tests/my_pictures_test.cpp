// The player's own pictures: an outside PNG or JPEG made into a picture (scaled in linear light,
// reduced in OKLab, transparent parts empty), refused clearly when it cannot be one, kept in the
// store under ids the game makes, and shown, played and removed on the map's "My pictures"
// canvas across restarts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/game_session.h"
#include "app/my_pictures_ui.h"
#include "game/game_manager.h"
#include "level/art_database.h"
#include "level/my_pictures.h"
#include "level/picture_import.h"
#include "level/pixel_art.h"
#include "map/map_manager.h"
#include "map/pixel_art_block.h"
#include "platform/core/world.h"
#include "platform/image/image.h"
#include "platform/image/picture_source.h"
#include "platform/input/ui_pointer.h"
#include "platform/storage/json.h"
#include "platform/storage/storage.h"
#include "platform/ui/ui.h"
#include "player/autopilot.h"
#include "publisher/remote_config.h"

namespace {

using platform::Image;
using platform::Rgba8;
namespace pi = picture_import;

// A photo-like image: a sky from deep to pale blue, a yellow sun, green ground, a little noise.
Image Photo(int width, int height) {
  // The picture depends on nothing but its size, so two calls give equal images and tests may
  // compare results made from separate calls.
  Image image(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const float up = static_cast<float>(y) / height;  // 0 at the bottom
      // A repeating pattern from -2 to 2, for example 20 % 5 - 2 = -2 at (1, 1). It gives the
      // colour reduction many nearly equal shades to merge.
      const int noise = ((x * 7 + y * 13) % 5) - 2;
      // The sky gets paler towards the bottom. Red stays within 88 to 192 and green within 148 to
      // 232, noise included, so the casts to eight bits cannot wrap.
      Rgba8 p{static_cast<std::uint8_t>(90 + 100 * (1 - up) + noise),
              static_cast<std::uint8_t>(150 + 80 * (1 - up) + noise), 240, 255};
      if (up < 0.3f) p = {static_cast<std::uint8_t>(40 + noise), 120, 30, 255};
      // The sun is drawn last, over the sky. At 640 x 480 its centre is (448, 360) and its radius
      // 48 pixels.
      const float dx = x - width * 0.7f, dy = y - height * 0.75f;
      if (dx * dx + dy * dy < (height * 0.1f) * (height * 0.1f)) p = {255, 215, 60, 255};
      image.SetPixel(x, y, p);
    }
  return image;
}

// The split is at width / 2 in whole pixels, so with an odd width the right part is one column
// wider.
Image Halves(int width, int height, Rgba8 left, Rgba8 right) {
  Image image(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.SetPixel(x, y, x < width / 2 ? left : right);
  return image;
}

// Undoes the sRGB curve for each channel and then converts to OKLab, where distance follows what
// the eye sees. A stored 188 becomes about 0.50 of full light. Alpha plays no part.
pi::Lab LabOf(Rgba8 p) {
  auto linear = [](int c) {
    const float v = c / 255.0f;
    return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
  };
  return pi::LinearToOklab(linear(p.r), linear(p.g), linear(p.b));
}

// ASSERT cannot be used in a function that returns a value. A failure is therefore recorded with
// EXPECT and an empty picture returned, so the caller goes on to its own checks without
// dereferencing a missing result.
pi::Picture Made(const Image& source, pi::Options options = {}) {
  pi::Result result = pi::FromImage(source, options);
  EXPECT_TRUE(result.Ok()) << result.error;
  return result.Ok() ? *result.picture : pi::Picture{};
}

// A PNG whose header claims width x height, with one (wrong) byte of image data: enough for a
// header check, nowhere near the memory it claims.
std::vector<std::uint8_t> PngClaiming(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> png = platform::EncodePng(Image(1, 1, {1, 2, 3, 255}));
  // PNG stores its numbers with the highest byte first: 8000 is written as 00 00 1F 40. The
  // header's checksum is not renewed, so the tests that expect "too large" also need the size to
  // be judged before a checksum mismatch is reported.
  auto put = [&](size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) png[at + k] = static_cast<std::uint8_t>(v >> (24 - 8 * k));
  };
  put(16, width);  // IHDR's data starts after the signature (8), length (4) and type (4)
  put(20, height);
  return png;
}

TEST(PictureImport, APhotoBecomesASmallPictureOfDistinctColoursTheLevelKeepsApart) {
  const Image photo = Photo(640, 480);
  for (const int size : pi::kSizes) {
    // The options are the length of the longer side in cells and the most colours allowed.
    const pi::Picture picture = Made(photo, {size, 12});
    EXPECT_EQ(picture.image.Width(), size);
    // The photo is 4:3, so a size of 64 gives 64 x 48 cells.
    EXPECT_EQ(picture.image.Height(), size * 3 / 4);
    ASSERT_GE(picture.palette.size(), 3u);  // sky shades, sun, ground at least
    EXPECT_LE(picture.palette.size(), 12u);
    // No two colours a player could not tell apart, and none the level would take as one: it
    // makes exactly as many colours (printers) as the palette holds, in the same order.
    for (size_t i = 0; i < picture.palette.size(); ++i)
      for (size_t j = i + 1; j < picture.palette.size(); ++j)
        EXPECT_GE(pi::Distance(LabOf(picture.palette[i]), LabOf(picture.palette[j])),
                  pi::kMergeDistance);
    // Reads the colours back from the finished image the way a level does. Equal counts and equal
    // order mean that an index into the palette and an index into the level's colours name the
    // same colour.
    const std::vector<glm::vec4> level = platform::DistinctColours(picture.image);
    ASSERT_EQ(level.size(), picture.palette.size());
    for (size_t i = 0; i < level.size(); ++i)
      EXPECT_EQ(platform::FromFloat(level[i]), picture.palette[i]) << i;
    EXPECT_TRUE(platform::PictureImageProblem(picture.image).empty());
  }
  // The same file always gives the same picture.
  EXPECT_EQ(Made(photo).image, Made(photo).image);
  // Sky, ground and sun offer more shades than this, so here the limit itself has to bring the
  // number down.
  EXPECT_LE(Made(photo, {48, 4}).palette.size(), 4u);
}

TEST(PictureImport, ScalingAveragesInLinearLightAndLeavesTransparentPartsEmpty) {
  // A fine black and white checkerboard seen from afar is the grey of half the light: sRGB 188,
  // where averaging the stored numbers would give a darker 128.
  Image board(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      board.SetPixel(x, y, (x + y) % 2 ? Rgba8{255, 255, 255, 255} : Rgba8{0, 0, 0, 255});
  // Going from 64 to 32 makes each cell from 2 x 2 pixels, two white and two black. The mean light
  // is 0.5, which the sRGB curve stores as 188, and all cells come out alike, hence the single
  // colour.
  const pi::Picture grey = Made(board, {32, 12});
  ASSERT_EQ(grey.palette.size(), 1u);
  EXPECT_NEAR(grey.palette[0].r, 188, 2);

  // Left half nearly transparent: those cells stay empty; the rest keep their colour whole.
  const pi::Picture half = Made(Halves(100, 50, {200, 30, 30, 40}, {30, 60, 200, 255}), {32, 12});
  // 100 x 50 becomes 32 x 16, and each cell covers 3.125 pixels, so the split at pixel 50 falls
  // exactly between cells 15 and 16. The faint red, with alpha 40 of 255, must not leave a colour
  // of its own in the palette.
  ASSERT_EQ(half.palette.size(), 1u);
  EXPECT_EQ(half.image.GetPixel(0, 0).a, 0);
  EXPECT_EQ(half.image.GetPixel(31, 15), (Rgba8{30, 60, 200, 255}));

  EXPECT_FALSE(pi::FromImage(Image(10, 10, {255, 0, 0, 20}), {}).Ok());  // nothing opaque
}

TEST(PictureImport, ColoursAPlayerCannotTellApartBecomeOne) {
  // The halves differ by only 4, 2 and 3 steps in red, green and blue and must merge. The red and
  // green halves below show that clearly different colours are not merged as well.
  const pi::Picture near = Made(Halves(64, 64, {200, 60, 50, 255}, {204, 62, 53, 255}));
  EXPECT_EQ(near.palette.size(), 1u);
  const pi::Picture apart = Made(Halves(64, 64, {200, 60, 50, 255}, {60, 200, 50, 255}));
  EXPECT_EQ(apart.palette.size(), 2u);
}

TEST(PictureImport, FilesThatCannotBePicturesAreRefusedWithAReason) {
  const std::vector<std::uint8_t> png = platform::EncodePng(Photo(80, 60));
  const std::vector<std::uint8_t> jpeg = platform::EncodeJpeg(Photo(80, 60));
  // A Huffman table claiming 16 x 17 codes, more than the 256 a decoder has room for.
  std::vector<std::uint8_t> hugeTable = jpeg;
  // FF C4 opens a Huffman table segment. Two length bytes and one table id byte follow, then
  // sixteen counts, one for each code length, at offsets 5 to 20. Setting each to 17 claims 272
  // codes. The loop bound keeps the whole range inside the file.
  for (size_t i = 0; i + 21 < hugeTable.size(); ++i)
    if (hugeTable[i] == 0xff && hugeTable[i + 1] == 0xc4) {
      std::fill(hugeTable.begin() + static_cast<long>(i) + 5,
                hugeTable.begin() + static_cast<long>(i) + 21, std::uint8_t{17});
      break;
    }
  // Every Huffman table taken out: the scan decodes with tables never defined.
  std::vector<std::uint8_t> noTables;
  // Copies the file byte by byte and jumps over each table segment. The stored length includes its
  // own two bytes but not the marker, hence the extra 2: a length of 31 skips 33 bytes. Inside the
  // scan data an FF byte is followed by 00, so compressed pixels are not mistaken for this marker.
  for (size_t i = 0; i < jpeg.size();) {
    if (i + 3 < jpeg.size() && jpeg[i] == 0xff && jpeg[i + 1] == 0xc4) {
      i += 2 + ((size_t{jpeg[i + 2]} << 8) | jpeg[i + 3]);
      continue;
    }
    noTables.push_back(jpeg[i++]);
  }
  // The real first bytes keep the file recognisable as a JPEG, so it must fail as broken and not
  // as an unknown format.
  std::vector<std::uint8_t> brokenJpeg(jpeg.begin(), jpeg.begin() + 20);
  brokenJpeg.resize(400, 0x55);
  const std::string text = "just some words, not a picture";
  // "reason" is a part of the message the player would get, so the wording around it may change
  // without breaking the test.
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    const char* reason;
  };
  // The last two rows separate two limits. 8000 x 6000 has both sides under 8192 and fails on its
  // 48 million pixels, while 9000 x 10 has only 90,000 pixels and fails on its side.
  const Case cases[] = {
      {"empty", {}, "empty"},
      {"text", std::vector<std::uint8_t>(text.begin(), text.end()), "not a PNG or JPEG"},
      {"truncated PNG", std::vector<std::uint8_t>(png.begin(), png.begin() + 30), "broken"},
      {"broken JPEG", brokenJpeg, "broken"},
      {"JPEG with an oversized Huffman table", hugeTable, "Huffman"},
      {"JPEG without Huffman tables", noTables, "never defined"},
      {"48 megapixels", PngClaiming(8000, 6000), "too large"},
      {"side over 8192", PngClaiming(9000, 10), "too large"},
  };
  for (const Case& c : cases) {
    const pi::Result result = pi::FromBytes(c.bytes.data(), c.bytes.size(), {});
    EXPECT_FALSE(result.Ok()) << c.what;
    EXPECT_NE(result.error.find(c.reason), std::string::npos) << c.what << ": " << result.error;
  }
  // Over 50 MB is refused before anything is decoded (the bytes are a valid start of a PNG).
  std::vector<std::uint8_t> big(pi::kMaxFileBytes + 1, 0);
  // With a real PNG at the front, the format check would accept these bytes, which leaves the
  // length as the reason for the refusal.
  std::copy(png.begin(), png.end(), big.begin());
  EXPECT_NE(pi::FromBytes(big.data(), big.size(), {}).error.find("50 MB"), std::string::npos);

  // The undamaged files pass, so the refusals above come from what was done to the bytes and not
  // from the sample picture.
  EXPECT_TRUE(pi::FromBytes(png.data(), png.size(), {}).Ok());
  EXPECT_TRUE(pi::FromBytes(jpeg.data(), jpeg.size(), {}).Ok());
  EXPECT_FALSE(pi::FromBytes(png.data(), png.size(), {40, 12}).Ok());  // not a size offered
  // The size 48 is offered, so the colour count is at fault: 12 is accepted elsewhere, 13 is one
  // too many.
  EXPECT_FALSE(pi::FromBytes(png.data(), png.size(), {48, 13}).Ok());
}

TEST(PictureImport, TheShownNameIsTheFilesCleanedBaseName) {
  const struct {
    std::string path, name;
  } cases[] = {
      {"/home/ana/Photos/Holiday_2024.JPG", "Holiday 2024"},
      {"C:\\Users\\bo\\cat.png", "cat"},
      {"../../etc/passwd", "passwd"},
      {std::string("bad\x01\x1b[31mname\x7f.png"), "bad[31mname"},
      {".png", ".png"},
      {"   .jpg", "My picture"},
      {"", "My picture"},
      {"caf\xc3\xa9 \xff\xfe.png", "caf\xc3\xa9"},
      {std::string(30, 'a') + "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9.png",
       std::string(30, 'a') + "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"},
  };
  // Both kinds of slash end a folder, underscores become spaces, and control bytes and invalid
  // UTF-8 are dropped. A name that is only an extension is kept, while one with nothing left
  // becomes "My picture". The last row is 42 bytes, 30 letters and six two-byte ones, and comes
  // back as 40, with no letter cut in half.
  for (const auto& c : cases) EXPECT_EQ(pi::NameFromFile(c.path), c.name) << c.path;
}

class MyPicturesStore : public ::testing::Test {
 protected:
  void SetUp() override { platform::Store().DeleteAll(); }
  // No database is passed, so the picture goes to the store alone and a later LoadInto() has to
  // bring it into one.
  my_pictures::Added Import(const Image& image, const std::string& file) {
    const std::vector<std::uint8_t> png = platform::EncodePng(image);
    return my_pictures::Import(png.data(), png.size(), file, {32, 12}, nullptr);
  }
};

TEST_F(MyPicturesStore, IdsAreMadeByTheGameAndNeverComeBack) {
  const my_pictures::Added first = Import(Photo(64, 48), "/tmp/../x/My_Photo.png");
  ASSERT_EQ(first.artId, "my-1") << first.error;
  EXPECT_EQ(first.name, "My Photo");
  // The file is deliberately named like an existing id. It becomes the shown name only, and the id
  // is still the next number.
  EXPECT_EQ(Import(Photo(64, 48), "my-1.png").artId, "my-2");  // the file's name is no id
  EXPECT_TRUE(my_pictures::Remove("my-1"));
  EXPECT_FALSE(my_pictures::Remove("my-1"));
  // "heart" is a built-in picture's id, which Remove() refuses just as it does an id already
  // removed.
  EXPECT_FALSE(my_pictures::Remove("heart"));
  // One picture, my-2, is left at this point. Numbering by count would give my-2 a second time,
  // and filling the gap would bring back my-1; neither may happen.
  EXPECT_EQ(Import(Photo(64, 48), "again.png").artId, "my-3");

  platform::World world;
  ArtDatabase& database = world.CreateObject("ArtDatabase").AddComponent<ArtDatabase>();
  // The two are my-2 and my-3; the removed my-1 must not be found below.
  EXPECT_EQ(my_pictures::LoadInto(database), 2);
  const PixelArtImage* loaded = database.GetPixelArtObject("my-2");
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->ArtName, "my-1");
  // The image read back from the store must equal one made afresh from the same photo with the
  // same options, so storing it loses nothing. The comparison relies on the import being
  // repeatable.
  EXPECT_EQ(loaded->Image, Made(Photo(64, 48), {32, 12}).image);
  EXPECT_EQ(database.GetPixelArtObject("my-1"), nullptr);
}

TEST_F(MyPicturesStore, ARefusedFileChangesNothingAndABrokenStoredImageIsLeftOut) {
  ASSERT_FALSE(Import(Photo(64, 48), "ok.png").artId.empty());
  const std::string index = platform::Store().GetString(my_pictures::kIndexKey);
  const std::vector<std::uint8_t> junk(100, 7);
  const my_pictures::Added refused =
      my_pictures::Import(junk.data(), junk.size(), "x", {}, nullptr);
  EXPECT_TRUE(refused.artId.empty());
  EXPECT_FALSE(refused.error.empty());
  // The index is compared as text, so even a changed counter in it would show. The next id, my-2,
  // must not have left an image behind either.
  EXPECT_EQ(platform::Store().GetString(my_pictures::kIndexKey), index);
  EXPECT_FALSE(platform::Store().HasKey(my_pictures::ImageKey("my-2")));

  ASSERT_FALSE(Import(Photo(64, 48), "second.png").artId.empty());
  // The index still lists my-1, but its image can no longer be decoded. Loading skips that entry
  // and goes on, so one picture is counted and my-2 is present.
  platform::Store().SetString(my_pictures::ImageKey("my-1"), "not base64 at all!");
  platform::World world;
  ArtDatabase& database = world.CreateObject("ArtDatabase").AddComponent<ArtDatabase>();
  EXPECT_EQ(my_pictures::LoadInto(database), 1);
  EXPECT_NE(database.GetPixelArtObject("my-2"), nullptr);
}

TEST_F(MyPicturesStore, RemovingTakesItsProgressAndItsCompletionWithIt) {
  ASSERT_EQ(Import(Photo(64, 48), "a.png").artId, "my-1");
  GameManager::Save save;
  // The imported id stands between two others, to show that only this entry goes and that the rest
  // keep their order.
  save.Levels = {"heart", "my-1", "sun"};
  save.Money = 77;
  platform::Store().SetString(GameManager::kSaveKey, platform::ToJson(save));
  platform::Store().SetString(PixelArt::SaveKey("my-1"), R"({"CompletedTiles":[1,2]})");
  ASSERT_TRUE(my_pictures::Remove("my-1"));
  const auto kept =
      platform::FromJson<GameManager::Save>(platform::Store().GetString(GameManager::kSaveKey));
  // The record is edited rather than rewritten from nothing, so the money of 77 stays. The
  // picture's progress, its image and its index entry must all go along with it.
  EXPECT_EQ(kept.Levels, (std::vector<std::string>{"heart", "sun"}));
  EXPECT_EQ(kept.Money, 77);
  EXPECT_FALSE(platform::Store().HasKey(PixelArt::SaveKey("my-1")));
  EXPECT_FALSE(platform::Store().HasKey(my_pictures::ImageKey("my-1")));
  EXPECT_TRUE(my_pictures::ReadIndex().Pictures.empty());
}

// The whole game: imported pictures on their canvas, played, kept over a restart, removed.
class MyPicturesMap : public ::testing::Test {
 protected:
  void SetUp() override {
    // The store has to be cleared and filled before a Game is made, because its constructor boots
    // the game and reads the store.
    platform::Store().DeleteAll();
    RemoteConfig::GetInstance().ClearForTesting();
    GameManager::Save save;
    save.Levels = {"heart"};  // a returning player: the map shows at start
    platform::Store().SetString(GameManager::kSaveKey, platform::ToJson(save));
  }
  // One run of the game, from boot to the end of its scope. The store outlives it, so a second
  // Game in the same test acts as a restart; the first must be gone by then, as the map is reached
  // through one shared instance.
  struct Game {
    platform::World world;
    std::shared_ptr<platform::UIPointer> pointer = platform::UIPointer::Install(world);
    // The callback holds this object's address, so a Game must not be copied or moved. It is
    // declared after the world it advances.
    app::GameSession::Frame frame = [this] { world.RunFrame(platform::Time::kFixedStep); };
    Game() {
      app::GameSession::Boot(world);
      EXPECT_TRUE(app::GameSession::RunUntilSettled(frame, 1200));
      // The map's grey preview files are written in the background. Waiting here lets a test check
      // for them on disk directly after the start.
      platform::files::WaitForBackgroundWrites();
    }
    MapManager& map() { return *MapManager::instance; }
  };
  // Meant for use before a Game exists: without a live database the picture is only stored, and
  // the next boot loads it.
  static std::string ImportFile(const Image& image, const std::string& name) {
    const std::vector<std::uint8_t> png = platform::EncodePng(image);
    return my_pictures::Import(png.data(), png.size(), name, {32, 6}, nullptr).artId;
  }
};

TEST_F(MyPicturesMap, ImportedPicturesStandOpenAfterTheBuiltInCanvasesAndSurviveARestart) {
  ASSERT_EQ(ImportFile(Photo(64, 48), "sky.png"), "my-1");
  {
    // The inner block ends this run, and its world with it, before "again" starts.
    Game game;
    PixelCanvas* mine = game.map().MyPicturesCanvas.get();
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(game.map().CreatedCanvases.back(), game.map().MyPicturesCanvas);
    // Each built-in canvas must lie wholly above this one in z: its lowest edge is beyond the
    // highest edge of the player's canvas, so they cannot overlap.
    for (const auto& canvas : game.map().CreatedCanvases)
      if (canvas != game.map().MyPicturesCanvas)
        EXPECT_GT(canvas->CanvasBounds.min().z, mine->CanvasBounds.max().z);
    PixelArtBlock* block = game.map().FindMyPicture("my-1");
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(block->unlocked);  // nothing links to it: it is open all the same
    EXPECT_TRUE(block->RemoveButton && block->RemoveButton->activeSelf());

    // One more while the game runs: a block of its own beside the first.
    const std::vector<std::uint8_t> png =
        platform::EncodePng(Halves(40, 40, {250, 0, 0, 255}, {0, 0, 250, 255}));
    // This time the running game's database is passed, so the picture can be used at once, without
    // a restart.
    const my_pictures::Added added = my_pictures::Import(png.data(), png.size(), "flag.png",
                                                         {32, 12}, ArtDatabase::instance.get());
    ASSERT_EQ(added.artId, "my-2");
    // Importing does not change the map by itself; this call adds the block, to the existing
    // canvas and not to a new one.
    PixelArtBlock* second = game.map().AddMyPicture(added.artId);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(mine->Data.CreatedPixelArtBlocks.size(), 2u);
    EXPECT_NE(second->transform().position().x, block->transform().position().x);

    // It plays to its end like any picture.
    std::string error;
    ASSERT_TRUE(app::GameSession::PlayPicture("my-2", game.frame, error)) << error;
    platform::GameObject& pilot = game.world.CreateObject("Autopilot");
    // A scene load destroys ordinary objects, and the pilot has to last through the whole level.
    game.world.DontDestroyOnLoad(pilot);
    pilot.AddComponent<Autopilot>();
    // Up to 36,000 frames, so a level that never finishes fails the assertion below instead of
    // hanging the test.
    for (int i = 0; i < 60 * 600 && !app::GameSession::EndScreenShown(); ++i) game.frame();
    ASSERT_TRUE(app::GameSession::EndScreenShown());
    // Declining is repeated each frame until the map has come to rest, as one call need not be
    // enough to get there.
    for (int i = 0; i < 600 && !app::GameSession::MapAtRest(); ++i) {
      app::GameSession::DeclineEndScreen();
      game.frame();
    }
    game.world.Destroy(pilot);
    // Writes the progress out before this run's world goes, so the restart below can find my-2
    // completed.
    GameManager::SaveNow();
  }
  Game again;
  ASSERT_NE(again.map().FindMyPicture("my-1"), nullptr);
  PixelArtBlock* finished = again.map().FindMyPicture("my-2");
  ASSERT_NE(finished, nullptr);
  // The imported picture's completion comes back from the save record like that of a built-in one.
  EXPECT_TRUE(finished->PixelArtBlockClass.Level.completed);
}

TEST_F(MyPicturesMap, RemovingABlockLaysTheCanvasOutAgainAndForgetsThePicture) {
  ASSERT_EQ(ImportFile(Photo(64, 48), "a.png"), "my-1");
  ASSERT_EQ(ImportFile(Photo(48, 48), "b.png"), "my-2");
  {
    Game game;
    // The path is fetched and the file confirmed while the picture still exists; otherwise its
    // absence after the removal would prove nothing.
    const std::string grey = PixelArtBlock::GrayscalePath("my-1");
    ASSERT_TRUE(platform::files::Exists(grey));
    // Marks my-1 as completed without playing it. Together with "heart" that makes two, so the
    // count of 1 after the removal shows that its completion went too.
    game.map().CompletedPixelArtIds.push_back("my-1");
    ASSERT_TRUE(game.map().RemoveMyPicture("my-1"));
    EXPECT_FALSE(game.map().RemoveMyPicture("my-1"));
    EXPECT_EQ(game.map().FindMyPicture("my-1"), nullptr);
    EXPECT_EQ(ArtDatabase::instance->GetPixelArtObject("my-1"), nullptr);
    EXPECT_EQ(game.map().CompletedLevelCount(), 1);
    EXPECT_FALSE(platform::files::Exists(grey));
    PixelArtBlock* left = game.map().FindMyPicture("my-2");
    ASSERT_NE(left, nullptr);
    // The two blocks stood side by side. With one left the row is laid out again, which puts the
    // remaining block at x 0.
    EXPECT_FLOAT_EQ(left->transform().localPosition().x, 0.0f);  // alone: in the middle
    // Removing the last picture also takes the canvas out of the map's list, so no empty canvas
    // remains there.
    ASSERT_TRUE(game.map().RemoveMyPicture("my-2"));
    EXPECT_EQ(std::count(game.map().CreatedCanvases.begin(), game.map().CreatedCanvases.end(),
                         game.map().MyPicturesCanvas),
              0);
    // One frame has to run without trouble after the blocks and their canvas are gone.
    game.frame();
  }
  Game again;
  // The restart shows that the removal reached the store and not just the running map.
  EXPECT_EQ(again.map().FindMyPicture("my-2"), nullptr);
  EXPECT_EQ(ArtDatabase::instance->GetPixelArtObject("my-2"), nullptr);
}

TEST_F(MyPicturesMap, TheCardsAskTheSizeAndBeforeRemovingAndTheMessageSaysWhatHappened) {
  Game game;
  app::MyPicturesPanel* panel = app::MyPicturesPanel::instance.get();
  ASSERT_NE(panel, nullptr);
  // Offer() only opens the card and shows the cleaned name. The picture is made in Choose(), which
  // is why the map is searched for my-1 after that.
  panel->Offer(platform::EncodeJpeg(Photo(320, 240)), "/home/me/Beach_day.jpg");
  EXPECT_TRUE(panel->SizeCard->activeSelf());
  EXPECT_EQ(panel->SizeTitle->text, "Add \"Beach day\"");
  panel->Choose(64);
  EXPECT_FALSE(panel->SizeCard->activeSelf());
  PixelArtBlock* block = game.map().FindMyPicture("my-1");
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->PixelArtBlockClass.Level.PixelArt->Image.Width(), 64);
  EXPECT_EQ(block->PixelArtBlockClass.Level.PixelArt->ArtName, "Beach day");
  EXPECT_TRUE(panel->Message->activeSelf());
  EXPECT_NE(panel->MessageTitle->text.find("Beach day"), std::string::npos);

  // Taken after the successful import, so the refused file below must leave exactly this index.
  const std::string index = platform::Store().GetString(my_pictures::kIndexKey);
  // These bytes have no image signature. Like a good file they wait for a size, and the refusal is
  // reported once Choose() tries to make the picture.
  panel->Offer(std::vector<std::uint8_t>(64, 0x42), "notes.txt");
  panel->Choose(32);
  EXPECT_NE(panel->MessageTitle->text.find("cannot be added"), std::string::npos);
  EXPECT_EQ(panel->MessageDetail->text, "this is not a PNG or JPEG image");
  EXPECT_EQ(platform::Store().GetString(my_pictures::kIndexKey), index);
  // A path that cannot be opened is reported straight away, without asking for a size first.
  panel->OfferFile("/no/such/folder/picture.png");
  EXPECT_FALSE(panel->SizeCard->activeSelf());
  EXPECT_EQ(panel->MessageDetail->text, "there is no such file");

  // Removing asks first; keeping it changes nothing.
  panel->AskRemove("my-1");
  EXPECT_TRUE(panel->RemoveCard->activeSelf());
  // Cancel() also drops the pending request, so the removal has to be asked for again before it
  // can be confirmed.
  panel->Cancel();
  EXPECT_NE(game.map().FindMyPicture("my-1"), nullptr);
  panel->AskRemove("my-1");
  panel->ConfirmRemove();
  EXPECT_EQ(game.map().FindMyPicture("my-1"), nullptr);
  // 360 frames are more than the message stays up, so it must have hidden itself by then.
  for (int i = 0; i < 6 * 60; ++i) game.frame();
  EXPECT_FALSE(panel->Message->activeSelf());  // the message goes after a few seconds
}

TEST_F(MyPicturesMap, RemovingThePictureLeftUnfinishedLetsItsLevelGoWithoutSavingIt) {
  ASSERT_EQ(ImportFile(Photo(64, 48), "a.png"), "my-1");
  Game game;
  std::string error;
  ASSERT_TRUE(app::GameSession::PlayPicture("my-1", game.frame, error)) << error;
  platform::GameObject& pilot = game.world.CreateObject("Autopilot");
  game.world.DontDestroyOnLoad(pilot);
  pilot.AddComponent<Autopilot>();
  // Plays only until the first progress is stored. The level is then unfinished and there is a
  // progress record for the removal to delete. At most 3,600 frames are allowed for it.
  for (int i = 0; i < 60 * 60 && !platform::Store().HasKey(PixelArt::SaveKey("my-1")); ++i)
    game.frame();
  // The pilot must go first, or it would go on playing while the game returns to the map.
  game.world.Destroy(pilot);
  PixelArtBlock* block = game.map().FindMyPicture("my-1");
  ASSERT_NE(block, nullptr);
  // Leaves the level without finishing it. The map then offers the button back to the painting,
  // which is the state the removal has to undo.
  game.map().SwitchToMap({platform::Ref<PixelArtBlock>(block)});
  for (int i = 0; i < 600 && !app::GameSession::MapAtRest(); ++i) game.frame();
  ASSERT_TRUE(app::GameSession::MapAtRest());
  ASSERT_TRUE(game.map().ReturnPaintingButton->activeSelf());

  ASSERT_TRUE(game.map().RemoveMyPicture("my-1"));
  // Three traces of the unfinished picture have to go together: the map's reference to it, the
  // button that returns to it, and the stored id that a later start would read.
  EXPECT_FALSE(game.map().CurrentlyPlayedPixelArt);
  EXPECT_FALSE(game.map().ReturnPaintingButton->activeSelf());
  EXPECT_EQ(platform::Store().GetString(MapManager::kCurrentlyPlayedKey), "");
  // Saving after the removal is the risky moment: a level still held in memory would write its
  // progress back under the removed id. The frames that follow give a delayed write the chance to
  // show up as well.
  GameManager::SaveNow();  // as when the window is left
  for (int i = 0; i < 10; ++i) game.frame();
  EXPECT_FALSE(platform::Store().HasKey(PixelArt::SaveKey("my-1")));

  // Another picture plays on, replacing the level that was let go.
  ASSERT_TRUE(app::GameSession::PlayPicture("sun", game.frame, error)) << error;
}

}  // namespace
