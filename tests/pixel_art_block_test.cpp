// PixelArtBlock: the four lock states and their marks, the grey rendition and its cache file,
// painted progress over it, the preview's size at once, play refusals, and the faults mended
// (broken or wrong-size cache files, indices outside the picture, one-luminance pictures, ids
// that could leave the cache folder, a block without a picture). The block template is the one
// the game registers (app/map_templates.h).
#include "map/pixel_art_block.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/map_templates.h"
#include "level/art_database.h"
#include "level/pixel_art.h"
#include "map/map_manager.h"
#include "map/pan_zoom.h"
#include "map/pixel_canvas.h"
#include "platform/core/frame.h"
#include "platform/core/log.h"
#include "platform/core/templates.h"
#include "platform/core/world.h"
#include "platform/image/image.h"
#include "platform/storage/json.h"
#include "platform/storage/storage.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_rect.h"

namespace {

using platform::Rgba8;

// Black and white have luminance 0 and 1, so any picture holding both spans the whole range and
// its greys can be worked out by hand.
constexpr Rgba8 kBlack{0, 0, 0, 255};
constexpr Rgba8 kWhitePixel{255, 255, 255, 255};
constexpr Rgba8 kRed{255, 0, 0, 255};
// The odd colour values matter: if the grey conversion or the PNG round trip altered a pixel with
// alpha 0, a comparison with this constant would show it.
constexpr Rgba8 kClear{10, 200, 30, 0};  // transparent, with colour values of its own

// 3 x 2: bottom row black, white, transparent; top row red, red, black.
platform::Image GreyTestPicture() {
  // Stored progress numbers cells row by row from the bottom, index = y * 3 + x, so index 0 is
  // black, 1 white, 2 transparent, 3 and 4 red, 5 black.
  platform::Image image(3, 2);
  image.SetPixel(0, 0, kBlack);
  image.SetPixel(1, 0, kWhitePixel);
  image.SetPixel(2, 0, kClear);
  image.SetPixel(0, 1, kRed);
  image.SetPixel(1, 1, kRed);
  image.SetPixel(2, 1, kBlack);
  return image;
}

// Every opaque pixel of one luminance.
platform::Image FlatPicture() {
  // With one luminance the darkest and brightest values coincide and leave no range to stretch.
  // The transparent pixel has a different colour, which must not count towards that range.
  platform::Image image(2, 2, Rgba8{90, 120, 60, 255});
  image.SetPixel(1, 1, kClear);
  return image;
}

// Goes through platform::FromFloat so that expected bytes get the platform's own rounding and can
// be compared exactly.
Rgba8 GreyOf(float v) {
  return platform::FromFloat({v, v, v, 1.0f});
}

// Weighted luminance in 0 to 1. Red alone gives 0.2126, so under greys from 0.55 to 0.85 it
// becomes 0.55 + 0.2126 * 0.30, about 0.614.
float Luma(Rgba8 p) {
  return 0.2126f * p.r / 255.0f + 0.7152f * p.g / 255.0f + 0.0722f * p.b / 255.0f;
}

// An unreadable file and an empty one both come back as an empty string, so a caller that compares
// contents must first assert that they are not empty.
std::string ReadFile(const std::string& path) {
  const auto bytes = platform::files::ReadAllBytes(path);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// Tells a rewritten file from an untouched one even when the bytes are equal, because renaming a
// new file over the path changes the inode. 0 means that stat failed.
ino_t InodeOf(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// Gives each test its own temporary data folder, four known pictures and a map that builds nothing
// by itself. Tests set fields on blocks and on the map, call Init or CheckLocked, and read back
// marks, textures, log lines and cache files.
class PixelArtBlockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The data folder is a process-wide setting, so the earlier value is kept for TearDown to put
    // back.
    before_ = platform::DataFolder();
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tessera-blocks-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs a writable buffer, and pattern holds
    // the real folder name only after this call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    platform::SetDataFolder(folder_);
    // Progress stored by an earlier test would otherwise paint cells into the previews made here.
    platform::Store().DeleteAll();

    // The pictures go in before any block is made, because MakeBlock looks each one up by id and
    // keeps the pointer it gets.
    auto& art = world.CreateObject("ArtDatabase").AddComponent<ArtDatabase>();
    ASSERT_TRUE(art.AddPicture("grey", "Grey", GreyTestPicture()));
    ASSERT_TRUE(art.AddPicture("flat", "Flat", FlatPicture()));
    ASSERT_TRUE(art.AddPicture("wide", "Wide", platform::Image(7, 4, kRed)));
    ASSERT_TRUE(art.AddPicture("other", "Other", platform::Image(2, 2, kBlack)));
    database = &art;

    // The object is created inactive so that BuildMap is already false when SetActive(true) wakes
    // the manager. Tests then have only the blocks they make themselves.
    GameObject& mapObject = world.CreateObject("Map", nullptr, false);
    map = &mapObject.AddComponent<MapManager>();
    map->BuildMap = false;
    mapObject.SetActive(true);
    // MakeBlock instantiates by template name, so the templates must be registered before the
    // first test body runs.
    RegisterMapTemplates(world);
  }

  void TearDown() override {
    // Must come first: a write still running in the background could otherwise put a file into the
    // folder while it is being removed.
    platform::files::WaitForBackgroundWrites();
    platform::SetDataFolder(before_);
    // The error_code overload does not throw, so a failed clean-up cannot fail a test that passed.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  using GameObject = platform::GameObject;

  /// A block from the game's template under the map, for picture `artId` (none: no picture),
  /// awake but not initialised.
  PixelArtBlock& MakeBlock(const std::string& artId) {
    GameObject* object = world.templates().Instantiate("PixelArtBlock", &map->transform());
    EXPECT_NE(object, nullptr);
    auto* block = object->GetComponent<PixelArtBlock>();
    // Id and picture are set before SetActive(true), so the block has both when it wakes. An id
    // the database does not know gives a null picture, which the test for a missing picture relies
    // on.
    block->PixelArtBlockClass.Level.PixelArtSerilizedId = artId;
    block->PixelArtBlockClass.Level.PixelArt = database->GetPixelArtObject(artId);
    object->SetActive(true);
    return *block;
  }

  /// Steps frames (and real time, for the background write) until `done`, at most 10 s.
  bool RunUntil(const std::function<bool()>& done) {
    // The limit is in real time, not frames, because the write runs on another thread and a count
    // of fast frames says nothing about its progress. The condition is tested before the first
    // Step, so one that already holds costs no frame.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > limit) return false;
      driver.Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  /// Init, then the frames until the preview shows (the cache file written, when it was made).
  void InitAndWait(PixelArtBlock& block) {
    // With a usable cache file Init sets the texture before it returns and the wait ends at once.
    // Without one the texture stays null until the grey has been written, so after this helper the
    // file can be read as well.
    block.Init();
    ASSERT_TRUE(RunUntil([&] { return block.previewRenderer->texture != nullptr; }));
  }

  // Built by hand and not through PixelArtBlock::GrayscalePath, so the two can be checked against
  // each other. It follows the current data folder and holds only between SetUp and TearDown.
  static std::string CachePath(const std::string& artId) {
    return platform::DataFolder() + "/Grayscale/" + artId + "_Grayscaled";
  }

  // A missing or undecodable file gives a default Image, so a comparison with the expected grey
  // fails as an ordinary test failure.
  static platform::Image DecodedCache(const std::string& artId) {
    const auto bytes = platform::files::ReadAllBytes(CachePath(artId));
    if (!bytes) return {};
    platform::ImageResult decoded = platform::DecodePng(*bytes);
    return decoded.Ok() ? *decoded.image : platform::Image();
  }

  // Replaces whatever progress was stored for the picture; nothing is merged. Call it before Init,
  // which lays the stored cells over the grey.
  static void StoreProgress(const std::string& artId, const std::vector<int>& tiles) {
    PixelArt::ArtSave save;
    save.ArtId = artId;
    save.CompletedTiles = tiles;
    platform::Store().SetString(PixelArt::SaveKey(artId), platform::ToJson(save));
  }

  /// The grey rendition of GreyTestPicture under the map's greys, pixel by pixel.
  platform::Image ExpectedGrey() const {
    // Works the grey out independently of the block, from the map's current MinGray and MaxGray. A
    // test that changes those must do so before both Init and this call.
    const platform::Image picture = GreyTestPicture();
    platform::Image grey(picture.Width(), picture.Height());
    const float low = 0.0f, high = 1.0f;  // black and white are its extremes
    for (int y = 0; y < picture.Height(); ++y)
      for (int x = 0; x < picture.Width(); ++x) {
        const Rgba8 p = picture.GetPixel(x, y);
        // Transparent pixels are copied unchanged. The others map linearly: luminance 0 gives
        // MinGray and 1 gives MaxGray.
        grey.SetPixel(x, y,
                      p.a == 0 ? p
                               : GreyOf(map->MinGray + (Luma(p) - low) / (high - low) *
                                                           (map->MaxGray - map->MinGray)));
      }
    return grey;
  }

  // A mark whose reference is empty counts as hidden. activeSelf reads the mark's own flag, so the
  // state of its parents does not enter.
  static bool Shown(const platform::Ref<GameObject>& mark) { return mark && mark->activeSelf(); }

  // Declared before the driver, which is built on a reference to it; members are constructed in
  // this order and destroyed in reverse.
  platform::World world;
  platform::FixedStepDriver driver{world};
  // Both pointers refer to components on objects in the world and are not owned here.
  ArtDatabase* database = nullptr;
  MapManager* map = nullptr;

 private:
  std::string before_;
  std::string folder_;
};

// ---- Lock states ------------------------------------------------------------------------------

enum class InPlay { None, This, OtherUnfinished, OtherCompleted };

// One row of the table: the first fields are the inputs, and from unlocked on they are the
// expected results. unlocked is separate from the marks because a completed block stays false
// there even with a finished neighbour.
struct LockCase {
  const char* state;
  bool completed;
  bool linkedCompleted;
  InPlay inPlay;
  bool unlocked;
  // Marks: play button, lock, in progress, glow; the completed pair.
  bool play, lock, painting, glow, done;
  // Expected sortingOrder of the block's canvas: 5 for the picture in play, 4 for an open one, 3
  // for a completed or locked one.
  int order;
};

// The rows fix the precedence. Completed wins over everything, then a block without a finished
// neighbour is locked even if it is in play, and only then does being in play matter. An open
// block keeps its glow but loses its play button while another unfinished picture is in play.
TEST_F(PixelArtBlockTest, EachLockStateShowsItsMarksAndSortingOrder) {
  const LockCase cases[] = {
      {"completed", true, false, InPlay::None, false, false, false, false, false, true, 3},
      {"completed, a neighbour done, in play", true, true, InPlay::This, false, false, false, false,
       false, true, 3},
      {"in play", false, true, InPlay::This, true, true, false, true, false, false, 5},
      {"open, nothing in play", false, true, InPlay::None, true, true, false, false, true, false,
       4},
      {"open, another unfinished in play", false, true, InPlay::OtherUnfinished, true, false, false,
       false, true, false, 4},
      {"open, the one in play finished", false, true, InPlay::OtherCompleted, true, true, false,
       false, true, false, 4},
      {"locked", false, false, InPlay::None, false, false, true, false, false, false, 3},
      {"locked, yet in play (a new player's first picture)", false, false, InPlay::This, false,
       false, true, false, false, false, 3},
  };
  for (const LockCase& c : cases) {
    SCOPED_TRACE(c.state);
    // Every row gets fresh blocks, so marks switched on by one row cannot leak into the next.
    PixelArtBlock& block = MakeBlock("grey");
    PixelArtBlock& neighbour = MakeBlock("flat");
    PixelArtBlock& other = MakeBlock("other");
    neighbour.PixelArtBlockClass.Level.completed = c.linkedCompleted;
    block.PixelArtBlockClass.CreatedConnected = {neighbour};
    block.PixelArtBlockClass.Level.completed = c.completed;
    other.PixelArtBlockClass.Level.completed = c.inPlay == InPlay::OtherCompleted;
    // The map is shared by all rows, so the previous row's choice has to be cleared; for
    // InPlay::None nothing is set afterwards.
    map->CurrentlyPlayedPixelArt.Reset();
    if (c.inPlay == InPlay::This) map->CurrentlyPlayedPixelArt = block;
    if (c.inPlay == InPlay::OtherUnfinished || c.inPlay == InPlay::OtherCompleted)
      map->CurrentlyPlayedPixelArt = other;

    // Called directly, without Init or a frame, so the result depends only on the fields set
    // above.
    block.CheckLocked();
    EXPECT_EQ(block.unlocked, c.unlocked);
    EXPECT_EQ(Shown(block.UnlockedButton), c.play);
    EXPECT_EQ(Shown(block.LockedButton), c.lock);
    EXPECT_EQ(Shown(block.CurrentlyPainted), c.painting);
    EXPECT_EQ(Shown(block.Activated), c.glow);
    EXPECT_EQ(Shown(block.Completed), c.done);
    EXPECT_EQ(Shown(block.Painted), c.done);
    EXPECT_EQ(block.Canvas->sortingOrder, c.order);
  }
}

TEST_F(PixelArtBlockTest, CompletedMarksAreNeverHiddenByTheLockState) {
  PixelArtBlock& block = MakeBlock("grey");
  // The marks are switched on by hand while Level.completed is still false, a mix the table does
  // not cover. CheckLocked may show the lock but must leave these two alone.
  block.Completed->SetActive(true);
  block.Painted->SetActive(true);
  block.CheckLocked();  // locked
  EXPECT_TRUE(Shown(block.LockedButton));
  EXPECT_TRUE(Shown(block.Completed));
  EXPECT_TRUE(Shown(block.Painted));
}

TEST_F(PixelArtBlockTest, TheStateFollowsANeighbourInTheSameFrame) {
  PixelArtBlock& block = MakeBlock("grey");
  PixelArtBlock& neighbour = MakeBlock("flat");
  block.PixelArtBlockClass.CreatedConnected = {neighbour};
  block.Init();
  EXPECT_FALSE(block.unlocked);
  // Only the neighbour's flag changes and nothing calls CheckLocked on the block, so the single
  // Step must make it look at its neighbours again.
  neighbour.PixelArtBlockClass.Level.completed = true;
  driver.Step();
  EXPECT_TRUE(block.unlocked);
  EXPECT_TRUE(Shown(block.UnlockedButton));
}

TEST_F(PixelArtBlockTest, InitMarksCompletionFromTheMapsListAndShowsThePictureItself) {
  // Init reads this list, so it is filled first. The block's own completed flag is left unset to
  // show where the completion comes from.
  map->CompletedPixelArtIds = {"grey"};
  PixelArtBlock& block = MakeBlock("grey");
  block.Init();
  EXPECT_TRUE(block.PixelArtBlockClass.Level.completed);
  ASSERT_NE(block.previewRenderer->texture, nullptr) << "shown at once";
  EXPECT_EQ(block.previewRenderer->texture->image(), GreyTestPicture());
  EXPECT_FALSE(platform::files::Exists(CachePath("grey"))) << "a finished picture needs no grey";
  EXPECT_TRUE(Shown(block.Completed));

  // The second Init finds the id gone from the list. It may set the flag but must not clear it.
  map->CompletedPixelArtIds.clear();
  block.Init();
  EXPECT_TRUE(block.PixelArtBlockClass.Level.completed) << "completion is never taken back";
}

// ---- The grey rendition -----------------------------------------------------------------------

TEST_F(PixelArtBlockTest, GreysSpanMinGrayToMaxGrayAndTransparentPixelsKeepTheirColour) {
  // The capture has to exist before Init, or lines logged during the call would be missed.
  platform::LogCapture log;
  PixelArtBlock& block = MakeBlock("grey");
  InitAndWait(block);
  EXPECT_TRUE(log.Contains("Task finished"));
  EXPECT_TRUE(log.Contains(CachePath("grey")));
  EXPECT_EQ(block.gameObject().name(), "grey");

  const platform::Image& shown = block.previewRenderer->texture->image();
  EXPECT_EQ(shown, ExpectedGrey());
  // 0.55 and 0.85 are written out on purpose: ExpectedGrey follows the map's settings, so only
  // these literals notice a change of the defaults.
  EXPECT_EQ(shown.GetPixel(0, 0), GreyOf(0.55f)) << "the darkest pixel is MinGray";
  EXPECT_EQ(shown.GetPixel(1, 0), GreyOf(0.85f)) << "the brightest pixel is MaxGray";
  EXPECT_EQ(shown.GetPixel(2, 0), kClear) << "alpha 0 keeps its colour values";
  EXPECT_EQ(block.grayscaled->filter(), platform::Texture::FilterMode::Point);

  const platform::Image file = DecodedCache("grey");
  EXPECT_EQ(file, ExpectedGrey()) << "the file holds the same grey";
  EXPECT_EQ(file.GetPixel(2, 0), kClear);
}

TEST_F(PixelArtBlockTest, GreysComeFromTheMapsSettings) {
  // Both differ from the defaults, so greys fixed at 0.55 and 0.85 would fail. Red, for example,
  // now lands at 0.2 + 0.2126 * 0.4, about 0.285.
  map->MinGray = 0.2f;
  map->MaxGray = 0.6f;
  PixelArtBlock& block = MakeBlock("grey");
  InitAndWait(block);
  EXPECT_EQ(block.grayscaled->GetPixel(0, 0), GreyOf(0.2f));
  EXPECT_EQ(block.grayscaled->GetPixel(1, 0), GreyOf(0.6f));
  EXPECT_EQ(block.grayscaled->image(), ExpectedGrey());
}

TEST_F(PixelArtBlockTest, APictureOfOneLuminanceTakesTheMiddleGrey) {
  PixelArtBlock& block = MakeBlock("flat");
  InitAndWait(block);
  // With the lowest and highest luminance equal, scaling would divide by zero, so the block takes
  // the midpoint: (0.55 + 0.85) / 2 = 0.70.
  const Rgba8 middle = GreyOf((0.55f + 0.85f) * 0.5f);
  EXPECT_EQ(block.grayscaled->GetPixel(0, 0), middle);
  EXPECT_EQ(block.grayscaled->GetPixel(1, 0), middle);
  EXPECT_EQ(block.grayscaled->GetPixel(0, 1), middle);
  EXPECT_EQ(block.grayscaled->GetPixel(1, 1), kClear);
}

// ---- The cache file ---------------------------------------------------------------------------

TEST_F(PixelArtBlockTest, TheCacheFileIsWrittenOnceAndReused) {
  PixelArtBlock& first = MakeBlock("grey");
  InitAndWait(first);
  const std::string path = CachePath("grey");
  const std::string bytes = ReadFile(path);
  ASSERT_FALSE(bytes.empty());
  // Equal bytes alone would not prove that the file was left alone, since the same picture encodes
  // to the same content; the inode does.
  const ino_t inode = InodeOf(path);

  // A later run: the file is read, the preview is ready within the Init, nothing is written.
  platform::LogCapture log;
  PixelArtBlock& second = MakeBlock("grey");
  second.Init();
  ASSERT_NE(second.previewRenderer->texture, nullptr) << "within the frame it started in";
  EXPECT_EQ(second.grayscaled->image(), ExpectedGrey());
  // Further frames and the wait give a late write the chance to happen, so the checks below would
  // catch one that was merely delayed.
  driver.Step(5);
  platform::files::WaitForBackgroundWrites();
  EXPECT_FALSE(log.Contains("Task finished"));
  EXPECT_EQ(ReadFile(path), bytes) << "byte-identical";
  EXPECT_EQ(InodeOf(path), inode) << "not written again (a write renames a new file over it)";
  for (const auto& entry :
       std::filesystem::directory_iterator(platform::DataFolder() + "/Grayscale"))
    EXPECT_EQ(entry.path().filename().string(), "grey_Grayscaled") << "no temporary left";
}

TEST_F(PixelArtBlockTest, ABrokenOrWrongSizedCacheFileIsMadeAgain) {
  // This one decodes without error, so only a comparison with the picture's 3 x 2 size can reject
  // it.
  platform::Image wrongSize(1, 1, kBlack);
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"not a PNG", {'n', 'o', 't', ' ', 'p', 'n', 'g'}},
      {"empty", {}},
      {"a truncated PNG",
       [] {
         // Half the bytes keep a valid PNG start but lose the end, so looking at the signature
         // alone would not be enough.
         auto png = platform::EncodePng(GreyTestPicture());
         png.resize(png.size() / 2);
         return png;
       }()},
      {"another size", platform::EncodePng(wrongSize)},
  };
  // On a fresh data folder Grayscale does not exist yet, and the bad files go in before any block
  // has run.
  platform::files::CreateFolder(platform::DataFolder() + "/Grayscale");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Overwrites the good file that the previous case left behind, so each case starts from its
    // own bad one.
    ASSERT_TRUE(platform::files::WriteAllBytes(CachePath("grey"), c.bytes));
    platform::LogCapture log;
    PixelArtBlock& block = MakeBlock("grey");
    InitAndWait(block);
    // The two log lines show the path taken: the file is rejected with an error, then the grey is
    // computed and written as if there had been none.
    EXPECT_TRUE(log.Contains(platform::LogLevel::Error, "is not used"));
    EXPECT_TRUE(log.Contains("Task finished"));
    EXPECT_EQ(block.grayscaled->image(), ExpectedGrey());
    EXPECT_EQ(DecodedCache("grey"), ExpectedGrey()) << "rewritten whole";
  }
}

