// The floor layer of a level: one CellFloor on the picture, sized to it, whose cells follow the
// level's cells (holes absent, numbers, tints darkened while their colour is carried) and show
// a sheet once it has settled on its cell, also for a picture reopened with saved progress); and
// what a cell shows that the level keeps for it: a tint of its own, the sheet lying on it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "level/paper_tile.h"
#include "level/pixel_art.h"
#include "platform/render/render.h"
#include "platform/storage/json.h"
#include "platform/storage/storage.h"
#include "player/backpack.h"
#include "player/player_controller.h"
#include "support/level_fixture.h"

namespace {

// Rows top to bottom as drawn: 'A' red, 'B' blue, '.' a hole.
platform::Image Picture(const std::vector<std::string>& rows) {
  // The first row alone sets the width, so the list must not be empty and the rows are meant to be
  // equally long, as they are in each test here.
  const int height = static_cast<int>(rows.size());
  platform::Image image(static_cast<int>(rows[0].size()), height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < static_cast<int>(rows[y].size()); ++x) {
      // Alpha zero is the starting value, so any character other than 'A' or 'B' becomes a hole,
      // not just '.'.
      platform::Rgba8 pixel{0, 0, 0, 0};
      if (rows[y][x] == 'A') pixel = {220, 40, 40, 255};
      if (rows[y][x] == 'B') pixel = {40, 60, 220, 255};
      image.SetPixel(x, y, pixel);
    }
  return image;
}

// Runs a whole game on small hand-drawn pictures, so the tests can compare what the level says of
// a tile with what the floor layer holds for the same cell.
class CellFloorTest : public ::testing::Test {
 protected:
  // Registers the picture under the fixed id "floor", starts it and runs one frame. A test that
  // must save progress first, or look before any frame has run, does these steps itself.
  PixelArt& Open(const std::vector<std::string>& rows) {
    EXPECT_TRUE(ArtDatabase::instance->AddPicture("floor", "Floor", Picture(rows)));
    PixelArt& art = game.Start("floor");
    game.driver.Step();
    return art;
  }
  static const platform::CellFloor& FloorOf(const PixelArt& art) {
    EXPECT_NE(art.floor(), nullptr);
    return *art.floor();
  }
  // The cell as the layer stores it. Tile ids run row by row from the top left: in a picture 3
  // wide, id 4 gives row 4 / 3 = 1 and column 4 - 3 = 1.
  static const platform::CellFloor::Cell& FloorCell(const PixelArt& art, const Tile& tile) {
    const int row = tile.TileId / art.width();
    return FloorOf(art).cell(tile.TileId - row * art.width(), row);
  }
  // The tint that is actually seen, which differs from the stored cell's tint while the cell's
  // number has a tint set over it.
  static platform::Rgba8 ShownTint(const PixelArt& art, const Tile& tile) {
    const int row = tile.TileId / art.width();
    return FloorOf(art).shownTint(tile.TileId - row * art.width(), row);
  }
  static Backpack& backpack() { return *PlayerController::instance->Backpack; }

  LevelFixture game;
};

TEST_F(CellFloorTest, TheLayerHasThePicturesSizeWithItsNumbersAndItsHolesAbsent) {
  PixelArt& art = Open({"AAB", "A.B", "..B"});
  const platform::CellFloor& floor = FloorOf(art);
  // The sizes are asserted, not just expected, because the loops below index the layer by them.
  ASSERT_EQ(floor.columns(), 3);
  ASSERT_EQ(floor.rows(), 3);
  int present = 0;
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column) {
      const platform::CellFloor::Cell& cell = floor.cell(column, row);
      const Tile* tile = art.TileAt(column, row);
      EXPECT_EQ(cell.present, tile != nullptr) << column << "," << row;
      EXPECT_FALSE(cell.hasPaper);
      if (!tile) continue;
      ++present;
      EXPECT_EQ(cell.number, tile->colorId);
      EXPECT_EQ(cell.tint, platform::FromFloat(tile->Light()));
      // The layer's cell sits where the level's cell is, in the picture's own frame.
      EXPECT_EQ(glm::vec3(-static_cast<float>(column) * floor.cellSize, 0.0f,
                          -static_cast<float>(row) * floor.cellSize),
                tile->localPosition);
    }
  // The rows hold 3, 2 and 1 cells. Counting them keeps the test from passing when every tile is
  // missing and the loop skips its checks.
  EXPECT_EQ(present, 6);
  // The layer sits on the picture's own object, so the tiles' local positions compared above are
  // in the same frame as the layer's cells.
  EXPECT_EQ(&art.floor()->gameObject(), &art.gameObject());
}

