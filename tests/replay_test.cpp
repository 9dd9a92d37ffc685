// The replay of a painting: the order it shows (the stored one, a fallback for a finished picture
// whose order is gone), its timeline, the film's frames, the GIF and strip made from a data
// folder's progress, and the replay played at the end screen and on a completed block, which
// leaves the stored progress and the level as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/game_session.h"
#include "app/sim_options.h"
#include "game/game_manager.h"
#include "level/art_database.h"
#include "level/pixel_art.h"
#include "level/pixel_art_image.h"
#include "map/floor_replay.h"
#include "map/map_manager.h"
#include "map/paint_complete.h"
#include "map/picture_replay.h"
#include "map/pixel_art_block.h"
#include "map/replay_screen.h"
#include "map/ui_manager.h"
#include "platform/core/world.h"
#include "platform/image/gif.h"
#include "platform/input/ui_pointer.h"
#include "platform/render/render.h"
#include "platform/storage/json.h"
#include "platform/storage/storage.h"
#include "player/autopilot.h"
#include "publisher/remote_config.h"
#include "services/remote_settings.h"
#include "support/test_pictures.h"

namespace {

using platform::Image;
using platform::Rgba8;

// Two opaque colours, told apart from each other and from the transparent holes.
constexpr Rgba8 kReplayRed{220, 40, 40, 255};
constexpr Rgba8 kReplayBlue{40, 60, 220, 255};

// Opaque pixels of an image.
int Painted(const Image& image, const Image& picture) {
  // Counts the pixels that are opaque and equal to the picture's pixel at the same index, so cells
  // still grey and holes add nothing. Both images must have the same size, as the index runs over
  // the first one. Given the same picture twice, it returns the number of its opaque pixels.
  int count = 0;
  for (size_t k = 0; k < image.Pixels().size(); ++k)
    count += image.Pixels()[k].a != 0 && image.Pixels()[k] == picture.Pixels()[k];
  return count;
}

TEST(ReplayOrder, StoredOrderFirstThenAFinishedPicturesMissingCellsByColourThenRow) {
  // Two rows: bottom "ABA_", top "BAB_" (ids 0..3 bottom, 4..7 top; 3 and 7 are holes).
  Image picture(4, 2);
  // A cell's id is its row times the width plus its column, so (1, 1) is id 5. The empty entries
  // are the holes.
  const Rgba8 row0[] = {kReplayRed, kReplayBlue, kReplayRed, {}};
  const Rgba8 row1[] = {kReplayBlue, kReplayRed, kReplayBlue, {}};
  for (int x = 0; x < 4; ++x) {
    picture.SetPixel(x, 0, row0[x]);
    picture.SetPixel(x, 1, row1[x]);
  }
  struct Case {
    const char* name;
    std::vector<int> stored;
    bool completed;
    std::vector<int> order;
  };
  // In the second case the repeated 5, the hole 3 and the ids -1, 8 and 1000 outside 0..7 all drop
  // out, leaving 5 and 0. In the last, 6 and 2 are stored, so red adds 0 and 5, then blue adds 1
  // and 4.
  const Case cases[] = {
      {"stored order kept", {5, 0, 6}, false, {5, 0, 6}},
      {"repeats, holes and strangers dropped", {5, 5, 3, -1, 8, 1000, 0}, false, {5, 0}},
      {"nothing stored, unfinished", {}, false, {}},
      // Red first (it appears first), each colour by row then column.
      {"nothing stored, finished: by colour", {}, true, {0, 2, 5, 1, 4, 6}},
      {"finished: stored, then the rest", {6, 2}, true, {6, 2, 0, 5, 1, 4}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(replay::Order(picture, c.stored, c.completed), c.order) << c.name;
}

TEST(ReplayTimeline, NoneAtTheStartAllAtTheEndEvenlyBetween) {
  struct Case {
    size_t count;
    float elapsed, seconds;
    size_t shown;
  };
  // The count is the elapsed share of the cells, rounded down: 76 * 3.99 / 4 = 75.81 shows 75, and
  // 3 * 1.34 / 4 = 1.005 shows 1. Times before the start show none and times past the end show
  // all. A length of zero shows everything at once, so nothing is divided by it.
  const Case cases[] = {
      {76, 0.0f, 4.0f, 0},  {76, -1.0f, 4.0f, 0}, {76, 2.0f, 4.0f, 38}, {76, 3.99f, 4.0f, 75},
      {76, 4.0f, 4.0f, 76}, {76, 9.0f, 4.0f, 76}, {76, 1.0f, 0.0f, 76}, {0, 2.0f, 4.0f, 0},
      {3, 1.0f, 4.0f, 0},   {3, 1.34f, 4.0f, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(replay::ShownAt(c.count, c.elapsed, c.seconds), c.shown)
        << c.count << " cells at " << c.elapsed << " of " << c.seconds;
}

TEST(ReplayFilm, StartsGreyEndsAsThePictureAndHoldsTheLastFrame) {
  // Five cells in one row with a hole at column 2, so four cells can be painted.
  const Image picture = LetterRow("AB_BA");
  const Image grey = replay::GreyRendition(picture, 0.55f, 0.85f);
  // Cells 4 and 0 are stored, and being finished adds cells 1 and 3 after them.
  const std::vector<int> order = replay::Order(picture, {4, 0}, true);
  const std::vector<platform::GifFrame> frames = replay::Frames(picture, grey, order, 2.0f);
  // A frame a cell for a small picture, after the grey one.
  ASSERT_EQ(frames.size(), order.size() + 1);
  EXPECT_EQ(frames.front().image, grey);
  EXPECT_EQ(frames.back().image, picture);
  EXPECT_EQ(frames[1].image.GetPixel(4, 0), picture.GetPixel(4, 0));  // the stored first cell
  // Cell 0 is second in the order, so it must still be grey in the first frame after the opening
  // one.
  EXPECT_NE(frames[1].image.GetPixel(0, 0), picture.GetPixel(0, 0));
  EXPECT_EQ(frames.front().image.GetPixel(2, 0).a, 0);  // the hole stays a hole
  // The longer delay lets the finished picture rest before the film starts over.
  EXPECT_GT(frames.back().delayCs, frames.front().delayCs);

  // A large picture keeps to the film's frame count, whatever its size.
  Image big(64, 64, kReplayRed);
  const std::vector<int> all = replay::Order(big, {}, true);
  EXPECT_EQ(replay::Frames(big, replay::GreyRendition(big, 0.5f, 0.5f), all, 4.0f).size(),
            size_t(replay::kFilmFrames));

  // The strip holds every frame, enlarged, six a row.
  const platform::ImageResult strip = platform::DecodePng(replay::StripPng(frames));
  ASSERT_TRUE(strip.Ok()) << strip.error;
  const int factor = replay::ScaleFor(picture, replay::kStripSide);
  const int gap = std::max(2, factor);
  const int count = static_cast<int>(frames.size());  // 5: one row
  // Five frames, each five cells wide, with four gaps between them and none at the edges. The
  // picture is one cell high and the frames fill one row, so the height is a single factor.
  EXPECT_EQ(strip.image->Width(), count * 5 * factor + (count - 1) * gap);
  EXPECT_EQ(strip.image->Height(), factor);
}

// A data folder's store as a finished (or unfinished) heart leaves it, and the heart itself.
class ReplayStoreTest : public ::testing::Test {
 protected:
  // The store is emptied first, so progress from an earlier test cannot decide what is replayed.
  // If an assertion fails here, the test body does not run, so tests may use the heart without
  // checking it.
  void SetUp() override {
    platform::Store().DeleteAll();
    database.LoadCatalogue(platform::AssetsFolder() + "/pictures/pictures.json");
    heart = database.GetPixelArtObject("heart");
    ASSERT_NE(heart, nullptr);
    for (size_t k = 0; k < heart->Image.Pixels().size(); ++k)
      if (heart->Image.Pixels()[k].a != 0) cells.push_back(static_cast<int>(k));
  }
  // Writes the save with the completed pictures and, if a list is passed, the heart's progress. A
  // null list writes no progress record at all, while an empty list writes a record with nothing
  // painted; the tests rely on that difference.
  void Stored(const std::vector<std::string>& completed, const std::vector<int>* painted) {
    GameManager::Save save;
    save.Levels = completed;
    platform::Store().SetString(GameManager::kSaveKey, platform::ToJson(save));
    if (!painted) return;
    PixelArt::ArtSave progress;
    progress.ArtId = "heart";
    progress.CompletedTiles = *painted;
    platform::Store().SetString(PixelArt::SaveKey("heart"), platform::ToJson(progress));
  }

  // The world has to be declared before the database, because the database's initialiser creates
  // its object in it and members are initialised in order of declaration.
  platform::World world;
  ArtDatabase& database = world.CreateObject("ArtDatabase").AddComponent<ArtDatabase>();
  const PixelArtImage* heart = nullptr;
  std::vector<int> cells;  // the heart's cells, in id order
};

TEST_F(ReplayStoreTest, AFinishedHeartsGifFillsInFromNothingToTheWholePicture) {
  if (!platform::GifAvailable()) GTEST_SKIP() << "this build has no GIF";
  // Painted from the top row down: the reverse of the ids.
  std::vector<int> painted(cells.rbegin(), cells.rend());
  Stored({"heart"}, &painted);
  replay::Film film;
  std::string error;
  ASSERT_TRUE(replay::FromStore(*heart, platform::Store(), 4.0f, film, error)) << error;
  EXPECT_TRUE(film.completed);
  // The stored order covers every cell, so it must come through unchanged, with nothing added by
  // colour.
  EXPECT_EQ(film.order, painted);
  std::vector<std::uint8_t> gif = replay::Gif(film.frames, error);
  ASSERT_FALSE(gif.empty()) << error;

  // The bytes are decoded again, so what follows tests the written GIF and not the frames it was
  // made from.
  const platform::GifResult read = platform::DecodeGif(gif);
  ASSERT_TRUE(read.Ok()) << read.error;
  EXPECT_TRUE(read.loops);
  ASSERT_EQ(read.frames.size(), size_t(replay::kFilmFrames));
  // The GIF's pixels are enlarged cells, so the heart has to be enlarged by the same factor before
  // pixels can be compared.
  const int factor = replay::ScaleFor(heart->Image, replay::kGifSide);
  const Image big = replay::Enlarge(heart->Image, factor);
  ASSERT_EQ(read.frames.back().image.Width(), big.Width());
  // Starts below zero so that the first frame, which shows no painted cell, passes the comparison.
  int last = -1;
  for (const platform::GifFrame& frame : read.frames) {
    const int now = Painted(frame.image, big);
    EXPECT_GE(now, last);  // cells only ever appear
    last = now;
  }
  EXPECT_EQ(Painted(read.frames.front().image, big), 0);
  // Exact equality also requires that the heart's colours and its transparency survive the GIF's
  // encoding.
  EXPECT_EQ(read.frames.back().image, big);  // the finished heart, holes and all
  // The top row of cells comes in first: the second frame's colour is at the top.
  const Image& second = read.frames[1].image;
  EXPECT_GT(Painted(second, big), 0);
  bool topFirst = false;
  // Row 0 is the bottom, so the upper half of the image is y from half the height upwards. A
  // single painted pixel there is enough.
  for (int x = 0; x < big.Width(); ++x)
    for (int y = big.Height() / 2; y < big.Height(); ++y)
      topFirst =
          topFirst || (second.GetPixel(x, y).a && second.GetPixel(x, y) == big.GetPixel(x, y));
  EXPECT_TRUE(topFirst);
}

TEST_F(ReplayStoreTest, WhatTheStoreHoldsDecidesTheOrderOrThatThereIsNothingToReplay) {
  // The lower half of the ids, which are the heart's bottom rows because ids grow upwards.
  const std::vector<int> half(cells.begin(), cells.begin() + static_cast<long>(cells.size() / 2));
  const std::vector<int> none;
  // The cells field is the length of the order that is replayed, and stored is how many of those
  // came from the progress record. They differ when a finished picture's order is filled in by
  // colour: every cell is shown but none was stored.
  struct Case {
    const char* name;
    std::vector<std::string> completed;
    const std::vector<int>* painted;
    bool ok;
    size_t cells, stored;
  };
  const Case cases[] = {
      {"finished, its order gone (older data): every cell by colour",
       {"heart"},
       nullptr,
       true,
       cells.size(),
       0},
      {"finished, an empty order: the same", {"heart"}, &none, true, cells.size(), 0},
      {"unfinished, half painted: that half", {}, &half, true, half.size(), half.size()},
      {"unfinished, nothing painted: nothing to replay", {}, &none, false, 0, 0},
      {"never opened", {"sun"}, nullptr, false, 0, 0},
  };
  for (const Case& c : cases) {
    // Without this, a case that writes no progress record would read the one left by the case
    // before it.
    platform::Store().DeleteAll();
    Stored(c.completed, c.painted);
    replay::Film film;
    std::string error;
    EXPECT_EQ(replay::FromStore(*heart, platform::Store(), 4.0f, film, error), c.ok) << c.name;
    if (!c.ok) {
      // The reason has to name the picture, so the person who asked can tell which one has nothing
      // to replay.
      EXPECT_NE(error.find("heart"), std::string::npos) << c.name << ": " << error;
      continue;
    }
    EXPECT_EQ(film.order.size(), c.cells) << c.name;
    EXPECT_EQ(film.storedCells, c.stored) << c.name;
    // Builds the expected last frame independently: the block's grey rendition with the whole
    // order revealed on top. For the half-painted heart the other cells therefore stay grey, where
    // a comparison with the full picture would fail.
    Image last = replay::BlockGrey(heart->Image);
    replay::Reveal(last, heart->Image, film.order, 0, film.order.size());
    EXPECT_EQ(film.frames.back().image, last) << c.name;
  }
}

TEST_F(ReplayStoreTest, ExportWritesIntoTheDataFoldersReplaysAndRefusesAnUnsafeId) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(platform::DataFolder()) / "Replays";
  // Files left by an earlier run would let the existence checks pass even if nothing had been
  // written.
  fs::remove_all(folder);
  const replay::Exported done = replay::Export(*heart, cells, 2.0f);
  ASSERT_TRUE(done.Ok()) << done.error;
  const fs::path strip = folder / "heart-strip.png";
  EXPECT_TRUE(fs::exists(strip));
  EXPECT_TRUE(platform::LoadPngFile(strip.string()).Ok());
  // The strip is expected in every build, the GIF only where the build can write one. Then two
  // files are reported.
  if (platform::GifAvailable()) {
    EXPECT_EQ(done.files.size(), 2u);
    const auto bytes = platform::files::ReadAllBytes((folder / "heart.gif").string());
    ASSERT_TRUE(bytes.has_value());
    EXPECT_TRUE(platform::DecodeGif(*bytes).Ok());
  }

  // The id becomes part of a file name. Joined to the Replays folder, this one would lead to the
  // data folder's parent. The picture and cells are the heart's own, so the id is the only reason
  // left to refuse.
  PixelArtImage stranger;
  stranger.ArtId = "../../escape";
  stranger.ArtName = "Escape";
  stranger.Image = heart->Image;
  const replay::Exported refused = replay::Export(stranger, cells, 2.0f);
  EXPECT_FALSE(refused.Ok());
  EXPECT_TRUE(refused.files.empty());
  // Both folders above Replays are checked, in addition to the empty list of files.
  EXPECT_FALSE(fs::exists(fs::path(platform::DataFolder()) / "escape.gif"));
  EXPECT_FALSE(fs::exists(fs::path(platform::DataFolder()).parent_path() / "escape.gif"));
  EXPECT_FALSE(replay::Export(*heart, {}, 2.0f).Ok());  // nothing painted: nothing written
}

// The game booted on the built-in map; the heart played to its end screen by the autopilot.
class ReplayGameTest : public ::testing::Test {
 protected:
  // The remote settings are cleared before the timer is set, because the clearing would otherwise
  // remove it. 600 seconds is far longer than these tests stay on the end screen.
  void SetUp() override {
    platform::Store().DeleteAll();
    RemoteConfig::GetInstance().ClearForTesting();
    // The end screen stays until it is left: no decline button shows in the test's time.
    RemoteConfig::GetInstance().SetForTesting(remote::kNoThanksTimerKey, "600");
  }
  void TearDown() override { RemoteConfig::GetInstance().ClearForTesting(); }
  void Frames(float seconds) {
    // Adding a half rounds to the nearest frame, so a float product just under a whole number does
    // not lose one: 3.5 seconds gives 210 frames.
    for (int i = 0; i < static_cast<int>(seconds * 60.0f + 0.5f); ++i) frame();
  }
  void Boot() {
    app::GameSession::Boot(world);
    // The settling is limited to 1200 frames, so a boot that hangs fails here and does not run
    // forever.
    ASSERT_TRUE(app::GameSession::RunUntilSettled(frame, 1200));
    platform::files::WaitForBackgroundWrites();
  }
  void FinishHeart() {
    platform::GameObject& pilot = world.CreateObject("Autopilot");
    // The pilot has to survive the scene loads between the map and the level, or the playing would
    // stop halfway.
    world.DontDestroyOnLoad(pilot);
    pilot.AddComponent<Autopilot>();
    // At most 36,000 frames, ten minutes at 60 a second. The assertion below tells a finished
    // picture from a run that hit this limit.
    for (int i = 0; i < 60 * 600 && !app::GameSession::EndScreenShown(); ++i) frame();
    ASSERT_TRUE(app::GameSession::EndScreenShown());
    // Removed so that it cannot act on the end screen while the test presses the buttons itself.
    world.Destroy(pilot);
    Frames(3.5f);  // the periodic save after the last cell has run
  }
  static platform::GameObject* Child(platform::GameObject& root, const std::string& path) {
    // A path that is not found gives null, so callers assert on the result before using it.
    platform::Transform* found = root.transform().Find(path);
    return found ? &found->gameObject() : nullptr;
  }
  static std::vector<platform::CellFloor::Cell> FloorCells() {
    // Returned by value, so a list taken before a replay stays as it was while the floor changes.
    return GameManager::instance->CurrentLevel->CurrentPixelart->floor()->cells();
  }
  static int PaperShown(const std::vector<platform::CellFloor::Cell>& cells) {
    return static_cast<int>(
        std::count_if(cells.begin(), cells.end(), [](const auto& cell) { return cell.hasPaper; }));
  }

  // The pointer and the frame function both use the world, so it is declared first, to be built
  // before them and destroyed after them.
  platform::World world;
  std::shared_ptr<platform::UIPointer> pointer = platform::UIPointer::Install(world);
  app::GameSession::Frame frame = [this] { world.RunFrame(platform::Time::kFixedStep); };
};

bool SameCells(const std::vector<platform::CellFloor::Cell>& a,
               const std::vector<platform::CellFloor::Cell>& b) {
  // Passing both ends makes lists of different length unequal, with no read past the shorter one.
  // Only these five fields are compared, so a new field of a cell that a replay could change has
  // to be added here.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
    return x.tint == y.tint && x.paper == y.paper && x.number == y.number &&
           x.present == y.present && x.hasPaper == y.hasPaper;
  });
}

TEST_F(ReplayGameTest, TheEndScreensReplayFillsTheFloorAgainAndLeavesEverythingAsItWas) {
  Boot();
  FinishHeart();
  PaintComplete& end = *UIManager::instance->PaintComplete;
  platform::GameObject* card = Child(end.gameObject(), "Card");
  platform::GameObject* bar = Child(end.gameObject(), "ReplayBar");
  platform::GameObject* button = Child(end.gameObject(), "Card/ReplayButton");
  ASSERT_TRUE(card && bar && button);
  // The saves are flushed before the text is read. A write still waiting would land later and look
  // like a change made by the replay.
  ASSERT_TRUE(GameManager::instance->FlushSaves());  // written on the save worker
  const std::string stored = platform::Store().GetString(PixelArt::SaveKey("heart"));
  const std::vector<int> wrapped =
      GameManager::instance->CurrentLevel->CurrentPixelart->WrappedTiles;
  const std::vector<platform::CellFloor::Cell> before = FloorCells();
  const int cells = PaperShown(before);
  // With no cells, the bounds of a quarter and three quarters below would mean nothing.
  ASSERT_GT(cells, 0);

  ASSERT_TRUE(button->GetComponent<platform::UIButton>()->Press());
  frame();
  EXPECT_FALSE(card->activeSelf());
  EXPECT_TRUE(bar->activeSelf());
  EXPECT_LE(PaperShown(FloorCells()), 1);  // the picture starts empty
  Frames(2.0f);
  const int midway = PaperShown(FloorCells());
  // Wide bounds around half, so the check does not depend on the exact frame at which a cell
  // appears.
  EXPECT_GT(midway, cells / 4);
  EXPECT_LT(midway, cells * 3 / 4);
  Frames(2.2f);
  // A little over 4.2 seconds have run since the press. The picture must be whole here, while the
  // replay is still in its closing hold.
  EXPECT_EQ(PaperShown(FloorCells()), cells);  // all of it by the replay's end
  Frames(replay::kHoldSeconds + 0.2f);
  // Over by itself: the end screen is back, the floor as it was, nothing stored changed.
  EXPECT_TRUE(card->activeSelf());
  EXPECT_FALSE(bar->activeSelf());
  EXPECT_TRUE(SameCells(FloorCells(), before));
  EXPECT_EQ(GameManager::instance->CurrentLevel->CurrentPixelart->WrappedTiles, wrapped);
  EXPECT_EQ(platform::Store().GetString(PixelArt::SaveKey("heart")), stored);
  EXPECT_TRUE(app::GameSession::EndScreenShown());

  // Again, ended early by a tap anywhere: the floor whole at once.
  ASSERT_TRUE(button->GetComponent<platform::UIButton>()->Press());
  Frames(1.0f);
  // Makes sure the tap comes while cells are missing; otherwise the floor being whole afterwards
  // would prove nothing.
  ASSERT_LT(PaperShown(FloorCells()), cells);
  platform::GameObject* catcher = Child(*bar, "Catcher");
  ASSERT_NE(catcher, nullptr);
  ASSERT_TRUE(catcher->GetComponent<platform::UIButton>()->Press());
  // No frame runs between the press and these checks, so the tap has to restore the card and the
  // floor within the call itself.
  EXPECT_TRUE(card->activeSelf());
  EXPECT_TRUE(SameCells(FloorCells(), before));

  // Leaving the end screen in the middle of a replay leaves the floor whole too.
  ASSERT_TRUE(button->GetComponent<platform::UIButton>()->Press());
  Frames(1.0f);
  // The same holds for leaving: the floor is read straight after the call, before another frame
  // can run.
  end.NextLevel();
  EXPECT_TRUE(SameCells(FloorCells(), before));
  EXPECT_EQ(platform::Store().GetString(PixelArt::SaveKey("heart")), stored);
}

TEST_F(ReplayGameTest, ACompletedBlocksPreviewFillsInAgainAndOnlyACompletedOneReplays) {
  // A returning player who finished the heart, painted from its last cell to its first.
  GameManager::Save save;
  // Only the completed list is stored, without a progress record, so no order of painting is
  // available for the heart. It has to be written before the boot, which builds the map's blocks
  // from the stored state.
  save.Levels = {"heart"};
  platform::Store().SetString(GameManager::kSaveKey, platform::ToJson(save));
  Boot();
  PixelArtBlock* heart = app::GameSession::FindBlock("heart");
  ASSERT_NE(heart, nullptr);
  const Image& picture = heart->PixelArtBlockClass.Level.PixelArt->Image;
  ASSERT_TRUE(heart->ReplayButton && heart->ReplayButton->activeInHierarchy());
  PixelArtBlock* open = nullptr;
  // Looks for a block that has a replay button which is switched off. If several match, the last
  // one is kept, and any of them will do.
  for (PixelArtBlock* block : MapManager::instance->AllBlocks())
    if (!block->PixelArtBlockClass.Level.completed && block->ReplayButton &&
        !block->ReplayButton->activeSelf())
      open = block;
  ASSERT_NE(open, nullptr);  // a block not completed shows no replay button

  ASSERT_TRUE(heart->ReplayButton->GetComponent<platform::UIButton>()->Press());
  EXPECT_TRUE(heart->replaying());
  Frames(2.0f);
  // A copy of the preview as it is now; the texture goes on changing as the replay runs.
  const Image shown = heart->previewRenderer->texture->image();
  const int opaque = Painted(picture, picture);
  EXPECT_GT(Painted(shown, picture), opaque / 4);
  EXPECT_LT(Painted(shown, picture), opaque * 3 / 4);
  // Two seconds have already passed, so the full length plus the hold on top of them is sure to go
  // beyond the end.
  Frames(replay::kDefaultSeconds + replay::kHoldSeconds);
  EXPECT_FALSE(heart->replaying());
  EXPECT_EQ(heart->previewRenderer->texture->image(), picture);
  EXPECT_TRUE(heart->ReplayButton->activeInHierarchy());

  // Called directly, since the hidden button cannot be pressed by a player. The block itself has
  // to refuse, whatever its button shows.
  open->Replay();
  EXPECT_FALSE(open->replaying());
}

TEST(SimReplayOptions, ReplayNeedsAnOutputAndPlaysNothingElse) {
  struct Case {
    std::vector<const char*> args;
    bool ok;
    // A piece of text the reason must contain, so that a line refused for some other cause does
    // not pass. It is not looked at for accepted lines.
    const char* errorHas;
  };
  // The length in seconds has to be above 0 and 61 is already too long, while a fraction such as
  // 2.5 is accepted. Every option that would play, draw or import something is refused beside
  // --replay.
  const Case cases[] = {
      {{"--replay", "heart", "--out", "heart.gif"}, true, ""},
      {{"--replay", "heart", "--out", "h.gif", "--seconds", "2.5", "--data-dir", "d"}, true, ""},
      {{"--replay", "heart"}, false, "--out"},
      {{"--out", "heart.gif"}, false, "--replay"},
      {{"--seconds", "3"}, false, "--replay"},
      {{"--replay", "heart", "--out", "h.gif", "--seconds", "0"}, false, "--seconds"},
      {{"--replay", "heart", "--out", "h.gif", "--seconds", "61"}, false, "--seconds"},
      {{"--replay", "heart", "--out", "h.gif", "--seconds", "2x"}, false, "--seconds"},
      {{"--replay", "heart", "--out", "h.gif", "--all"}, false, "plays nothing"},
      {{"--replay", "heart", "--out", "h.gif", "--campaign", "2"}, false, "plays nothing"},
      {{"--replay", "heart", "--out", "h.gif", "--render"}, false, "plays nothing"},
      {{"--replay", "heart", "--out", "h.gif", "--import", "f.png"}, false, "plays nothing"},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv = {"tessera-sim"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    app::SimOptions options;
    std::string error;
    const bool ok = options.Parse(static_cast<int>(argv.size()), argv.data(), error);
    std::string line;
    // Joins the arguments only to name the failing command line in the messages.
    for (const char* arg : c.args) line += std::string(arg) + " ";
    EXPECT_EQ(ok, c.ok) << line << error;
    if (!c.ok) {
      EXPECT_NE(error.find(c.errorHas), std::string::npos) << line << error;
    }
  }
  app::SimOptions options;
  const char* argv[] = {"tessera-sim", "--replay", "heart", "--out", "x.gif", "--seconds", "2.5"};
  std::string error;
  // Seven counts the program name and three pairs of option and value, so it has to change along
  // with the array.
  ASSERT_TRUE(options.Parse(7, argv, error));
  EXPECT_EQ(options.replay, "heart");
  EXPECT_EQ(options.out, "x.gif");
  EXPECT_DOUBLE_EQ(options.replaySeconds, 2.5);
}

}  // namespace