TEST_F(PixelArtBlockTest, DeletingTheCacheFolderMakesTheFilesAgain) {
  PixelArtBlock& grey = MakeBlock("grey");
  PixelArtBlock& flat = MakeBlock("flat");
  InitAndWait(grey);
  InitAndWait(flat);
  // Both waits above ended only once the files were written, so no writer is at work in the folder
  // while it is removed.
  std::filesystem::remove_all(platform::DataFolder() + "/Grayscale");

  PixelArtBlock& greyAgain = MakeBlock("grey");
  PixelArtBlock& flatAgain = MakeBlock("flat");
  InitAndWait(greyAgain);
  InitAndWait(flatAgain);
  EXPECT_EQ(DecodedCache("grey"), ExpectedGrey());
  EXPECT_EQ(DecodedCache("flat").Width(), 2);
}

// ---- Painted progress -------------------------------------------------------------------------

TEST_F(PixelArtBlockTest, PaintedCellsShowInColourWhileTheFileStaysGrey) {
  StoreProgress("grey", {0, 3});  // black (bottom-left) and red (top-left)
  PixelArtBlock& block = MakeBlock("grey");
  InitAndWait(block);
  platform::Image expected = ExpectedGrey();
  expected.SetPixel(0, 0, kBlack);
  expected.SetPixel(0, 1, kRed);
  EXPECT_EQ(block.previewRenderer->texture->image(), expected);
  EXPECT_EQ(DecodedCache("grey"), ExpectedGrey()) << "the file holds no progress";

  // The next Init reads the file and lays the progress over it again.
  StoreProgress("grey", {1});
  // No wait is needed, as the cache file exists and Init finishes the preview itself. Waiting
  // would prove nothing either, because the texture from the first Init is already set.
  block.Init();
  // Progress {1} replaced {0, 3}, so the black and red cells must be grey again. Had the colour
  // been kept in the file or the old texture, they would still show.
  expected = ExpectedGrey();
  expected.SetPixel(1, 0, kWhitePixel);
  EXPECT_EQ(block.previewRenderer->texture->image(), expected);
  EXPECT_EQ(DecodedCache("grey"), ExpectedGrey());
}

