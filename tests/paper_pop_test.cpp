// Particles of the game: a sheet landing on its cell pops specks of its colour up from that
// cell (not before it lands), every landing sharing the level's one pool; the end screen bursts
// confetti in the finished picture's colours each time it opens.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/end_confetti.h"
#include "level/paper_tile.h"
#include "level/pixel_art.h"
#include "map/paint_complete.h"
#include "map/ui_manager.h"
#include "platform/render/particles.h"
#include "player/backpack.h"
#include "player/paper_flight.h"
#include "player/player_controller.h"
#include "support/level_fixture.h"

namespace {

class PaperPopTest : public ::testing::Test {
 protected:
  // Adds a one-row picture, a letter per cell and equal letters for equal colours, and starts its
  // level. The check is an EXPECT because ASSERT cannot be used in a function that returns a
  // value.
  PixelArt& Open(const std::string& cells) {
    EXPECT_TRUE(ArtDatabase::instance->AddPicture("pop", "Pop", LevelFixture::RowPicture(cells)));
    PixelArt& art = game.Start("pop");
    game.driver.Step();
    return art;
  }
  // Looked up through the current player on each call, so a level must have been opened first.
  static Backpack& backpack() { return *PlayerController::instance->Backpack; }

  LevelFixture game;
};

TEST_F(PaperPopTest, ALandingSheetPopsSpecksOfItsColourFromItsCell) {
  PixelArt& art = Open("AAAB");
  platform::ParticleSystem* pop = art.PaperPop.get();
  ASSERT_NE(pop, nullptr);
  // In world space the specks stay where they were born.
  EXPECT_EQ(pop->space, platform::ParticleSystem::Space::World);
  PixelArt::ColorClass* red = art.TileAt(0, 0)->ColorClass;
  game.Carry(backpack(), red, 3);
  Tile& cell = *art.TileAt(1, 0);
  // PaintCell sends a sheet on its way, unlike a direct PaintTile call, so landing comes later
  // than painting.
  ASSERT_TRUE(PlayerController::instance->PaintCell(art, cell));
  game.driver.Step(2);
  EXPECT_EQ(pop->liveCount(), 0) << "the sheet is still in the air";

  // The full flight time on top of the two steps already made, so the sheet has certainly landed
  // while its short-lived specks are still there.
  game.driver.RunFor(paper_flight::kSeconds);
  ASSERT_GT(pop->liveCount(), 0);
  const glm::vec3 at = cell.position();
  int inColour = 0;
  for (const auto& p : *pop) {
    // Born on the cell, rising or already falling back onto it.
    EXPECT_LT(std::abs(p.position.x - at.x), 1.0f);
    EXPECT_LT(std::abs(p.position.z - at.z), 1.0f);
    EXPECT_GT(p.position.y, at.y - 0.5f);
    // Exact comparison: these specks carry the colour unchanged, and they must be more than half
    // of those alive.
    if (p.color == red->Color) ++inColour;
    // The rest are the colour lightened, never another hue.
    EXPECT_GE(p.color.r, red->Color.r - 1e-5f);
  }
  EXPECT_GT(inColour, pop->liveCount() / 2);

  game.driver.RunFor(1.0f);
  EXPECT_EQ(pop->liveCount(), 0) << "a pop is short";
}

TEST_F(PaperPopTest, ManyLandingsShareTheLevelsPoolWithinItsCapacity) {
  PixelArt& art = Open("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
  platform::ParticleSystem* pop = art.PaperPop.get();
  ASSERT_NE(pop, nullptr);
  // Read before any landing, so that growth of the pool would show.
  const int capacity = pop->capacity();
  PixelArt::ColorClass* red = art.TileAt(0, 0)->ColorClass;
  game.Carry(backpack(), red, art.width());
  int most = 0;
  // One sheet leaves per frame, so many are in the air together and their pops overlap.
  for (int column = 0; column < art.width(); ++column) {
    ASSERT_TRUE(PlayerController::instance->PaintCell(art, *art.TileAt(column, 0)));
    game.driver.Step();
    // The peak is tracked along the way, because specks die and a count at the end could miss it.
    most = std::max(most, pop->liveCount());
    EXPECT_EQ(pop->capacity(), capacity);
  }
  // Without at least one live speck the upper limit would hold for no reason.
  EXPECT_GT(most, 0);
  EXPECT_LE(most, capacity);
}

TEST_F(PaperPopTest, TheEndScreenBurstsConfettiInThePicturesColoursEachTimeItOpens) {
  PixelArt& art = Open("AB");
  ASSERT_NE(GameManager::instance->CurrentLevel, nullptr);
  // The end screen takes its colours from the current level, so this must be the opened picture.
  ASSERT_EQ(GameManager::instance->CurrentLevel->CurrentPixelart.get(), &art);
  PaintComplete* screen = UIManager::instance->PaintComplete.get();
  ASSERT_NE(screen, nullptr);
  platform::ParticleSystem* confetti = nullptr;
  // The argument true includes inactive objects, needed because the screen is still closed.
  for (auto* system : screen->gameObject().GetComponentsInChildren<platform::ParticleSystem>(true))
    confetti = system;
  ASSERT_NE(confetti, nullptr);
  EXPECT_EQ(confetti->space, platform::ParticleSystem::Space::Screen);
  EXPECT_EQ(confetti->liveCount(), 0);

  // The second round shows that closing leaves the burst ready to start again.
  for (int opening = 0; opening < 2; ++opening) {
    SCOPED_TRACE(opening);
    screen->gameObject().SetActive(true);
    // Activation alone fills the whole pool, before any frame has run.
    EXPECT_EQ(confetti->liveCount(), confetti->capacity());
    std::vector<platform::Color> seen;
    for (const auto& p : *confetti) seen.push_back(p.color);
    // Alpha is set to 1 for the comparison because confetti pieces are opaque whatever the
    // picture's colour holds.
    for (const auto& colour : art.ColorClasses)
      EXPECT_NE(std::find(seen.begin(), seen.end(), glm::vec4(glm::vec3(colour->Color), 1.0f)),
                seen.end());
    game.driver.RunFor(0.5f);
    EXPECT_GT(confetti->liveCount(), 0);
    screen->gameObject().SetActive(false);
    EXPECT_EQ(confetti->liveCount(), 0) << "closed, the screen keeps none";
  }
}

TEST(EndConfettiPalette, ThePicturesColoursWithGoldAndWhiteOrAFestiveSet) {
  EXPECT_GE(app::EndConfetti::Palette(nullptr).size(), 3u);
  // Needs no world: the palette is worked out from the colour classes alone.
  PixelArt art;
  art.ColorClasses.push_back(std::make_unique<PixelArt::ColorClass>());
  art.ColorClasses.back()->Color = {0.5f, 0.2f, 0.1f, 0.8f};
  // One colour is no celebration: the festive set.
  EXPECT_EQ(app::EndConfetti::Palette(&art), app::EndConfetti::Palette(nullptr));
  art.ColorClasses.push_back(std::make_unique<PixelArt::ColorClass>());
  art.ColorClasses.back()->Color = {0.1f, 0.2f, 0.9f, 1.0f};
  const std::vector<platform::Color> palette = app::EndConfetti::Palette(&art);
  // Two picture colours followed by two added ones. The picture's come first, in class order, and
  // white comes last.
  ASSERT_EQ(palette.size(), 4u);
  // The alpha of 0.8 given above has become 1.
  EXPECT_EQ(palette[0], platform::Color(0.5f, 0.2f, 0.1f, 1.0f));  // opaque pieces
  EXPECT_EQ(palette[1], platform::Color(0.1f, 0.2f, 0.9f, 1.0f));
  EXPECT_EQ(palette[3], platform::kWhite);
}

}  // namespace
