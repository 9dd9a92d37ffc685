// Painting a level: PaintTile's bookkeeping, the colour banner and the painting-run flags, the
// periodic save, stored progress (new, reopened, unreadable) and the end of the level.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/game_manager.h"
#include "level/color_complete.h"
#include "level/paper_tile.h"
#include "level/pixel_art.h"
#include "level/pixel_art_image.h"
#include "map/camera_fit.h"
#include "map/map_manager.h"
#include "map/paint_complete.h"
#include "map/ui_manager.h"
#include "platform/core/log.h"
#include "platform/core/templates.h"
#include "platform/core/world.h"
#include "platform/image/image.h"
#include "platform/render/render.h"
#include "platform/storage/json.h"
#include "platform/storage/storage.h"
#include "platform/ui/ui.h"
#include "player/backpack.h"
#include "player/color_direction.h"
#include "player/player_controller.h"
#include "player/printer.h"
#include "publisher/quorvane.h"
#include "support/level_fixture.h"
#include "support/test_pictures.h"

namespace {

using platform::Rgba8;

// The value is cut to eight bits, so callers stay within 0 to 255. Cells given the same value
// share one colour class and different values make separate ones: 0, 0, 200 gives two classes.
Rgba8 Grey(int value) {
  const auto v = static_cast<std::uint8_t>(value);
  return Rgba8{v, v, v, 255};
}


// Parses the text in the store instead of asking the PixelArt, so it shows what a restart would
// load, in stored order. A save still queued is not seen, which is why Frames flushes first.
std::vector<int> StoredIds(const std::string& artId) {
  return platform::FromJson<PixelArt::ArtSave>(
             platform::Store().GetString(PixelArt::SaveKey(artId)))
      .CompletedTiles;
}

// A level scene with everything painting talks to: game manager, map, level interface (banner,
// arrows, end-of-level screen), the player with a backpack, a camera fitter and the printer
// template.
class PaintingWorld : public ::testing::Test {
 protected:
  // Also called by table tests for a fresh scene per case.
  void SetUp() override {
    // The old world goes before the new one is built. With the assignment alone, both would exist
    // while the new one is constructed, and components reached through a static instance could
    // overlap.
    world.reset();
    world = std::make_unique<platform::World>();
    // The old level may still name a PixelArt of the world just destroyed, and may be marked
    // completed.
    level = GameManager::Level{};
    // The store outlives a test. A record left under the same key would turn a new picture into a
    // reopened one, so it is emptied before any component wakes.
    platform::Store().DeleteAll();
    Quorvane::Analytics().Clear();
    world->templates().Register(
        "Printer",
        [](platform::World& w, platform::Transform* parent) -> platform::GameObject& {
          platform::GameObject& root = w.CreateObject("Printer", parent, false);
          root.AddComponent<Printer>();
          return root;
        },
        false);

    map = &world->CreateObject("Map").AddComponent<MapManager>();
    // Two finished pictures make the next level number 3, which the analytics tests expect.
    map->CompletedPixelArtIds = {"first", "second"};

    platform::GameObject& uiObject = world->CreateObject("UI");
    ui = &uiObject.AddComponent<UIManager>();
    // The banner panel starts hidden, so a later active panel can only come from painting.
    platform::GameObject& panel =
        world->CreateObject("ColorComplete", &uiObject.transform(), false);
    ui->ColorComplete = &panel.AddComponent<ColorComplete>();
    ui->ColorComplete->ColorText =
        &world->CreateObject("Text", &panel.transform()).AddComponent<platform::UIText>();
    ui->Ingame = &world->CreateObject("Ingame", &uiObject.transform());
    ui->Bigview = &world->CreateObject("Bigview", &uiObject.transform());
    ui->Return = &world->CreateObject("Return", &uiObject.transform(), false);
    ui->PaintComplete = &world->CreateObject("PaintComplete", &uiObject.transform(), false)
                             .AddComponent<PaintComplete>();
    for (int i = 0; i < 2; ++i) ui->RecylceDirection.push_back(Arrow());

    platform::GameObject& playerObject = world->CreateObject("Player");
    player = &playerObject.AddComponent<PlayerController>();
    backpack = &world->CreateObject("Backpack", &playerObject.transform()).AddComponent<Backpack>();
    player->Backpack = backpack;

    // Created inactive so that the positions, the player and the current level are all set before
    // SetActive(true) wakes the manager.
    platform::GameObject& managerObject = world->CreateObject("GameManager", nullptr, false);
    gm = &managerObject.AddComponent<GameManager>();
    gm->PrintersPos = &world->CreateObject("PrintersPos");
    gm->ArtCenter = &world->CreateObject("ArtCenter");
    gm->PlayerController = player;
    gm->CanMove = true;
    gm->CurrentLevel = &level;
    managerObject.SetActive(true);
    camera = &world->CreateObject("OrthoCamera").AddComponent<CameraFit>();
  }