TEST_F(PixelArtBlockTest, IndicesOutsideThePictureAreSkipped) {
  // Valid indices run from 0 to 5, so -1 and 6 are the nearest misses and the last two are the
  // limits of int. The smallest is written as a subtraction because 2147483648 does not fit an
  // int. Index 4 comes after bad ones, so these must be skipped without ending the loop; it maps
  // to x = 4 % 3 = 1, y = 4 / 3 = 1.
  StoreProgress("grey", {-1, 6, 7, 1000000, 4, -2147483647 - 1, 2147483647});
  PixelArtBlock& block = MakeBlock("grey");
  InitAndWait(block);
  platform::Image expected = ExpectedGrey();
  expected.SetPixel(1, 1, kRed);  // index 4, the only one inside the 3 x 2 picture
  EXPECT_EQ(block.grayscaled->image(), expected);
}

TEST_F(PixelArtBlockTest, UnreadableProgressIsLoggedAndThePreviewIsPlainGrey) {
  platform::Store().SetString(PixelArt::SaveKey("grey"), "not json {");
  platform::LogCapture log;
  PixelArtBlock& block = MakeBlock("grey");
  InitAndWait(block);
  EXPECT_TRUE(log.Contains(platform::LogLevel::Error, "Art_grey"));
  EXPECT_EQ(block.grayscaled->image(), ExpectedGrey());
  // The unreadable text must survive, so the preview may not replace or delete progress it fails
  // to parse.
  EXPECT_EQ(platform::Store().GetString(PixelArt::SaveKey("grey")), "not json {")
      << "the preview only reads";
}