TEST_F(CellFloorTest, TintsFollowTheCarriedColourAndComeBackWhenItIsDropped) {
  PixelArt& art = Open({"AAB", "ABB"});
  Tile& painted = *art.TileAt(0, 0);
  PixelArt::ColorClass* red = painted.ColorClass;
  PixelArt::ColorClass* blue = art.TileAt(2, 0)->ColorClass;
  LevelFixture::Paint(art, painted);  // painted cells darken with their colour too

  // One change to the backpack, with the state each colour must be in after it. The flags describe
  // the running total of all steps so far, not the step alone.
  struct Step {
    const char* what;
    std::function<void()> act;
    bool redDark;
    bool blueDark;
  };
  // Filled by the first two steps and read by the last two, which is why the lambdas capture by
  // reference and the steps must run in this order.
  Backpack::BackpackColor* redGroup = nullptr;
  Backpack::BackpackColor* blueGroup = nullptr;
  const Step steps[] = {
      {"red carried", [&] { redGroup = backpack().AddBackpackColor(red); }, true, false},
      {"blue too", [&] { blueGroup = backpack().AddBackpackColor(blue); }, true, true},
      {"red dropped", [&] { backpack().RemoveBackpackColor(redGroup); }, false, true},
      {"blue dropped", [&] { backpack().RemoveBackpackColor(blueGroup); }, false, false},
  };
  for (const Step& step : steps) {
    const unsigned long long before = FloorOf(art).numberTintsVersion();
    step.act();
    // Each pick-up and each drop must raise the version, including those that leave the other
    // colour's tint as it was.
    EXPECT_GT(FloorOf(art).numberTintsVersion(), before) << step.what;
    for (const Tile& tile : art.tiles()) {
      const bool dark = tile.ColorClass == red ? step.redDark : step.blueDark;
      // The level's answer and the layer's are checked separately: the colour can be darkened by
      // its number in the layer, so neither proves the other.
      EXPECT_EQ(tile.background(), dark ? tile.Dark() : tile.Light()) << step.what;
      EXPECT_EQ(ShownTint(art, tile), platform::FromFloat(dark ? tile.Dark() : tile.Light()))
          << step.what << ", cell " << tile.TileId;
      EXPECT_EQ(FloorCell(art, tile).number, tile.colorId) << step.what;
    }
  }
}

// A colour whose number the layer cannot tint as a whole darkens cell by cell, and looks the
// same.
TEST_F(CellFloorTest, AColourBeyondTheLayersNumberTintsDarkensCellByCell) {
  PixelArt& art = Open({"AB"});
  PixelArt::ColorClass* red = art.TileAt(0, 0)->ColorClass;
  // The first number past the range the layer accepts, so SetNumberTint would refuse it and the
  // tint has to reach the cells another way.
  red->id = platform::CellFloor::kNumberTints;
  for (Tile* tile : red->Tiles) {
    tile->colorId = red->id;
    // The number was changed behind the level's back, so the tile is shown again to bring the
    // layer's cell in line with it.
    art.ShowOnFloor(*tile);
  }
  for (const bool dark : {true, false}) {
    SCOPED_TRACE(dark ? "darkened" : "light again");
    art.TintColor(*red, dark);
    // An empty table proves that the darkening did not go through a number's tint; the next check
    // then finds it in the cell itself.
    EXPECT_TRUE(FloorOf(art).numberTints().empty());
    const Tile& cell = *art.TileAt(0, 0);
    EXPECT_EQ(FloorCell(art, cell).tint, platform::FromFloat(dark ? cell.Dark() : cell.Light()));
    EXPECT_EQ(ShownTint(art, cell), FloorCell(art, cell).tint);
    EXPECT_EQ(ShownTint(art, *art.TileAt(1, 0)), platform::FromFloat(cell.Light()));
  }
}

