// The backpack: opening a colour group (dark floor, one counter, one arrow per cluster), closing
// it (light floor on every cell, the colour's counter and arrows gone, other colours kept), and
// the stack slots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/game_manager.h"
#include "level/pixel_art.h"
#include "map/ui_manager.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/templates.h"
#include "player/backpack.h"
#include "player/backpack_color_ui.h"
#include "player/color_direction.h"
#include "player/player_controller.h"
#include "support/level_fixture.h"
#include "support/test_pictures.h"

namespace {


// Starts one level on a five-cell row for each test. Cells 0, 1 and 3 are red, 2 is blue and 4 is
// green, so red forms the clusters {0, 1} and {3}. Tests open and close colours through the
// backpack, then read the result back from the backpack, the UI manager's lists and the cells.
class BackpackTest : public ::testing::Test {
 protected:
  // "AABAC": red has two clusters, blue and green one each.
  BackpackTest() {
    // The picture has to be in the database before the level can be started by its id. The check
    // is an EXPECT because gtest's fatal assertions cannot be used in a constructor.
    EXPECT_TRUE(ArtDatabase::instance->AddPicture("row", "Row", LetterRow("AABAC")));
    art = &game.Start("row");
    // Each colour is reached through one of its cells, so the tests need not know the order or the
    // ids the level gives its colours.
    red = art->TileAt(0, 0)->ColorClass;
    blue = art->TileAt(2, 0)->ColorClass;
    green = art->TileAt(4, 0)->ColorClass;
  }

  static Backpack& backpack() { return *PlayerController::instance->Backpack; }
  static UIManager& ui() { return *UIManager::instance; }
  // Collects the arrows in the order the UI manager lists them, skipping empty entries. One test
  // matches them to the colour's clusters by index, so that order matters.
  static std::vector<ColorDirection*> ArrowsOf(const PixelArt::ColorClass* colour) {
    std::vector<ColorDirection*> out;
    for (const auto& arrow : ui().ColorDirections)
      if (arrow && arrow->connectedColorClass == colour) out.push_back(arrow);
    return out;
  }
  static int CountersOf(const PixelArt::ColorClass* colour) {
    int n = 0;
    for (const auto& counter : ui().BackpackColorUis)
      if (counter && counter->ConnectedClass == colour) ++n;
    return n;
  }