// ---- Size and placement -----------------------------------------------------------------------

TEST_F(PixelArtBlockTest, PreviewAndBorderAreSizedAtOnceOnAFreshFolder) {
  // Without a cache file Init cannot show the texture at once, which is the situation where a size
  // taken from the texture would come too late.
  ASSERT_FALSE(platform::files::Exists(platform::DataFolder() + "/Grayscale"));
  PixelArtBlock& block = MakeBlock("wide");  // 7 x 4
  block.transform().SetLocalPosition({20.0f, 0.0f, -10.0f});
  block.Init();
  EXPECT_EQ(block.previewRenderer->texture, nullptr) << "the grey is still being written";
  auto& preview = *block.previewRenderer->gameObject().GetComponent<platform::RectTransform>();
  auto& border = *block.Border->gameObject().GetComponent<platform::RectTransform>();
  EXPECT_EQ(preview.size(), glm::vec2(7.0f, 4.0f));
  // The border reaches 2 units beyond the preview on every side: 7 + 4 = 11 and 4 + 4 = 8.
  EXPECT_EQ(border.size(), glm::vec2(11.0f, 8.0f));

  // What the map build reads right after Init: the preview's world corners, one unit a pixel,
  // lying a hair above the floor, up the picture toward -z and its right toward -x.
  glm::vec3 corners[4];
  preview.GetWorldCorners(corners);  // bottom-left, top-left, top-right, bottom-right
  for (const glm::vec3& corner : corners) EXPECT_NEAR(corner.y, 0.02f, 1e-4f);
  // Bottom-left minus bottom-right is positive, so the right edge has the smaller x.
  EXPECT_NEAR(corners[0].x - corners[3].x, 7.0f, 1e-4f) << "right is world -x";
  EXPECT_NEAR(corners[0].z - corners[1].z, 4.0f, 1e-4f) << "up is world -z";
  // The mean of two opposite corners is the centre: x runs from 23.5 to 16.5 around 20, and z from
  // -8 to -12 around -10.
  EXPECT_NEAR((corners[0].x + corners[2].x) * 0.5f, 20.0f, 1e-4f) << "centred on the block";
  EXPECT_NEAR((corners[0].z + corners[2].z) * 0.5f, -10.0f, 1e-4f);

  // The same sizes are checked again once the texture has arrived, since neither may shift after
  // the map has been laid out.
  ASSERT_TRUE(RunUntil([&] { return block.previewRenderer->texture != nullptr; }));
  EXPECT_EQ(preview.size(), glm::vec2(7.0f, 4.0f));
  EXPECT_EQ(border.size(), glm::vec2(11.0f, 8.0f));
  EXPECT_EQ(block.previewRenderer->transform().localPosition(), glm::vec3(0.0f));
}