TEST(CellFloorNumberTints, ANumbersTintCoversItsCellsOwnUntilCleared) {
  platform::CellFloor floor;
  floor.Resize(2, 1);
  platform::CellFloor::Cell cell;
  cell.present = true;
  // Both cells get the same tint and differ only in their number, 3 and 4, so any difference seen
  // below comes from the number tints.
  cell.number = 3;
  cell.tint = {10, 20, 30, 255};
  floor.SetCell(0, 0, cell);
  cell.number = 4;
  floor.SetCell(1, 0, cell);
  const platform::Color dark{0.5f, 0.5f, 0.5f, 1.0f};

  EXPECT_TRUE(floor.SetNumberTint(3, dark));
  EXPECT_EQ(floor.shownTint(0, 0), platform::FromFloat(dark));
  EXPECT_EQ(floor.shownTint(1, 0), cell.tint) << "another number keeps its own";
  EXPECT_EQ(floor.cell(0, 0).tint, cell.tint) << "the cell's own tint is kept underneath";
  EXPECT_TRUE(floor.SetNumberTint(3, std::nullopt));
  EXPECT_EQ(floor.shownTint(0, 0), cell.tint);
  EXPECT_TRUE(floor.SetNumberTint(4, platform::Color{1, 0, 0, 0}));  // transparent: none
  EXPECT_EQ(floor.shownTint(1, 0), cell.tint);
  EXPECT_TRUE(floor.numberTints().empty()) << "no number has one: nothing for a renderer to read";

  const unsigned long long version = floor.numberTintsVersion();
  // The values just below and just above the accepted range.
  for (const int outside : {-1, platform::CellFloor::kNumberTints})
    EXPECT_FALSE(floor.SetNumberTint(outside, dark)) << outside;
  EXPECT_EQ(floor.numberTintsVersion(), version) << "a refused number changes nothing";

  EXPECT_TRUE(floor.SetNumberTint(4, dark));
  floor.Resize(2, 1);  // a new picture: its numbers are other colours
  EXPECT_TRUE(floor.numberTints().empty());
  // The version was read before number 4 was tinted again, so this covers the rise over both the
  // tint and the resize.
  EXPECT_GT(floor.numberTintsVersion(), version);
}

TEST_F(CellFloorTest, ACellShowsWhicheverTintItIsGivenAndOnlyThatCellChanges) {
  PixelArt& art = Open({"AA"});
  Tile& cell = *art.TileAt(0, 0);
  const Tile& other = *art.TileAt(1, 0);
  const platform::Color green{0.2f, 0.8f, 0.3f, 1.0f};
  const struct {
    const char* name;
    platform::Color tint;
  } steps[] = {{"dark", cell.Dark()}, {"a tint of its own", green}, {"light", cell.Light()}};
  // Each tint replaces the one before it, ending on the light one, so a cell given its own tint
  // must also be able to return to normal.
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    cell.SetBackground(step.tint);
    EXPECT_EQ(cell.background(), step.tint);
    EXPECT_EQ(FloorCell(art, cell).tint, platform::FromFloat(step.tint));
    EXPECT_EQ(other.background(), other.Light());
    EXPECT_EQ(FloorCell(art, other).tint, platform::FromFloat(other.Light()));
  }
}

TEST_F(CellFloorTest, ASheetOnACellIsNoneOnceItsObjectIsGone) {
  PixelArt& art = Open({"AA"});
  Tile& cell = *art.TileAt(0, 0);
  // Laid as the player lays one: under the picture, at the cell.
  platform::GameObject& object = game.world.CreateObject("Sheet", &art.transform());
  object.transform().SetLocalPosition(cell.localPosition);
  PaperTile& sheet = object.AddComponent<PaperTile>();
  cell.SetPaper(&sheet);
  EXPECT_EQ(cell.paper(), &sheet);
  EXPECT_EQ(art.TileUnder(sheet), &cell);
  EXPECT_EQ(art.TileAt(1, 0)->paper(), nullptr);
  game.world.Destroy(object);
  // The frame lets the destruction take effect. Nobody tells the cell: it must find out for itself
  // that its sheet is gone.
  game.driver.Step();
  EXPECT_EQ(cell.paper(), nullptr);
  // Clearing a cell that already reports no sheet must be harmless.
  cell.SetPaper(nullptr);
  EXPECT_EQ(cell.paper(), nullptr);

  // A cell of no picture has the template's tints and holds no sheet.
  Tile loose;
  PaperTile& another = game.world.CreateObject("Sheet").AddComponent<PaperTile>();
  loose.SetPaper(&another);
  EXPECT_EQ(loose.paper(), nullptr);
  EXPECT_EQ(loose.Light(), TileTemplate{}.Light);
  EXPECT_EQ(loose.background(), TileTemplate{}.Light);
  EXPECT_EQ(loose.Dark(), TileTemplate{}.Dark);
}

