// Whole levels, headless, through the scenes the game composes: every built-in picture builds a
// complete level, and a picture painted cell by cell ends with the records the game stores.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "level/art_database.h"
#include "level/pixel_art.h"
#include "map/camera_fit.h"
#include "map/map_manager.h"
#include "map/paint_complete.h"
#include "map/ui_manager.h"
#include "platform/storage/json.h"
#include "platform/storage/storage.h"
#include "player/printer.h"
#include "support/level_fixture.h"

namespace {

// A pixel counts as soon as its alpha is above zero, so a half-transparent one weighs as much as a
// solid one. The picture test expects exactly one tile for each pixel counted here.
int OpaquePixels(const PixelArtImage& image) {
  int count = 0;
  for (const auto& pixel : image.Image.Pixels()) count += pixel.a != 0 ? 1 : 0;
  return count;
}

// Names come out in the order the events were recorded, with the operation standing in where an
// event has no type. Callers compare the whole list, so an extra, missing or reordered event fails
// them.
std::vector<std::string> EventNames() {
  std::vector<std::string> names;
  for (const auto& e : Quorvane::Analytics().Events())
    names.push_back(e.type.empty() ? e.operation : e.type);
  return names;
}

}  // namespace

TEST(LevelScenario, EveryBuiltInPictureBuildsACompleteLevel) {
  LevelFixture boot;
  ASSERT_NE(ArtDatabase::instance.get(), nullptr);
  const auto& pictures = ArtDatabase::instance->PixelArtImages;
  ASSERT_GE(pictures.size(), 16u);
  std::vector<std::string> ids;
  // The ids are copied as strings, so the loop below holds no reference into the database while it
  // makes further fixtures.
  for (const auto& picture : pictures) ids.push_back(picture->ArtId);

  for (const std::string& id : ids) {
    SCOPED_TRACE(id);
    // Each picture gets its own fixture: the exact two-event list checked at the end holds only if
    // nothing recorded for the previous picture is still there.
    LevelFixture game;
    PixelArt& art = game.Start(id);
    const PixelArtImage& image = *art.PixelImage;
    EXPECT_EQ(static_cast<int>(art.tiles().size()), OpaquePixels(image));
    ASSERT_GE(art.ColorClasses.size(), 3u);
    ASSERT_LE(art.ColorClasses.size(), 16u);
    size_t cells = 0;
    for (const auto& colour : art.ColorClasses) {
      ASSERT_TRUE(colour->Printer) << "colour " << colour->id << " has no printer";
      // The link must run both ways: the colour knows its printer, and that printer points back to
      // the same colour.
      EXPECT_EQ(colour->Printer->ColorClass, colour.get());
      EXPECT_FALSE(colour->ColorGroupsList.empty());
      EXPECT_EQ(colour->Percantage, 0.0f);
      cells += colour->Tiles.size();
    }
    // A tile left out of its colour lowers this sum and one listed under two colours raises it.
    EXPECT_EQ(cells, art.tiles().size());
    GameManager& gm = *GameManager::instance;
    EXPECT_TRUE(art.MapBound.Contains(gm.Recycler1->transform().position()));
    EXPECT_TRUE(art.MapBound.Contains(gm.Recycler2->transform().position()));
    ASSERT_TRUE(art.OrthoCamera);
    // The camera frames the picture's own bounds, while the recyclers above are only required to
    // lie within the map's.
    EXPECT_EQ(art.OrthoCamera->targetBounds.center, art.ImageBound.center);
    EXPECT_EQ(art.OrthoCamera->DefBound.size(), art.ImageBound.size());
    // A new picture stores its empty progress and the save record when it is built.
    EXPECT_TRUE(platform::Store().HasKey(PixelArt::SaveKey(id)));
    EXPECT_TRUE(platform::Store().HasKey(GameManager::kSaveKey));
    EXPECT_EQ(EventNames(), (std::vector<std::string>{"LevelStarted", "Map_Started"}));
  }
}

TEST(LevelScenario, PaintingEveryCellEndsTheLevelWithItsRecords) {
  LevelFixture game;
  const std::string id = ArtDatabase::instance->PixelArtImages.front()->ArtId;
  PixelArt& art = game.Start(id);
  GameManager& gm = *GameManager::instance;
  // Switched on by hand so that finding it off after the last cell shows that the level's end
  // cleared it.
  gm.CanMove = true;

  // Paint in pixel order, a few cells a frame, as a player would over a run.
  std::vector<int> painted;
  for (Tile& tile : art.tiles()) {
    LevelFixture::Paint(art, tile);
    painted.push_back(tile.TileId);
    // With 10 cells, frames run after the 4th and the 8th; the last two cells are left to the
    // frames of RunUntil below.
    if (painted.size() % 4 == 0) game.world.RunFrame(LevelFixture::kStep);
  }
  // Progress is on a scale of 0 to 100 and is compared exactly, so a colour that stops just short
  // through rounding would fail.
  for (const auto& colour : art.ColorClasses) EXPECT_EQ(colour->Percantage, 100.0f);

  // The end of the level: the camera pulls back, and the screen opens about two seconds later.
  ASSERT_TRUE(game.driver.RunUntil(
      [&] { return UIManager::instance->PaintComplete->gameObject().activeSelf(); }, 6.0f));
  EXPECT_FALSE(gm.CanMove);
  EXPECT_TRUE(game.level.completed);
  EXPECT_FALSE(UIManager::instance->Ingame->activeSelf());

  // The flush has to come before the read, or the store might still hold the record from before
  // the level was completed.
  ASSERT_TRUE(GameManager::instance->FlushSaves());  // written on the save worker
  const auto save =
      platform::FromJson<GameManager::Save>(platform::Store().GetString(GameManager::kSaveKey));
  ASSERT_FALSE(save.Levels.empty());
  EXPECT_EQ(save.Levels.back(), id);
  EXPECT_EQ(MapManager::instance->CompletedLevelCount(), 1);

  game.driver.RunFor(3.5f);  // the periodic save after the last cell
  const auto progress =
      platform::FromJson<PixelArt::ArtSave>(platform::Store().GetString(PixelArt::SaveKey(id)));
  EXPECT_EQ(progress.ArtId, id);
  // Compares order as well as content: tiles are stored in the sequence they were painted.
  EXPECT_EQ(progress.CompletedTiles, painted);

  // Both level events carry level 1: the picture joins the completed list after them.
  const auto& events = Quorvane::Analytics().Events();
  std::vector<std::string> names = EventNames();
  EXPECT_EQ(names, (std::vector<std::string>{"LevelStarted", "Map_Started", "LevelCompleted",
                                             "Map_Completed"}));
  for (const auto& e : events) EXPECT_EQ(e.level, 1) << e.operation << " " << e.type;
}