TEST_F(PixelArtBlockTest, BadgesSitOnThePreviewsCornersAndGrowWithThePicture) {
  PixelArtBlock& small = MakeBlock("grey");
  PixelArtBlock& wide = MakeBlock("wide");
  // Neither block is waited for: the badges must be in place when Init returns, before any grey is
  // shown.
  small.Init();
  wide.Init();
  // Anchors are fractions of the parent rectangle, so (1, 1) is its top right corner and (1, 0)
  // its bottom right.
  auto cornerOf = [](const platform::Ref<GameObject>& mark) {
    return mark->GetComponent<platform::RectTransform>()->anchorMin();
  };
  EXPECT_EQ(cornerOf(small.LockedButton), glm::vec2(1.0f, 1.0f));
  EXPECT_EQ(cornerOf(small.Completed), glm::vec2(1.0f, 1.0f));
  EXPECT_EQ(cornerOf(small.CurrentlyPainted), glm::vec2(1.0f, 1.0f));
  EXPECT_EQ(cornerOf(small.UnlockedButton), glm::vec2(1.0f, 0.0f));
  EXPECT_GT(wide.LockedButton->transform().localScale().x,
            small.LockedButton->transform().localScale().x);
  const auto& canvas = small.Canvas->gameObject().transform();
  EXPECT_EQ(small.Canvas->mode, platform::Canvas::Mode::WorldSpace);
  // A canvas scale of 1 keeps one interface unit equal to one world unit, which the one unit per
  // pixel layout depends on.
  EXPECT_EQ(canvas.localScale(), glm::vec3(1.0f));
}