  // Puts one picture into the scene and opens it. Stored progress is read on activation, so a test
  // that wants a reopened picture must fill the store before this call. The picture is a fixture
  // member because the PixelArt keeps a pointer to it; a second Build in the same world would
  // overwrite the first one's data.
  PixelArt& Build(platform::Image image, std::string artId = "art") {
    picture.ArtId = std::move(artId);
    picture.ArtName = "Pretty Picture";
    picture.Image = std::move(image);
    // Inactive until the image and the camera are set, since waking already needs both.
    platform::GameObject& object = world->CreateObject("PixelArt", nullptr, false);
    PixelArt& art = object.AddComponent<PixelArt>();
    art.PixelImage = &picture;
    art.OrthoCamera = camera;
    object.SetActive(true);
    level.CurrentPixelart = &art;
    return art;
  }

  // What the player does before PaintTile: check, then mark the cell.
  void Paint(PixelArt& art, int tileId, bool newpaint = true) {
    Tile* tile = art.TileById(tileId);
    ASSERT_NE(tile, nullptr);
    // PaintTile expects a cell that is not wrapped yet. A failed ASSERT leaves only this helper,
    // and the calling test runs on.
    ASSERT_FALSE(tile->Wrapped);
    tile->Wrapped = true;
    art.PaintTile(*tile, newpaint);
  }

  // Carrying paper of a colour: one open group and `papers` sheets.
  void Carry(PixelArt::ColorClass* colour, int papers) {
    auto group = std::make_unique<Backpack::BackpackColor>();
    group->ColorClass = colour;
    // Each sheet goes into two lists, the group's and the backpack's own, and both must agree.
    // With papers at 0 the group is still added, which gives a backpack that has an open group but
    // nothing to paint with.
    for (int i = 0; i < papers; ++i) {
      PaperTile& paper = world->CreateObject("Paper").AddComponent<PaperTile>();
      group->PaperTiles.push_back(&paper);
      backpack->PaperTiles.push_back(&paper);
    }
    backpack->BackpackColors.push_back(std::move(group));
  }

  // The periodic save is written off the frame thread: what a frame queued is on the store
  // before the test looks.
  void Frames(int count) {
    // Flushing after each single frame, not once at the end, lets a test tell in which frame a
    // save was made.
    for (int i = 0; i < count; ++i) {
      world->RunFrame(platform::Time::kFixedStep);
      if (GameManager::instance) GameManager::instance->FlushSaves();
    }
  }
  // Half a frame is added before the cut to an integer, so a product that float rounding leaves
  // just under a whole number does not lose a frame: 0.2 s is 12 frames.
  void Seconds(float seconds) { Frames(static_cast<int>(seconds * 60.0f + 0.5f)); }

  // An arrow held here, hidden, as the display's arrows start.
  ColorDirection* Arrow() {
    // Held through unique_ptr so that the returned address stays valid when the vector grows.
    return ownArrows.emplace_back(std::make_unique<ColorDirection>()).get();
  }