  // Declared first, so the level's managers exist before the constructor body uses them.
  LevelFixture game;
  PixelArt* art = nullptr;
  PixelArt::ColorClass* red = nullptr;
  PixelArt::ColorClass* blue = nullptr;
  PixelArt::ColorClass* green = nullptr;
};

TEST_F(BackpackTest, OpeningAGroupDarkensTheColourAndShowsItsCounterAndArrows) {
  LevelFixture::Paint(*art, *art->TileAt(0, 0));  // painted cells darken too
  Backpack::BackpackColor* group = backpack().AddBackpackColor(red);

  // Fatal, because the next lines index the first entry.
  ASSERT_EQ(backpack().BackpackColors.size(), 1u);
  EXPECT_EQ(backpack().BackpackColors[0].get(), group);
  EXPECT_EQ(group->ColorClass, red);
  EXPECT_TRUE(group->PaperTiles.empty());
  EXPECT_EQ(backpack().LastColorClass, red);
  EXPECT_EQ(backpack().FindColor(red), group);
  EXPECT_EQ(backpack().FindColor(blue), nullptr);
  // Only red's three cells turn dark; blue's single cell shows that opening one colour leaves
  // another's floor alone.
  for (Tile* tile : red->Tiles) EXPECT_EQ(tile->background(), tile->Dark());
  for (Tile* tile : blue->Tiles) EXPECT_EQ(tile->background(), tile->Light());

  // One counter, live, under the counters' holder, showing the colour.
  ASSERT_EQ(ui().BackpackColorUis.size(), 1u);
  BackpackColorUI& counter = *ui().BackpackColorUis[0];
  EXPECT_EQ(counter.ConnectedClass, red);
  EXPECT_TRUE(counter.gameObject().activeInHierarchy());
  // The right parent matters as well as being active: a counter placed elsewhere would not stand
  // in the row of counters.
  EXPECT_EQ(counter.transform().parent(), &ui().BackpackColorUIParent->transform());
  EXPECT_EQ(counter.ColorNumber->text, std::to_string(red->id));

  // One arrow per cluster, each stored on its cluster, pointing at it and shown.
  ASSERT_EQ(red->ColorGroupsList.size(), 2u);
  const std::vector<ColorDirection*> arrows = ArrowsOf(red);
  ASSERT_EQ(arrows.size(), 2u);
  // The total equals red's own two, so no arrow was made for blue or green.
  EXPECT_EQ(ui().ColorDirections.size(), 2u);
  for (size_t i = 0; i < arrows.size(); ++i) {
    // The link is checked from both ends, cluster to arrow and arrow to cluster; closing the
    // colour has to undo both.
    EXPECT_EQ(red->ColorGroupsList[i]->ColorDirection, arrows[i]);
    EXPECT_EQ(arrows[i]->group(), red->ColorGroupsList[i].get());
    EXPECT_FALSE(arrows[i]->isTrashCan);
    EXPECT_TRUE(arrows[i]->activeSelf());
    EXPECT_EQ(arrows[i]->tint(), red->Color);
  }
}

TEST_F(BackpackTest, TwoColoursKeepTwoGroupsTwoCountersAndBothArrowSets) {
  backpack().AddBackpackColor(red);
  backpack().AddBackpackColor(blue);
  ASSERT_EQ(backpack().BackpackColors.size(), 2u);
  EXPECT_EQ(backpack().BackpackColors[0]->ColorClass, red);  // in opening order
  EXPECT_EQ(backpack().BackpackColors[1]->ColorClass, blue);
  EXPECT_EQ(backpack().LastColorClass, blue);
  EXPECT_EQ(CountersOf(red), 1);
  EXPECT_EQ(CountersOf(blue), 1);
  EXPECT_EQ(ArrowsOf(red).size(), 2u);
  EXPECT_EQ(ArrowsOf(blue).size(), 1u);
  // Green was never opened, so it must have no arrows although it has a cluster in the picture.
  EXPECT_EQ(ArrowsOf(green).size(), 0u);
}

TEST_F(BackpackTest, ClosingAGroupRemovesOnlyItsColourAndRestoresEveryCell) {
  Backpack::BackpackColor* reds = backpack().AddBackpackColor(red);
  backpack().AddBackpackColor(blue);
  // Paints the lone cell of red's second cluster, so that closing must also restore the floor of a
  // painted cell.
  LevelFixture::Paint(*art, *art->TileAt(3, 0));
  const std::vector<ColorDirection*> redArrows = ArrowsOf(red);
  // Red's counter and arrows are noted down before the close, because afterwards the UI lists no
  // longer lead to them.
  platform::Ref<BackpackColorUI> redCounter;
  for (const auto& counter : ui().BackpackColorUis)
    if (counter->ConnectedClass == red) redCounter = counter;

  // The group pointer is not used again after this call; the later checks go by colour.
  backpack().RemoveBackpackColor(reds);
  ASSERT_EQ(backpack().BackpackColors.size(), 1u);
  EXPECT_EQ(backpack().BackpackColors[0]->ColorClass, blue);
  EXPECT_EQ(CountersOf(red), 0);
  EXPECT_EQ(CountersOf(blue), 1);
  EXPECT_TRUE(ArrowsOf(red).empty());
  EXPECT_EQ(ArrowsOf(blue).size(), 1u);
  // Painted cells included.
  for (Tile* tile : red->Tiles) EXPECT_EQ(tile->background(), tile->Light());
  for (Tile* tile : blue->Tiles) EXPECT_EQ(tile->background(), tile->Dark());

  // The counter and the arrows leave the screen and wait for reuse.
  game.driver.Step(1);
  ASSERT_TRUE(redCounter);
  EXPECT_FALSE(redCounter->gameObject().activeSelf());
  for (const auto& cluster : red->ColorGroupsList) EXPECT_EQ(cluster->ColorDirection, nullptr);
  for (ColorDirection* arrow : redArrows) {
    EXPECT_FALSE(arrow->activeSelf());
    EXPECT_EQ(arrow->group(), nullptr);
  }

  // The colour opens afresh later, on the same arrows.
  backpack().AddBackpackColor(red);
  EXPECT_EQ(CountersOf(red), 1);
  std::vector<ColorDirection*> again = ArrowsOf(red);
  ASSERT_EQ(again.size(), 2u);
  // Reuse may hand the arrows out in another order, so both lists are sorted by address and
  // compared as sets.
  std::sort(again.begin(), again.end());
  std::vector<ColorDirection*> before = redArrows;
  std::sort(before.begin(), before.end());
  EXPECT_EQ(again, before);
  // Goes from cluster to arrow and back to the cluster, which holds whichever of the two arrows
  // each cluster was given.
  for (size_t i = 0; i < again.size(); ++i)
    EXPECT_EQ(red->ColorGroupsList[i]->ColorDirection->group(), red->ColorGroupsList[i].get());
}

TEST_F(BackpackTest, AClosedColoursCounterComesBackLastInTheRowForTheNextColour) {
  backpack().AddBackpackColor(red);
  backpack().AddBackpackColor(blue);
  // Copied while both colours are open: entry 0 is red's counter and entry 1 is blue's. The UI
  // list itself changes with each close.
  std::vector<platform::Ref<BackpackColorUI>> counters(ui().BackpackColorUis.begin(),
                                                       ui().BackpackColorUis.end());
  ASSERT_EQ(counters.size(), 2u);
  // Blue's closes first, then red's: red's is the newest spare, so blue gets it now.
  backpack().RemoveBackpackColor(backpack().FindColor(blue));
  backpack().RemoveBackpackColor(backpack().FindColor(red));
  backpack().AddBackpackColor(blue);
  game.driver.Step(1);
  ASSERT_EQ(ui().BackpackColorUis.size(), 1u);
  BackpackColorUI& counter = *ui().BackpackColorUis[0];
  EXPECT_EQ(&counter, counters[0].get()) << "red's counter, taken again";
  EXPECT_TRUE(counter.gameObject().activeInHierarchy());
  // The counter last showed red, so its number and its background must both be set anew on reuse.
  EXPECT_EQ(counter.ColorNumber->text, std::to_string(blue->id));
  EXPECT_EQ(counter.Background->color, blue->Color);
  // Being the last child shows that a reused counter is placed at the end of the row, whatever
  // place it held before.
  const auto& row = counter.transform().parent()->children();
  EXPECT_EQ(row.back(), &counter.transform());
}

TEST_F(BackpackTest, HudCopiesWithoutTheirComponentAreNotLeftOnScreen) {
  // Registers a template that builds a bare object with neither a counter nor an arrow component,
  // then names it for both HUD parts. Every copy made for the colour therefore lacks what the
  // backpack looks for.
  game.world.templates().Register(
      "BareBadge",
      [](platform::World& w, platform::Transform* parent) -> platform::GameObject& {
        return w.CreateObject("BareBadge", parent, false);
      },
      false);
  ui().BackpackColorUIRef = "BareBadge";
  ui().ColorDirection = "BareBadge";
  // Capturing must begin before the colour is opened, or the error would be logged unseen.
  platform::LogCapture log;
  Backpack::BackpackColor* group = backpack().AddBackpackColor(red);
  game.driver.Step(1);
  EXPECT_TRUE(log.Contains(platform::LogLevel::Error, "BareBadge"));
  EXPECT_TRUE(ui().BackpackColorUis.empty());
  EXPECT_TRUE(ui().ColorDirections.empty());
  // Closing has to work for a group that never got a counter or an arrow.
  backpack().RemoveBackpackColor(group);
  game.driver.Step(1);
  // The copies are counted by name over the world's objects, since neither UI list has an entry
  // that would lead to them.
  int left = 0;
  for (const auto& object : game.world.objects())
    if (object->name() == "BareBadge") ++left;
  EXPECT_EQ(left, 0) << "closing the colour could not have removed them";
}

TEST_F(BackpackTest, StackSlotsRiseByFiveHundredthsAndJitterWithinThreeHundredths) {
  struct Case {
    size_t papers;
    float height;
  };
  for (const Case c : {Case{0, 0.0f}, Case{1, 0.05f}, Case{10, 0.5f}}) {
    SCOPED_TRACE(c.papers);
    // Only the number of papers decides the height, so null entries will do: 10 papers give 10 x
    // 0.05 = 0.5.
    backpack().PaperTiles.assign(c.papers, nullptr);
    EXPECT_FLOAT_EQ(backpack().GetStackPos().y, c.height);
  }
  // Drops the null entries before the jitter is measured.
  backpack().PaperTiles.clear();

  // A fixed seed makes the 200 draws the same on each run, so the spread check at the end cannot
  // fail by chance.
  platform::random::Seed(7);
  float widest = 0.0f;
  for (int i = 0; i < 200; ++i) {
    const glm::vec3 slot = backpack().GetStackPos();
    EXPECT_LE(std::fabs(slot.x), 0.03f);
    EXPECT_LE(std::fabs(slot.z), 0.03f);
    // Keeps the largest offset on either axis. Slots with no jitter at all would pass the two
    // bounds above, and only this value shows them up.
    widest = std::max({widest, std::fabs(slot.x), std::fabs(slot.z)});
  }
  EXPECT_GT(widest, 0.02f);  // the jitter does spread
}

}  // namespace