TEST_F(PixelArtBlockTest, TheCanvasTemplateCarriesItsBorder) {
  GameObject* object = world.templates().Instantiate("PixelCanvas", &map->transform());
  ASSERT_NE(object, nullptr);
  EXPECT_FALSE(object->activeSelf()) << "stored inactive";
  auto* canvas = object->GetComponent<PixelCanvas>();
  ASSERT_NE(canvas, nullptr);
  ASSERT_TRUE(canvas->CanvasBorder);
  EXPECT_EQ(canvas->CanvasBorder->sprite, "Island");
}

// ---- Play -------------------------------------------------------------------------------------

// How many times the map was asked to load the block's level (it says so first, every time).
int LoadsOf(const platform::LogCapture& log, const PixelArtBlock& block) {
  // The whole line is compared, so an id that merely begins with this one is not counted. The
  // result is a running total since the capture began, not since the last Play.
  const std::string line = "Load game : " + block.PixelArtBlockClass.Level.PixelArtSerilizedId;
  int count = 0;
  for (const platform::LogLine& logged : log.Lines()) count += logged.text == line ? 1 : 0;
  return count;
}

TEST_F(PixelArtBlockTest, PlayIsRefusedUnlessTheBlockCanStart) {
  platform::LogCapture log;
  GameObject& rig = world.CreateObject("Rig");
  // Play is refused while the rig's moving flag is set, so the map needs a rig for that case.
  map->PanZoom = rig.AddComponent<PanZoom>();
  PixelArtBlock& done = MakeBlock("flat");
  done.PixelArtBlockClass.Level.completed = true;
  PixelArtBlock& open = MakeBlock("grey");
  open.PixelArtBlockClass.CreatedConnected = {done};
  PixelArtBlock& locked = MakeBlock("wide");
  PixelArtBlock& otherOpen = MakeBlock("other");
  otherOpen.PixelArtBlockClass.CreatedConnected = {done};
  // Init runs after all links and flags are set, leaving done completed, open and otherOpen
  // unlocked, and locked without any neighbour.
  for (PixelArtBlock* b : {&done, &open, &locked, &otherOpen}) b->Init();

  done.Play();
  locked.Play();
  EXPECT_EQ(LoadsOf(log, done), 0) << "a completed block";
  EXPECT_EQ(LoadsOf(log, locked), 0) << "a locked block";

  // Set by hand, with no Step before the check, so the rig's own update cannot change it in
  // between.
  map->PanZoom->moving = true;
  open.Play();
  EXPECT_EQ(LoadsOf(log, open), 0) << "the camera rig is moving";
  map->PanZoom->moving = false;

  // open itself stays unlocked here; it is the other unfinished picture in play that stops it.
  map->CurrentlyPlayedPixelArt = otherOpen;  // unfinished
  open.Play();
  EXPECT_EQ(LoadsOf(log, open), 0) << "another unfinished level is in play";

  otherOpen.Play();
  EXPECT_EQ(LoadsOf(log, otherOpen), 1) << "the level in play itself continues";

  // Finishing the picture in play is enough to free the others, even though the map still refers
  // to it.
  otherOpen.PixelArtBlockClass.Level.completed = true;
  open.Play();
  EXPECT_EQ(LoadsOf(log, open), 1) << "the one in play is finished";
}