  std::unique_ptr<platform::World> world;
  std::vector<std::unique_ptr<ColorDirection>> ownArrows;
  // The world owns what these raw pointers name. SetUp replaces them together with the world, so a
  // pointer copied before a repeated SetUp must not be used after it.
  GameManager* gm = nullptr;
  MapManager* map = nullptr;
  UIManager* ui = nullptr;
  PlayerController* player = nullptr;
  Backpack* backpack = nullptr;
  CameraFit* camera = nullptr;
  GameManager::Level level;
  PixelArtImage picture;
};

// A live view of the recorder, not a copy: it grows as events are sent, so a test that needs a
// starting point keeps the size.
const std::vector<AnalyticsEvent>& Events() {
  return Quorvane::Analytics().Events();
}

// ---- PaintTile ------------------------------------------------------------------------------

TEST_F(PaintingWorld, PaintTileRecordsCountsAndLeavesTheGroup) {
  // Two red areas (ids 0-1 and 3) and one blue cell.
  PixelArt& art = Build(PixelRow({Grey(0), Grey(0), Grey(200), Grey(0)}));
  // Red stands for grey 0. The blue cell 2 parts its cells, so the groups are {0, 1} and {3}.
  PixelArt::ColorClass& red = *art.ColorClasses[0];
  ASSERT_EQ(red.ColorGroupsList.size(), 2u);
  // One arrow per red area and one for blue, each linked to its area as the backpack does.
  PixelArt::ColorClass& blue = *art.ColorClasses[1];
  std::vector<ColorDirection*> arrows;
  // The link runs both ways, from arrow to area and from area to arrow, and the interface lists
  // the arrow as well. PaintTile has to find the right arrow among three, two of them for the same
  // colour.
  for (PixelArt::ColorGroups* area : {red.ColorGroupsList[0].get(), red.ColorGroupsList[1].get(),
                                      blue.ColorGroupsList[0].get()}) {
    ColorDirection& arrow = *Arrow();
    arrow.connectedColorClass = area == blue.ColorGroupsList[0].get() ? &blue : &red;
    arrow.AssignGroup(area);
    arrow.SetActive(true);
    area->ColorDirection = &arrow;
    ui->ColorDirections.push_back(&arrow);
    arrows.push_back(&arrow);
  }
  // More sheets than cells to paint, so an empty backpack plays no part in what follows.
  Carry(&red, 5);
  Seconds(1.0f);
  // The timer must have advanced first, otherwise the zero checked after the first cell would
  // prove nothing.
  ASSERT_GT(art.saveTimer, 0.5f);

  // Kept by pointer so the area can still be inspected once it is empty, whatever its place in the
  // list.
  PixelArt::ColorGroups* second = red.ColorGroupsList[1].get();
  Paint(art, 0);
  EXPECT_EQ(art.WrappedTiles, std::vector<int>{0});
  EXPECT_EQ(red.paintedCount, 1);
  // One of the colour's three cells is painted, counted over both areas: 100 / 3, not one half of
  // the first area.
  EXPECT_FLOAT_EQ(red.Percantage, 100.0f / 3.0f);
  // The link is cut on both sides: the cell forgets its group and the group drops the cell,
  // leaving id 1 alone.
  EXPECT_EQ(art.TileById(0)->ColorGroup, nullptr);
  ASSERT_EQ(red.ColorGroupsList[0]->Tiles.size(), 1u);
  EXPECT_EQ(red.ColorGroupsList[0]->Tiles[0]->TileId, 1);
  // Each painted cell restarts the wait for the periodic save.
  EXPECT_EQ(art.saveTimer, 0.0f);
  EXPECT_TRUE(arrows[0]->activeSelf());

  // Emptying the second red area hides that area's own arrow; the arrow to the unfinished
  // first area keeps pointing (a hidden arrow would never show itself again).
  Paint(art, 3);
  EXPECT_TRUE(second->Tiles.empty());
  EXPECT_TRUE(arrows[0]->activeSelf());
  EXPECT_FALSE(arrows[1]->activeSelf());
  EXPECT_TRUE(arrows[2]->activeSelf());
  EXPECT_EQ(art.WrappedTiles, (std::vector<int>{0, 3}));
  // Two frames pass in case a per-frame update, not PaintTile itself, would hide the arrow.
  Frames(2);
  EXPECT_TRUE(arrows[0]->activeSelf());

  // Emptying the first area, painted the other way round, hides only its own arrow too.
  Paint(art, 1);
  EXPECT_FALSE(arrows[0]->activeSelf());
  EXPECT_TRUE(arrows[2]->activeSelf());
}

// Each row paints cell 4, the second cell of colour 3, under other conditions. In these rows the
// banner shows just where the cell completes its colour, a group is carried, the character may
// move and newpaint is set. The return home starts with the banner or when the carried paper has
// run out; the bomb row changes neither flag.
TEST_F(PaintingWorld, CompletedColourBannerAndRunFlags) {
  struct Case {
    const char* name;
    bool completes;  // the painted cell is its colour's last
    bool carryingGroup;
    // Zero together with carryingGroup means an open group without sheets, which is not the same
    // as carrying no group.
    int papersLeft;
    bool canMove;
    bool newpaint;
    bool banner;
    bool startedAfter;
    bool returningAfter;
  };
  const Case cases[] = {
      {"last cell while carrying more paper", true, true, 3, true, true, true, false, true},
      {"last cell with the last carried paper", true, true, 0, true, true, true, false, true},
      {"bomb with an empty backpack", true, false, 0, true, false, false, false, false},
      {"the character may not move", true, true, 3, false, true, false, true, false},
      {"not the last cell", false, true, 3, true, true, false, true, false},
      {"backpack ran empty", false, true, 0, true, true, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture has already been set up once by the framework; the repeat keeps progress, arrows
    // and flags of one row out of the next.
    SetUp();
    // Colours 0, 1, 2, and colour 3 with two cells (ids 3 and 4).
    PixelArt& art = Build(PixelRow({Grey(0), Grey(60), Grey(120), Grey(180), Grey(180)}));
    ASSERT_EQ(art.ColorClasses.size(), 4u);
    PixelArt::ColorClass& colour = *art.ColorClasses[3];
    ASSERT_NE(colour.Printer.get(), nullptr);
    // Cell 3 goes first, without newpaint and before any paper is carried, so that cell 4 makes
    // two of two. When it is left out, cell 4 makes one of two and the colour stays open.
    if (c.completes) Paint(art, 3, false);
    if (c.carryingGroup) Carry(&colour, c.papersLeft);
    // Set after the preparatory cell, so that the values checked below come from cell 4 alone.
    gm->CanMove = c.canMove;
    art.StartedPainting = false;
    art.ReturningHome = false;

    Paint(art, 4, c.newpaint);
    platform::GameObject& panel = ui->ColorComplete->gameObject();
    EXPECT_EQ(panel.activeSelf(), c.banner);
    EXPECT_EQ(art.StartedPainting, c.startedAfter);
    EXPECT_EQ(art.ReturningHome, c.returningAfter);
    // The arrows of this list appear and stay away together with the banner.
    for (const auto& arrow : ui->RecylceDirection) EXPECT_EQ(arrow->activeSelf(), c.banner);
    if (!c.banner) continue;

    EXPECT_EQ(ui->ColorComplete->ColorText->text, "Color 3 Completed");
    EXPECT_EQ(ui->ColorComplete->ColorText->color, colour.Color);
    // No frame has run since the cell was painted, so the opening animation is still at its start.
    EXPECT_EQ(panel.transform().localScale(), glm::vec3(0.0f));
    Seconds(0.6f);
    EXPECT_EQ(panel.transform().localScale(), glm::vec3(1.0f));
    // The banner's course, counted from the cell: full size by 0.6 s, still shown at 1.6 s, gone
    // by 2.2 s.
    Seconds(1.0f);
    EXPECT_TRUE(panel.activeSelf());
    Seconds(0.6f);
    EXPECT_FALSE(panel.activeSelf());
    // Hidden at scale zero, so the next opening can grow from nothing again.
    EXPECT_EQ(panel.transform().localScale(), glm::vec3(0.0f));
  }
}

// ---- periodic save --------------------------------------------------------------------------

TEST_F(PaintingWorld, ProgressIsStoredOnceThreeSecondsAfterTheLastCell) {
  // Twelve cells for ten paintings: two stay open, so neither a finished colour nor the end of the
  // level can be what causes the save.
  std::vector<Rgba8> pixels(12, Grey(40));
  PixelArt& art = Build(PixelRow(pixels));
  // Twenty sheets outlast the ten cells, so the run cannot end because the backpack is empty.
  Carry(art.ColorClasses[0].get(), 20);
  const std::string key = PixelArt::SaveKey("art");
  // A marker text shows that a write took place even if the new record equals the previous one.
  const std::string sentinel = "untouched";
  platform::KeyValueStore& store = platform::Store();

  // The level's own first save, three seconds after it starts.
  store.SetString(key, sentinel);
  // The checks at 2.9 s and 3.1 s enclose the three seconds from both sides.
  Seconds(2.9f);
  EXPECT_EQ(store.GetString(key), sentinel);
  Seconds(0.2f);
  EXPECT_NE(store.GetString(key), sentinel);

  // Ten cells, one every 0.2 s, then nothing.
  store.SetString(key, sentinel);
  // The paintings last two seconds and each restarts the timer, so no save may fall between them.
  // If only the first cell started it, the write would come about 1.2 s after the last cell
  // instead of 3 s.
  for (int id = 0; id < 10; ++id) {
    Paint(art, id);
    Seconds(0.2f);
  }
  EXPECT_TRUE(art.StartedPainting);
  std::vector<int> writeFrames;
  std::string written;
  // The loop ran 0.2 s, or 12 frames, after its last cell, so the cell was painted 12 frames
  // before the present count.
  const int lastPaintFrame = world->time().frameCount - 12;
  // Eight seconds leave room for a second three-second period, so a save that repeats without new
  // cells would be caught.
  for (int frame = 0; frame < 8 * 60; ++frame) {
    Frames(1);
    if (store.GetString(key) != sentinel) {
      writeFrames.push_back(world->time().frameCount);
      written = store.GetString(key);
      // The marker is put back after each write, otherwise one write would be counted in all later
      // frames.
      store.SetString(key, sentinel);
    }
  }
  ASSERT_EQ(writeFrames.size(), 1u);
  const float secondsAfter =
      static_cast<float>(writeFrames[0] - lastPaintFrame) * platform::Time::kFixedStep;
  EXPECT_NEAR(secondsAfter, 3.0f, 0.1f);
  EXPECT_EQ(platform::FromJson<PixelArt::ArtSave>(written).CompletedTiles,
            (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  // The pause ended the painting run.
  EXPECT_FALSE(art.StartedPainting);
  EXPECT_TRUE(art.ReturningHome);
  // The save record went with it.
  EXPECT_TRUE(store.HasKey(GameManager::kSaveKey));
}

// ---- stored progress ------------------------------------------------------------------------

TEST_F(PaintingWorld, ANewPictureSendsItsStartAndStoresAnEmptyRecord) {
  PixelArt& art = Build(PixelRow({Grey(10), Grey(10), Grey(90)}), "fresh");
  // Both events are sent while the picture wakes; no frame has run yet.
  ASSERT_EQ(Events().size(), 2u);
  EXPECT_EQ(Events()[0].operation, "LevelStarted");
  EXPECT_EQ(Events()[1].operation, "Event");
  EXPECT_EQ(Events()[1].type, "Map_Started");
  for (const AnalyticsEvent& event : Events()) {
    EXPECT_EQ(event.level, 3);  // two completed pictures
    ASSERT_NE(event.parameters.Find("Level_Id"), nullptr);
    EXPECT_EQ(*event.parameters.Find("Level_Id"), "Pretty Picture");
  }
  // The whole text is compared, so field order and the written empty list are part of what must
  // stay the same. The record is there at once, without waiting for the periodic save, and this is
  // what makes the next opening a reopening.
  EXPECT_EQ(platform::Store().GetString(PixelArt::SaveKey("fresh")),
            R"({"ArtId":"fresh","CompletedTiles":[]})");
  EXPECT_TRUE(platform::Store().HasKey(GameManager::kSaveKey));

  // Painting the first cell sends nothing more.
  Carry(art.ColorClasses[0].get(), 2);
  Paint(art, 0);
  // Four seconds include the save that follows the cell after three, which must not report a start
  // either.
  Seconds(4.0f);
  EXPECT_EQ(Events().size(), 2u);
}

TEST_F(PaintingWorld, ReopeningKeepsEveryStoredId) {
  std::vector<int> stored;
  // 37 and 64 share no factor, so the ids do not repeat within 64 steps. They run 0, 37, 10, 47
  // and so on, which would expose any sorting on load or save.
  for (int i = 0; i < 40; ++i) stored.push_back((i * 37) % 64);  // 40 distinct ids, shuffled
  PixelArt::ArtSave record;
  record.ArtId = "art";
  record.CompletedTiles = stored;
  // Written before Build, because waking the picture is what reads it.
  platform::Store().SetString(PixelArt::SaveKey("art"), platform::ToJson(record));

  PixelArt& art = Build(platform::Image(8, 8, Grey(120)));
  EXPECT_TRUE(Events().empty());  // not a new picture
  EXPECT_EQ(art.WrappedTiles, stored);
  EXPECT_EQ(art.ColorClasses[0]->paintedCount, 40);
  // Long enough for a periodic save, which writes the list back and must neither reorder nor
  // shorten it.
  Seconds(3.5f);
  EXPECT_EQ(StoredIds("art"), stored);

  // And a painted cell is appended after them.
  Carry(art.ColorClasses[0].get(), 2);
  // Id 1 is still free: (i * 37) % 64 gives 1 first at i = 45, and the stored ids stop at i = 39.
  Paint(art, 1);
  Seconds(3.5f);
  stored.push_back(1);
  EXPECT_EQ(StoredIds("art"), stored);
}

TEST_F(PaintingWorld, UnreadableProgressIsKeptUntilThePlayerPaints) {
  const char* texts[] = {
      "{\"ArtId\":\"art\",\"CompletedTiles\":[1,2",  // cut short
      "[1,2,3]",                                     // not a record
      "null",
      "{\"ArtId\":\"art\",\"CompletedTiles\":\"0,1\"}",  // not a list
      "{\"CompletedTiles\":[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[0]]]]]]"
      "]]]]"
      "]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]}",  // nested too deep
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    SetUp();
    platform::Store().SetString(PixelArt::SaveKey("art"), text);
    // Capturing starts before Build, since the error is logged while the picture wakes.
    platform::LogCapture log;
    PixelArt& art = Build(PixelRow({Grey(0), Grey(0), Grey(0), Grey(0)}));
    EXPECT_TRUE(art.WrappedTiles.empty());
    EXPECT_EQ(art.ColorClasses[0]->paintedCount, 0);
    EXPECT_TRUE(log.Contains(platform::LogLevel::Error, "Art_art"));
    EXPECT_TRUE(Events().empty());  // the picture was opened before

    Seconds(3.5f);  // the periodic save leaves the text alone
    EXPECT_EQ(platform::Store().GetString(PixelArt::SaveKey("art")), text);

    Carry(art.ColorClasses[0].get(), 2);
    // Emptied so that the error expected below belongs to the replacement of the text, not to the
    // failed load.
    log.Clear();
    Paint(art, 2);
    Seconds(3.5f);
    // The new record holds just the painted cell; nothing is recovered from the old text, not even
    // from the list that was only cut short.
    EXPECT_EQ(StoredIds("art"), std::vector<int>{2});
    EXPECT_TRUE(log.Contains(platform::LogLevel::Error, "Art_art"));
    // The text it replaced is kept under a backup key, named in the log.
    std::string backup;
    // The backup key stands in quotes in the log line, and at is its opening quote. The key starts
    // one further on and its length is closing - at - 1: quotes at 10 and 35 give the 24
    // characters from 11 to 34.
    for (const platform::LogLine& line : log.Lines()) {
      const std::size_t at = line.text.find("\"Art_art.unreadable.");
      if (at != std::string::npos)
        backup = line.text.substr(at + 1, line.text.find('"', at + 1) - at - 1);
    }
    ASSERT_FALSE(backup.empty());
    EXPECT_EQ(platform::Store().GetString(backup), text);
  }
}

// Of the ten entries in the first row, 4, 0 and 2 remain, in stored order. Dropped are -1 and 9999
// as out of range, 3 as a pixel without a cell, the second 4 as a repeat, "x" and 1.5 as no whole
// numbers, and the largest 64-bit value, which must not wrap round to an int. A missing list, a
// missing ArtId or an extra field is no error.
TEST_F(PaintingWorld, StoredIdsThatCannotApplyAreSkippedOnce) {
  struct Case {
    const char* text;
    std::vector<int> kept;
    bool logged;
  };
  // Pixel 3 is transparent; ids 0..5 exist.
  const Case cases[] = {
      {R"({"ArtId":"art","CompletedTiles":[4,-1,9999,3,4,"x",1.5,0,18446744073709551615,2]})",
       {4, 0, 2},
       true},
      {R"({"ArtId":"art"})", {}, false},
      {R"({"CompletedTiles":[5,1],"Extra":true})", {5, 1}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SetUp();
    platform::Store().SetString(PixelArt::SaveKey("art"), c.text);
    platform::LogCapture log;
    PixelArt& art = Build(PixelRow({Grey(0), Grey(0), Grey(0), Rgba8{0, 0, 0, 0}, Grey(0), Grey(0)}));
    EXPECT_EQ(art.WrappedTiles, c.kept);
    EXPECT_EQ(art.ColorClasses[0]->paintedCount, static_cast<int>(c.kept.size()));
    // The comparison yields a bool that adds one for each matching line. Seven dropped entries
    // must still give a single error line, not seven.
    int errorLines = 0;
    for (const platform::LogLine& line : log.Lines())
      errorLines +=
          line.level == platform::LogLevel::Error && line.text.find("Art_art") != std::string::npos;
    EXPECT_EQ(errorLines, c.logged ? 1 : 0);
    for (int id : c.kept) EXPECT_TRUE(art.TileById(id)->Wrapped);
    Seconds(3.5f);
    // The save writes only the kept ids, so the dropped ones are no longer there to be reported at
    // the next opening.
    EXPECT_EQ(StoredIds("art"), c.kept);
  }
}

// ---- end of the level -----------------------------------------------------------------------

TEST_F(PaintingWorld, TheLastCellEndsTheLevel) {
  PixelArt& art = Build(PixelRow({Grey(0), Grey(0), Grey(200)}));
  Frames(1);
  Carry(art.ColorClasses[0].get(), 5);
  // Set by hand so that the end of the level has something to switch off.
  gm->InBigView = true;
  // A copy of the bounds before the end moves the camera, used to work out both later targets. The
  // name hides the fixture's picture inside this test.
  const platform::Bounds picture = camera->DefBound;
  // Opening the picture has already sent its start events, so later ones are counted from here.
  const size_t eventsBefore = Events().size();
  Paint(art, 0);
  // This completes the second colour, yet the level must go on while cell 1 is open.
  Paint(art, 2);
  Frames(3);
  EXPECT_TRUE(gm->CanMove);  // one cell left
  EXPECT_TRUE(ui->Ingame->activeSelf());

  Paint(art, 1);
  // The end is checked after two frames, not directly after PaintTile.
  Frames(2);
  EXPECT_FALSE(gm->CanMove);
  EXPECT_FALSE(gm->InBigView);
  EXPECT_FALSE(ui->Bigview->activeSelf());
  EXPECT_FALSE(ui->Ingame->activeSelf());
  EXPECT_TRUE(level.completed);
  EXPECT_EQ(camera->HeightMarginPercentage, 35.0f);
  EXPECT_EQ(camera->targetBounds.center.z, -picture.extents.z);

  // The completion events, with the level before the picture joins the completed list.
  ASSERT_EQ(Events().size(), eventsBefore + 2);
  const AnalyticsEvent& completed = Events()[eventsBefore];
  const AnalyticsEvent& mapCompleted = Events()[eventsBefore + 1];
  EXPECT_EQ(completed.operation, "LevelCompleted");
  EXPECT_EQ(mapCompleted.type, "Map_Completed");
  for (const AnalyticsEvent* event : {&completed, &mapCompleted}) {
    // Two finished pictures plus one. Had the picture joined the list before the events were
    // built, this would be 4.
    EXPECT_EQ(event->level, 3);
    EXPECT_EQ(*event->parameters.Find("Level_Id"), "Pretty Picture");
  }
  EXPECT_EQ(map->CompletedPixelArtIds, (std::vector<std::string>{"first", "second", "art"}));
  ASSERT_TRUE(GameManager::instance->FlushSaves());  // written on the save worker
  const GameManager::Save save =
      platform::FromJson<GameManager::Save>(platform::Store().GetString(GameManager::kSaveKey));
  ASSERT_FALSE(save.Levels.empty());
  EXPECT_EQ(save.Levels.back(), "art");
  // The last cell also completes the carried colour, a case in which the banner test sees these
  // arrows appear; the end of the level must leave them hidden.
  for (const auto& arrow : ui->RecylceDirection) EXPECT_FALSE(arrow->activeSelf());

  // A second later the camera pulls back and the end-of-level screen opens.
  Seconds(0.9f);
  EXPECT_FALSE(ui->PaintComplete->gameObject().activeSelf());
  Seconds(0.2f);
  EXPECT_TRUE(ui->PaintComplete->gameObject().activeSelf());
  EXPECT_EQ(camera->HeightMarginPercentage, 52.0f);
  Seconds(1.2f);
  // The camera target has moved from one full extent below the centre to half of one.
  EXPECT_FLOAT_EQ(camera->targetBounds.center.z, -0.5f * picture.extents.z);
  EXPECT_EQ(map->CompletedPixelArtIds.size(), 3u);  // the routine ran once
  EXPECT_EQ(Events().size(), eventsBefore + 2);
}

// ---- in the game's level scene --------------------------------------------------------------

TEST(PaintingInTheLevelScene, CompletingACarriedColourShowsItsBannerAndEndsTheRun) {
  LevelFixture game;
  PixelArt& art = game.Start("heart");
  GameManager& gm = *GameManager::instance;
  gm.CanMove = true;
  PixelArt::ColorClass& colour = *art.ColorClasses.back();
  Backpack& backpack = *gm.PlayerController->Backpack;
  Backpack::BackpackColor* group = backpack.AddBackpackColor(&colour);
  // The same sheet must be entered in the group and in the backpack, as in the fixture's Carry.
  for (int i = 0; i < 2; ++i) {
    platform::GameObject* paper = game.world.templates().Instantiate(gm.tileReferance);
    ASSERT_NE(paper, nullptr);
    group->PaperTiles.push_back(paper->GetComponent<PaperTile>());
    backpack.PaperTiles.push_back(paper->GetComponent<PaperTile>());
  }

  // A copy, because painting takes cells out of the level's lists and a loop over a vector that
  // changes would go wrong.
  std::vector<Tile*> cells = colour.Tiles;
  for (Tile* cell : cells) {
    // Checked before each cell, so the banner may not open until the last one is painted.
    EXPECT_FALSE(UIManager::instance->ColorComplete->Panel->activeSelf());
    LevelFixture::Paint(art, *cell);
  }
  EXPECT_EQ(colour.Percantage, 100.0f);
  EXPECT_EQ(colour.Printer->PercantageText->text, "%100");
  ColorComplete& banner = *UIManager::instance->ColorComplete;
  EXPECT_TRUE(banner.Panel->activeSelf());
  EXPECT_EQ(banner.ColorText->text, "Color " + std::to_string(colour.id) + " Completed");
  EXPECT_FALSE(art.StartedPainting);
  EXPECT_TRUE(art.ReturningHome);
  for (const auto& arrow : UIManager::instance->RecylceDirection) EXPECT_TRUE(arrow->activeSelf());
  // The colour's areas remain in the list after completion, each without cells.
  for (const auto& cluster : colour.ColorGroupsList) EXPECT_TRUE(cluster->Tiles.empty());
  // The same 2.2 s after which the banner is gone in the smaller scene.
  game.driver.RunFor(2.2f);
  EXPECT_FALSE(banner.Panel->activeSelf());
}

}  // namespace