// Carries a partly painted picture from one fixture to the next as stored text, then checks the
// tiles, the flags, the events and the record saved afterwards.
TEST(LevelScenario, ReopeningAPictureRestoresItsPaintedCells) {
  std::string id;
  std::vector<int> stored;
  {
    LevelFixture first;
    id = ArtDatabase::instance->PixelArtImages.front()->ArtId;
    PixelArt& art = first.Start(id);
    // Every third tile leaves gaps between painted cells: of 10 tiles, 0, 3, 6 and 9 are painted,
    // so restoring a plain run of leading tiles would not pass.
    for (size_t i = 0; i < art.tiles().size(); i += 3) {
      LevelFixture::Paint(art, art.tiles()[i]);
      stored.push_back(art.tiles()[i].TileId);
    }
    // Saved directly because no frame runs in this block, so a periodic save has no chance to
    // happen.
    art.Save();
  }
  const std::string text = platform::Store().GetString(PixelArt::SaveKey(id));
  const std::string saveRecord = platform::Store().GetString(GameManager::kSaveKey);
  // The callback puts both records back during the fixture's setup, before Start opens the picture
  // and needs them.
  LevelFixture again([&] {
    platform::Store().SetString(PixelArt::SaveKey(id), text);
    platform::Store().SetString(GameManager::kSaveKey, saveRecord);
  });
  PixelArt& art = again.Start(id);
  EXPECT_EQ(art.WrappedTiles, stored);
  // The list of ids and the flag on each tile are separate state; counting the flags catches a
  // restore that fills only the list.
  int wrapped = 0;
  for (const Tile& tile : art.tiles()) wrapped += tile.Wrapped ? 1 : 0;
  EXPECT_EQ(wrapped, static_cast<int>(stored.size()));
  EXPECT_FALSE(art.StartedPainting);
  EXPECT_FALSE(art.ReturningHome);
  EXPECT_TRUE(Quorvane::Analytics().Events().empty()) << "a reopened picture is not started anew";
  // After running on, the stored progress must still match: restored cells are neither dropped nor
  // entered twice.
  again.driver.RunFor(3.5f);
  const auto progress =
      platform::FromJson<PixelArt::ArtSave>(platform::Store().GetString(PixelArt::SaveKey(id)));
  EXPECT_EQ(progress.CompletedTiles, stored);
}

TEST(LevelScenario, EveryBuiltInPictureCanBePaintedToItsEnd) {
  std::vector<std::string> ids;
  {
    // The database is read only while this fixture lives; the block ends it before the first game
    // begins.
    LevelFixture boot;
    for (const auto& picture : ArtDatabase::instance->PixelArtImages) ids.push_back(picture->ArtId);
  }
  for (const std::string& id : ids) {
    SCOPED_TRACE(id);
    LevelFixture game;
    PixelArt& art = game.Start(id);
    GameManager::instance->CanMove = true;
    // All cells are painted with no frame between them, so the level's end must also be reached
    // when every colour fills up at once.
    for (Tile& tile : art.tiles()) LevelFixture::Paint(art, tile);
    ASSERT_TRUE(game.driver.RunUntil(
        [&] { return UIManager::instance->PaintComplete->gameObject().activeSelf(); }, 6.0f));
    ASSERT_TRUE(GameManager::instance->FlushSaves());  // written on the save worker
    const auto save =
        platform::FromJson<GameManager::Save>(platform::Store().GetString(GameManager::kSaveKey));
    // The list holds this picture alone, so completed levels must not carry over from the fixture
    // before.
    EXPECT_EQ(save.Levels, (std::vector<std::string>{id}));
    game.driver.RunFor(3.5f);  // the periodic save stores the progress after the last cell
    // Only the number of stored tiles is compared here.
    EXPECT_EQ(
        platform::FromJson<PixelArt::ArtSave>(platform::Store().GetString(PixelArt::SaveKey(id)))
            .CompletedTiles.size(),
        art.tiles().size());
  }
}