TEST_F(PixelArtBlockTest, ThePlayButtonCallsPlay) {
  platform::LogCapture log;
  PixelArtBlock& done = MakeBlock("flat");
  done.PixelArtBlockClass.Level.completed = true;
  PixelArtBlock& open = MakeBlock("grey");
  open.PixelArtBlockClass.CreatedConnected = {done};
  open.Init();
  ASSERT_TRUE(Shown(open.UnlockedButton));
  auto* button = open.UnlockedButton->GetComponent<platform::UIButton>();
  ASSERT_NE(button, nullptr);
  // Presses the button as the template wired it, without calling Play directly. The map has no
  // PanZoom in this test, so Play must also work without a rig.
  EXPECT_TRUE(button->Press());
  EXPECT_EQ(LoadsOf(log, open), 1);
}

// ---- Faults that must not harm ----------------------------------------------------------------

TEST_F(PixelArtBlockTest, ABlockWithoutAPictureLogsAndShowsNothing) {
  platform::LogCapture log;
  PixelArtBlock& block = MakeBlock("missing");
  ASSERT_EQ(block.PixelArtBlockClass.Level.PixelArt, nullptr);
  // Marked completed so that the finished marks would be due if a picture existed; the loop at the
  // end expects them hidden all the same.
  block.PixelArtBlockClass.Level.completed = true;
  block.Init();
  EXPECT_TRUE(log.Contains(platform::LogLevel::Error, "has no picture"));
  // Further frames make sure that the per-frame update does not switch a mark on after Init left
  // them all off.
  driver.Step(3);
  block.Play();
  EXPECT_EQ(LoadsOf(log, block), 0);
  EXPECT_EQ(block.previewRenderer->texture, nullptr);
  for (const auto* mark : {&block.UnlockedButton, &block.LockedButton, &block.Completed,
                           &block.Painted, &block.CurrentlyPainted, &block.Activated})
    EXPECT_FALSE(Shown(*mark));
}