TEST_F(CellFloorTest, APaintedCellShowsItsPaperOnceTheSheetHasLandedAndCarriedSheetsStayMeshes) {
  PixelArt& art = Open({"AAA"});
  PixelArt::ColorClass* red = art.ColorClasses[0].get();
  std::vector<PaperTile*> papers = game.Carry(backpack(), red, 2);
  Tile& cell = *art.TileAt(1, 0);
  // Painting is expected to take the last sheet carried, so the first one stays in the backpack
  // for the check at the end.
  PaperTile* laid = papers.back();
  ASSERT_TRUE(PlayerController::instance->PaintCell(art, cell));

  game.driver.Step(10);  // in the air, then lying on the cell before it settles
  EXPECT_FALSE(FloorCell(art, cell).hasPaper);
  EXPECT_TRUE(laid->TileSkinnedMesh->activeInHierarchy());

  // Taken while the sheet still exists, so that it turns empty when the sheet is destroyed. The
  // plain pointer must not be followed after the next line.
  const platform::Ref<PaperTile> settled(laid);
  game.driver.RunFor(1.0f);
  EXPECT_TRUE(FloorCell(art, cell).hasPaper);
  EXPECT_EQ(FloorCell(art, cell).paper, platform::FromFloat(red->Color));
  EXPECT_FALSE(settled) << "the floor draws the sheet: its objects go";
  for (int column : {0, 2}) EXPECT_FALSE(FloorOf(art).cell(column, 0).hasPaper);
  // The sheet still in the backpack is drawn as a mesh.
  EXPECT_TRUE(papers.front()->TileSkinnedMesh->activeInHierarchy());
  EXPECT_FALSE(FloorOf(art).cell(0, 0).hasPaper);
}

TEST_F(CellFloorTest, APictureReopenedWithSavedProgressShowsItsPaperFromTheStart) {
  PixelArt::ArtSave saved;
  saved.ArtId = "floor";
  // One cell of each colour: id 0 is the red top left, id 4 is row 1, column 1, which is blue.
  saved.CompletedTiles = {0, 4};
  // The progress has to be in the store before the picture starts, since the cells are checked
  // straight after that.
  platform::Store().SetString(PixelArt::SaveKey("floor"), platform::ToJson(saved));
  ASSERT_TRUE(ArtDatabase::instance->AddPicture("floor", "Floor", Picture({"AAB", "ABB"})));
  PixelArt& art = game.Start("floor");  // before any frame has run

  for (const Tile& tile : art.tiles()) {
    const bool restored = tile.TileId == 0 || tile.TileId == 4;
    const platform::CellFloor::Cell& cell = FloorCell(art, tile);
    EXPECT_EQ(cell.hasPaper, restored) << "cell " << tile.TileId;
    EXPECT_TRUE(cell.present);
    if (!restored) continue;
    EXPECT_EQ(cell.paper, platform::FromFloat(tile.ColorClass->Color));
    EXPECT_EQ(tile.paper(), nullptr) << "the floor draws it: no sheet object is made";
  }
  EXPECT_TRUE(art.gameObject().GetComponentsInChildren<PaperTile>(true).empty());
  // Longer than the second a freshly laid sheet is given to settle in the test above, so restored
  // paper must also survive the running game.
  game.driver.RunFor(1.5f);
  for (int id : {0, 4}) EXPECT_TRUE(FloorCell(art, *art.TileById(id)).hasPaper);
}

}  // namespace