TEST_F(PixelArtBlockTest, AnUnsafeIdNeverReachesAFileButThePreviewIsStillMade) {
  // The ids cover a parent step, both kinds of separator, a bare parent folder and no name at all.
  // Each gives an empty path and an error line.
  for (const char* id : {"../escape", "a/b", "a\\b", "..", ""}) {
    platform::LogCapture log;
    EXPECT_EQ(PixelArtBlock::GrayscalePath(id), "") << id;
    EXPECT_TRUE(log.Contains(platform::LogLevel::Error, "not cached")) << id;
  }
  EXPECT_EQ(PixelArtBlock::GrayscalePath("grey"), CachePath("grey"));

  // A picture that slipped past the database's check (made here by hand).
  PixelArtImage unsafe;
  unsafe.ArtId = "../../escape";
  unsafe.ArtName = "Escape";
  unsafe.Image = GreyTestPicture();
  PixelArtBlock& block = MakeBlock("grey");
  // Swaps the picture under a block made for a valid id. The id is changed along with it so that
  // both places agree.
  block.PixelArtBlockClass.Level.PixelArt = &unsafe;
  block.PixelArtBlockClass.Level.PixelArtSerilizedId = unsafe.ArtId;
  InitAndWait(block);
  EXPECT_EQ(block.grayscaled->image(), ExpectedGrey()) << "computed in memory";
  // The absence checks below mean something only once no write is pending.
  platform::files::WaitForBackgroundWrites();
  const std::filesystem::path data = platform::DataFolder();
  // From the Grayscale folder, two parent steps would end beside the data folder, so that place is
  // checked, and the data folder itself in case only one step took effect.
  EXPECT_FALSE(std::filesystem::exists(data.parent_path() / "escape_Grayscaled"));
  EXPECT_FALSE(std::filesystem::exists(data / "escape_Grayscaled"));
  // An empty Grayscale folder is acceptable. The exists test comes first because is_empty throws
  // for a path that is not there.
  const bool anyCache =
      std::filesystem::exists(data / "Grayscale") && !std::filesystem::is_empty(data / "Grayscale");
  EXPECT_FALSE(anyCache);
}

}  // namespace
