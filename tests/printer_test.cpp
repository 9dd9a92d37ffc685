// Printers: the print interval from "StackFillRatio" and at most one paper a frame, standing
// still to start, the lock markers, capacity, the print sound's pitch, the printed paper's
// flight and groups, a visit's gauge and interface, and the "%N" progress labels.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "game/game_manager.h"
#include "level/paper_tile.h"
#include "level/pixel_art.h"
#include "map/ui_manager.h"
#include "platform/core/log.h"
#include "platform/core/templates.h"
#include "platform/input/joystick.h"
#include "platform/physics/physics.h"
#include "platform/render/animator.h"
#include "platform/ui/ui.h"
#include "player/backpack.h"
#include "player/backpack_identicator.h"
#include "player/player_controller.h"
#include "player/printer.h"
#include "publisher/remote_config.h"
#include "stations/audio_manager.h"
#include "support/level_fixture.h"

namespace {

// A level of one row of cells, movement on, the player standing clear of cells and printers.
class PrinterLevel {
 public:
  static constexpr float kSpeed = 6.0f;

  // Each character of the text is one cell of the row and equal letters share a colour, so "AAB"
  // means two colours and two printers. Without a ratio nothing is written and the default
  // interval applies.
  explicit PrinterLevel(const std::string& cells,
                        std::optional<std::string> stackFillRatio = std::nullopt)
      : game([stackFillRatio] {
          if (stackFillRatio)
            RemoteConfig::GetInstance().SetForTesting("StackFillRatio", stackFillRatio);
        }) {
    // An EXPECT, because a fatal assertion returns from its function and cannot be used in a
    // constructor.
    EXPECT_TRUE(ArtDatabase::instance->AddPicture("row", "Row", LevelFixture::RowPicture(cells)));
    art = &game.Start("row");
    GameManager::instance->CanMove = true;
    player().speed = kSpeed;
    // Set after the level has started and far above what the tests print, so that capacity never
    // interferes unless a test lowers it.
    backpack().BackpackCapacity = 500;
    Leave();
  }

  static PlayerController& player() { return *PlayerController::instance; }
  static Backpack& backpack() { return *PlayerController::instance->Backpack; }
  static int Papers() { return static_cast<int>(backpack().PaperTiles.size()); }
  platform::Joystick& stick() { return *game.world.FindObjectOfType<platform::Joystick>(); }
  // The column must exist in the row, as the tile is dereferenced unchecked.
  PixelArt::ColorClass* ColourOf(int column) const { return art->TileAt(column, 0)->ColorClass; }
  Printer& PrinterOf(int column) const { return *ColourOf(column)->Printer; }

  /// Teleports the player onto the printer, standing, and lets the volume notice it.
  void StandIn(const Printer& printer) {
    // The stick is released first, because a printer does not start for a player who is still
    // walking.
    stick().Release();
    player().transform().SetPosition(printer.transform().position());
    game.driver.Step(1);
  }
  /// Teleports the player out of every volume and lets them notice it.
  void Leave() {
    stick().Release();
    player().transform().SetPosition(kOutside);
    game.driver.Step(1);
  }
  /// Papers of a colour in the backpack, as printers leave them.
  void Carry(PixelArt::ColorClass* colour, int count) {
    Backpack& pack = backpack();
    Backpack::BackpackColor* group = pack.FindColor(colour);
    // Reuses the colour's group if there is one, so repeated calls do not open a second group for
    // the same colour.
    if (!group) group = pack.AddBackpackColor(colour);
    for (int i = 0; i < count; ++i) {
      platform::GameObject* object =
          game.world.templates().Instantiate("PaperTile", &pack.transform());
      PaperTile* paper = object->GetComponent<PaperTile>();
      object->SetActive(true);
      // The slot is asked for before the paper joins the lists, while the backpack still ends at
      // the sheet below.
      object->transform().SetLocalPosition(pack.GetStackPos());
      // Every paper belongs to two lists, its colour's group and the whole stack. Both must be
      // filled, since PapersOf counts from the first and Papers from the second.
      group->PaperTiles.push_back(paper);
      pack.PaperTiles.push_back(paper);
    }
  }
  /// Papers of one colour in the backpack.
  int PapersOf(const PixelArt::ColorClass* colour) const {
    const Backpack::BackpackColor* group = backpack().FindColor(colour);
    // A colour that is not carried has no group, which counts as 0 papers.
    return group ? static_cast<int>(group->PaperTiles.size()) : 0;
  }

  // In front of the picture, clear of the cells and the printer row.
  static constexpr glm::vec3 kOutside{0.0f, 0.0f, 1.2f};

  LevelFixture game;
  PixelArt* art = nullptr;
};

// Reads the manager's audio source as it is now, so call it straight after the frame whose paper
// is being checked.
float Pitch() {
  return AudioManager::instance->AudioSource->pitch;
}

// ---- interval -------------------------------------------------------------------------------

TEST(PrinterInterval, OnePaperPerIntervalAtMostOneAFrameAndPrintingFramesAddNoTime) {
  struct Case {
    std::optional<std::string> remote;
    float interval;
    int papersIn600Frames;  // a printing frame adds no frame time: N / (1 + interval · 60)
  };
  // Expected counts for 600 frames of 1/60 second. At 0.02 a paper needs 1.2 frames of waiting
  // plus its printing frame, so 600 / 2.2 gives 273. At 0.1 it needs 6 plus 1, so 600 / 7 gives
  // 86.
  const Case cases[] = {
      {std::nullopt, 0.02f, 273},  // the default: about 27 a second, not 50
      {"0.1", 0.1f, 86},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.interval);
    PrinterLevel level("AB", c.remote);
    Printer& printer = level.PrinterOf(0);
    EXPECT_FLOAT_EQ(printer.collectTimer, c.interval);
    level.StandIn(printer);
    int printingFrames = 0;
    bool printedLastFrame = false;
    for (int frame = 0; frame < 600; ++frame) {
      const int before = PrinterLevel::Papers();
      // One frame at a time, so that two papers printed in a single frame would show as a
      // difference of 2.
      level.game.driver.Step(1);
      const int printed = PrinterLevel::Papers() - before;
      ASSERT_LE(printed, 1);
      if (printed == 1) {
        // Both intervals are longer than one frame, and the printing frame adds nothing to the
        // timer, so at least one frame without a paper must lie between two prints.
        EXPECT_FALSE(printedLastFrame) << "frame " << frame;
        ++printingFrames;
      }
      printedLastFrame = printed == 1;
    }
    // One paper of tolerance covers where in the interval the counting starts and ends.
    EXPECT_NEAR(printingFrames, c.papersIn600Frames, 1);
  }
}

TEST(PrinterInterval, WalkingThroughPrintsNothingStandingStartsItAndWalkingOnKeepsIt) {
  PrinterLevel level("A");
  Printer& printer = level.PrinterOf(0);
  const glm::vec3 centre = printer.transform().position();
  PlayerController& player = PrinterLevel::player();

  // Straight through the volume at full speed, from one side to the other.
  player.transform().SetPosition(centre + glm::vec3(2.5f, 0.0f, 0.0f));
  level.stick().Steer({1.0f, 0.0f});  // toward -x
  // Remembers that the volume was entered at some point, since infield is false again when the
  // walk ends. Without it, a path that missed the printer would pass as printing nothing.
  bool wasInside = false;
  ASSERT_TRUE(level.game.driver.RunUntil(
      [&] {
        wasInside = wasInside || printer.infield;
        return player.transform().position().x < centre.x - 2.5f;
      },
      3.0f));
  EXPECT_TRUE(wasInside);
  EXPECT_EQ(PrinterLevel::Papers(), 0);
  EXPECT_FALSE(printer.Grabbing);

  // Back in, and stop.
  level.stick().Steer({-1.0f, 0.0f});
  // Lets the player walk back almost to the centre, so the stop happens well inside the volume.
  ASSERT_TRUE(level.game.driver.RunUntil(
      [&] { return player.transform().position().x > centre.x - 0.2f; }, 3.0f));
  level.stick().Release();
  ASSERT_TRUE(level.game.driver.RunUntil([] { return PrinterLevel::Papers() >= 3; }, 1.0f));
  EXPECT_TRUE(printer.Grabbing);
  EXPECT_TRUE(player.InPrinterFilling);

  // Strolling about inside keeps it printing.
  player.speed = 0.5f;
  // At speed 0.5 the 30 frames below cover about a quarter of a unit, which keeps the player
  // inside; the infield check confirms it.
  level.stick().Steer({0.0f, 1.0f});
  const int before = PrinterLevel::Papers();
  level.game.driver.Step(30);
  // Proves the player is really moving, as standing still would print anyway and show nothing.
  EXPECT_GT(glm::length(player.CharacterController->velocity()), 0.0f);
  ASSERT_TRUE(printer.infield);
  // At 2.2 frames a paper, 30 frames give about 13, so 10 leaves room for the timing.
  EXPECT_GE(PrinterLevel::Papers() - before, 10);
}

// ---- locks ----------------------------------------------------------------------------------

TEST(PrinterLocks, OtherColoursAndTheForcedLockBlockAndACompleteColourNeverPrints) {
  // What lies in the backpack on arrival: nothing, the printer's own colour or the neighbour's.
  enum class Carried { None, Own, Other };
  struct Case {
    const char* name;
    Carried carried;
    bool allColorsInOne;
    bool lock;
    bool complete;
    // The expected marker is listed apart from printing, because a complete colour prints nothing
    // although it is not locked.
    bool locked;  // markers; ignored for a complete colour
    bool prints;
  };
  const Case cases[] = {
      {"empty backpack", Carried::None, false, false, false, false, true},
      {"carrying its own colour", Carried::Own, false, false, false, false, true},
      {"carrying another colour", Carried::Other, false, false, false, true, false},
      {"another colour, all colours in one", Carried::Other, true, false, false, false, true},
      {"forced lock", Carried::None, false, true, false, true, false},
      {"forced lock over its own colour", Carried::Own, false, true, false, true, false},
      {"colour complete", Carried::None, false, false, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PrinterLevel level("AB");
    PixelArt::ColorClass* own = level.ColourOf(0);
    Printer& printer = level.PrinterOf(0);
    if (c.carried == Carried::Own) level.Carry(own, 2);
    if (c.carried == Carried::Other) level.Carry(level.ColourOf(1), 2);
    // The flags are set before the player steps in, so the printer meets the case's state from its
    // first frame on.
    GameManager::instance->AllColorsInOne = c.allColorsInOne;
    printer.Lock = c.lock;
    // In "AB" the first colour has a single cell, so painting that one completes it.
    if (c.complete) LevelFixture::Paint(*level.art, *level.art->TileAt(0, 0));
    // Taken after Carry, so the two papers put there by hand are not mistaken for printed ones.
    const int ownBefore = level.PapersOf(own);

    level.StandIn(printer);
    // Enough for about 13 papers when the printer works, so an unchanged count means it is blocked
    // and not merely waiting.
    level.game.driver.Step(30);
    EXPECT_EQ(level.PapersOf(own) > ownBefore, c.prints);
    if (c.complete) {
      EXPECT_TRUE(printer.Completed->activeSelf());
      // The label is hidden on a complete colour, yet its text is still brought up to %100.
      EXPECT_FALSE(printer.PercantageText->gameObject().activeSelf());
      EXPECT_EQ(printer.PercantageText->text, "%100");
    } else {
      EXPECT_FALSE(printer.Completed->activeSelf());
      EXPECT_TRUE(printer.PercantageText->gameObject().activeSelf());
      // Exactly one of the two markers shows: Unlocked is checked as the opposite of Locked.
      EXPECT_EQ(printer.Locked->activeSelf(), c.locked);
      EXPECT_EQ(printer.Unlocked->activeSelf(), !c.locked);
    }
  }
}

// ---- capacity -------------------------------------------------------------------------------

TEST(PrinterCapacity, FullBackpackStopsTheTimerKeepsGrabbingAndReentryMustStandAgain) {
  PrinterLevel level("A");
  Printer& printer = level.PrinterOf(0);
  PrinterLevel::backpack().BackpackCapacity = 5;
  level.StandIn(printer);
  // Five papers take about 11 frames, so most of these 40 are spent with a full backpack.
  level.game.driver.Step(40);
  EXPECT_EQ(PrinterLevel::Papers(), 5);
  EXPECT_TRUE(printer.Grabbing);
  // Compared for exact equality 20 frames later: while the backpack is full the timer must not
  // gather time, although Grabbing stays true.
  const float timer = printer.timer;
  level.game.driver.Step(20);
  EXPECT_EQ(printer.timer, timer);
  EXPECT_EQ(PrinterLevel::Papers(), 5);

  // Room again, but the player comes back running and runs on through: nothing.
  level.Leave();
  EXPECT_FALSE(printer.Grabbing);
  // Makes room for three more, so capacity can no longer be the reason that the walk through
  // prints nothing.
  PrinterLevel::backpack().BackpackCapacity = 8;
  const glm::vec3 centre = printer.transform().position();
  PrinterLevel::player().transform().SetPosition(centre + glm::vec3(2.5f, 0.0f, 0.0f));
  level.stick().Steer({1.0f, 0.0f});
  ASSERT_TRUE(level.game.driver.RunUntil(
      [&] { return PrinterLevel::player().transform().position().x < centre.x - 2.5f; }, 3.0f));
  EXPECT_EQ(PrinterLevel::Papers(), 5);

  level.StandIn(printer);
  // Three papers take about 7 frames; the rest show that printing stops again at the new capacity
  // of 8.
  level.game.driver.Step(40);
  EXPECT_EQ(PrinterLevel::Papers(), 8);
}

// ---- sound ----------------------------------------------------------------------------------

TEST(PrinterSound, PitchRisesAHundredthPerPaperCapsAtTwoAndRestartsAfterLeaving) {
  PrinterLevel level("A");
  Printer& printer = level.PrinterOf(0);
  level.StandIn(printer);
  std::vector<float> pitches;
  // Steps single frames and reads the pitch right after each paper. As a frame prints at most one,
  // no step of the pitch is skipped.
  while (PrinterLevel::Papers() < 3) {
    const int before = PrinterLevel::Papers();
    level.game.driver.Step(1);
    if (PrinterLevel::Papers() > before) pitches.push_back(Pitch());
  }
  ASSERT_EQ(pitches.size(), 3u);
  // The pitch is 1 plus a hundredth for each paper of the visit, the first one included.
  EXPECT_FLOAT_EQ(pitches[0], 1.01f);
  EXPECT_FLOAT_EQ(pitches[1], 1.02f);
  EXPECT_FLOAT_EQ(pitches[2], 1.03f);

  // The limit is reached at the 100th paper, as 1 + 100 * 0.01 is 2. The 105 asked for go past it,
  // and at about 27 a second they need some 4 of the 10 seconds allowed.
  ASSERT_TRUE(level.game.driver.RunUntil([] { return PrinterLevel::Papers() >= 105; }, 10.0f));
  EXPECT_FLOAT_EQ(Pitch(), 2.0f);
  EXPECT_FLOAT_EQ(printer.PitchCounter, 1.0f);

  level.Leave();
  EXPECT_EQ(printer.PitchCounter, 0.0f);
  level.StandIn(printer);
  // The earlier papers are still carried, so the next print shows as growth over this count and
  // not as a first paper.
  const int before = PrinterLevel::Papers();
  ASSERT_TRUE(level.game.driver.RunUntil([&] { return PrinterLevel::Papers() > before; }, 1.0f));
  EXPECT_FLOAT_EQ(Pitch(), 1.01f);
}

// ---- the printed paper ----------------------------------------------------------------------

TEST(PrinterPrint, PaperIsCarriedAtOnceAndFliesIntoItsSlotTheFirstOpeningTheGroup) {
  PrinterLevel level("AABAA");  // colour A: two clusters
  PixelArt::ColorClass* colour = level.ColourOf(0);
  Printer& printer = level.PrinterOf(0);
  UIManager& ui = *UIManager::instance;
  level.StandIn(printer);
  // Stops on the very frame of the first print, so the checks below see the paper while it is
  // still flying: it is listed and parented before it reaches its slot.
  ASSERT_TRUE(level.game.driver.RunUntil([] { return PrinterLevel::Papers() == 1; }, 1.0f));

  Backpack& pack = PrinterLevel::backpack();
  PaperTile* paper = pack.PaperTiles[0];
  ASSERT_EQ(pack.BackpackColors.size(), 1u);
  EXPECT_EQ(pack.BackpackColors[0]->ColorClass, colour);
  // The group holds the same paper object as the stack, not another one.
  EXPECT_EQ(pack.BackpackColors[0]->PaperTiles, std::vector<PaperTile*>{paper});
  EXPECT_EQ(ui.BackpackColorUis.size(), 1u);
  // One arrow for each cluster: the B in the middle splits the four A cells into two.
  EXPECT_EQ(ui.ColorDirections.size(), 2u);
  EXPECT_TRUE(PrinterLevel::player().InPrinterFilling);
  EXPECT_EQ(paper->transform().parent(), &pack.transform());
  EXPECT_EQ(paper->PaperColor, colour->Color);
  EXPECT_FALSE(paper->Animator->enabled());
  EXPECT_EQ(printer.PrinterMove->transform().localPosition(),
            glm::vec3(-0.01153f, 0.00051f, -0.00479f));

  // The second paper of the colour opens nothing more.
  ASSERT_TRUE(level.game.driver.RunUntil([] { return PrinterLevel::Papers() == 2; }, 1.0f));
  EXPECT_EQ(pack.BackpackColors.size(), 1u);
  EXPECT_EQ(ui.BackpackColorUis.size(), 1u);
  EXPECT_EQ(ui.ColorDirections.size(), 2u);
  PaperTile* second = pack.PaperTiles[1];
  // Two papers are now the limit, so no third one is printed while these finish their flight.
  PrinterLevel::backpack().BackpackCapacity = 2;

  level.game.driver.RunFor(0.3f);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const platform::Transform& sheet = (i == 0 ? paper : second)->transform();
    // Each slot lies 0.05 above the one before it, so the first sheet rests at 0 and the second at
    // 0.05.
    EXPECT_FLOAT_EQ(sheet.localPosition().y, 0.05f * static_cast<float>(i));
    EXPECT_LE(std::fabs(sheet.localPosition().x), 0.03f);
    EXPECT_LE(std::fabs(sheet.localPosition().z), 0.03f);
    EXPECT_EQ(sheet.localScale(), glm::vec3(1.0f));
    const glm::vec3 euler = platform::QuatToEuler(sheet.localRotation());
    // Euler angles may come back between 0 and 360, so the upper half is folded to negative: 355
    // becomes -5, which can then be compared with the range from -10 to 9.
    const float yaw = euler.y > 180.0f ? euler.y - 360.0f : euler.y;
    // The random turn is a whole number of degrees; the tolerance just absorbs the trip through
    // the quaternion.
    EXPECT_NEAR(yaw, std::round(yaw), 1e-3f);
    EXPECT_GE(std::round(yaw), -10.0f);
    EXPECT_LE(std::round(yaw), 9.0f);
    // Folds the angle around zero, so a value just under 360 counts as close to 0: 359.9995
    // becomes 539.9995, then 179.9995 after the remainder, then -0.0005.
    EXPECT_NEAR(std::fmod(euler.x + 180.0f, 360.0f) - 180.0f, 0.0f, 1e-3f);
    EXPECT_NEAR(std::fmod(euler.z + 180.0f, 360.0f) - 180.0f, 0.0f, 1e-3f);
  }
}

TEST(PrinterPrint, ASettledSheetIsPutAwayAndTheNextPrintTakesItInItsOwnColour) {
  PrinterLevel level("AB");
  // One sheet at most, so the paper followed through this test is the only one there is.
  PrinterLevel::backpack().BackpackCapacity = 1;
  level.StandIn(level.PrinterOf(0));
  ASSERT_TRUE(level.game.driver.RunUntil([] { return PrinterLevel::Papers() == 1; }, 1.0f));
  level.Leave();
  // A Ref turns false if its object is destroyed, so the check after landing can tell a sheet that
  // was put away from one that is gone.
  const platform::Ref<PaperTile> sheet(PrinterLevel::backpack().PaperTiles[0]);
  Tile& cell = *level.art->TileAt(0, 0);
  // Takes the single paper out of the backpack. That also clears the way for the second printer,
  // which would be locked while A's paper is carried.
  ASSERT_TRUE(PrinterLevel::player().PaintCell(*level.art, cell));
  level.game.driver.RunFor(1.5f);  // landed, then settled: the floor draws it
  ASSERT_TRUE(level.art->floor()->cell(0, 0).hasPaper);
  ASSERT_TRUE(sheet);
  EXPECT_FALSE(sheet->gameObject().activeSelf());
  // The cell lets go of the sheet once the floor draws it, which leaves the object free for the
  // next print.
  EXPECT_EQ(cell.paper(), nullptr);

  level.StandIn(level.PrinterOf(1));
  ASSERT_TRUE(level.game.driver.RunUntil([] { return PrinterLevel::Papers() == 1; }, 1.0f));
  PaperTile* again = PrinterLevel::backpack().PaperTiles[0];
  EXPECT_EQ(again, sheet.get()) << "no new sheet is made";
  const platform::Color& colour = level.ColourOf(1)->Color;
  EXPECT_EQ(again->PaperColor, colour);
  EXPECT_EQ(again->PaperRenderer->material(0).color, colour);
  // The reused sheet must look newly printed: skinned mesh shown, static mesh off and no trigger
  // left over from its last landing.
  EXPECT_TRUE(again->TileSkinnedMesh->activeInHierarchy());
  EXPECT_FALSE(again->TileStaticMesh->enabled());
  EXPECT_TRUE(again->Animator->firedTriggers().empty());
  EXPECT_EQ(again->transform().parent(), &PrinterLevel::backpack().transform());
  // Counts prints and not objects: two prints came from one sheet.
  EXPECT_EQ(level.art->sheetsPrinted(), 2);
}

TEST(PrinterVisit, EntryShowsTheGaugeAndGrowsTheInterfaceExitUndoesItKeepingTheTimer) {
  PrinterLevel level("A");
  Printer& printer = level.PrinterOf(0);
  BackpackIdenticator& gauge = *UIManager::instance->BackpackIdenticator;
  // Raised beforehand, so that entering the printer has something to clear.
  level.art->ReturningHome = true;
  // The scale at rest is read before entry; the growth and the return are both measured from it.
  const glm::vec3 scale = printer.UI->transform().localScale();

  level.StandIn(printer);
  EXPECT_TRUE(printer.infield);
  EXPECT_FALSE(level.art->ReturningHome);
  EXPECT_TRUE(gauge.UI->activeSelf());
  // Long enough for the interface to finish growing, and for several papers, which raise the
  // filling flag.
  level.game.driver.RunFor(0.6f);
  EXPECT_NEAR(printer.UI->transform().localScale().x, scale.x + 1.0f / 3.0f, 1e-4f);
  ASSERT_GT(PrinterLevel::Papers(), 0);
  EXPECT_TRUE(PrinterLevel::player().InPrinterFilling);

  PrinterLevel::player().transform().SetPosition(PrinterLevel::kOutside);
  level.game.driver.Step(1);
  const float timer = printer.timer;
  EXPECT_FALSE(printer.infield);
  EXPECT_FALSE(printer.Grabbing);
  EXPECT_FALSE(PrinterLevel::player().InPrinterFilling);
  EXPECT_EQ(printer.PitchCounter, 0.0f);
  EXPECT_FALSE(gauge.UI->activeSelf());
  level.game.driver.RunFor(0.6f);
  EXPECT_NEAR(printer.UI->transform().localScale().x, scale.x, 1e-4f);
  // The value read on the exit frame still stands 0.6 seconds later: leaving neither resets the
  // timer nor lets it run on.
  EXPECT_EQ(printer.timer, timer);
}

TEST(PrinterVisit, WalkingFromOnePrinterIntoTheNextKeepsTheGaugeAndTheFilling) {
  PrinterLevel level("AB");
  Printer& first = level.PrinterOf(0);
  Printer& second = level.PrinterOf(1);
  BackpackIdenticator& gauge = *UIManager::instance->BackpackIdenticator;
  GameManager::instance->AllColorsInOne = true;  // the second printer takes the first's paper
  PlayerController& player = PrinterLevel::player();

  level.StandIn(first);
  ASSERT_TRUE(level.game.driver.RunUntil([] { return PrinterLevel::Papers() >= 3; }, 1.0f));
  // Halfway: the character is in both volumes; the second printer starts printing too.
  const glm::vec3 between = 0.5f * (first.transform().position() + second.transform().position());
  player.transform().SetPosition(between);
  level.game.driver.Step(1);
  ASSERT_TRUE(first.infield);
  ASSERT_TRUE(second.infield) << "neighbouring volumes overlap the character";
  // The second printer has to be grabbing before the player moves on. Otherwise the first one's
  // exit would rightly end the filling, as the next test shows.
  ASSERT_TRUE(level.game.driver.RunUntil([&] { return second.Grabbing; }, 1.0f));

  // On into the second one: the first one's exit comes after the second one's entry.
  player.transform().SetPosition(second.transform().position());
  // In this frame the first printer sees the player leave while the second still holds them. An
  // exit that closed the gauge without regard to the neighbour would fail the checks below.
  level.game.driver.Step(1);
  EXPECT_FALSE(first.infield);
  EXPECT_TRUE(second.infield);
  EXPECT_TRUE(gauge.UI->activeSelf()) << "the gauge follows the printer the player is in";
  EXPECT_TRUE(player.InPrinterFilling) << "the second printer is still filling";

  // Leaving the last one closes the gauge and ends the filling.
  level.Leave();
  EXPECT_FALSE(gauge.UI->activeSelf());
  EXPECT_FALSE(player.InPrinterFilling);
}

TEST(PrinterVisit, LeavingOnePrinterForANeighbourThatHasNotPrintedEndsTheFilling) {
  PrinterLevel level("AB");
  Printer& first = level.PrinterOf(0);
  Printer& second = level.PrinterOf(1);
  PlayerController& player = PrinterLevel::player();

  level.StandIn(first);
  ASSERT_TRUE(level.game.driver.RunUntil([] { return PrinterLevel::Papers() >= 3; }, 1.0f));
  ASSERT_TRUE(player.InPrinterFilling);
  // The second printer is locked by the first one's paper: it holds the gauge, not the filling.
  player.transform().SetPosition(0.5f *
                                 (first.transform().position() + second.transform().position()));
  // Stopping halfway puts the second printer's entry before the first one's exit, so both volumes
  // hold the player for a moment.
  level.game.driver.Step(1);
  ASSERT_TRUE(second.infield);
  player.transform().SetPosition(second.transform().position());
  level.game.driver.Step(1);
  EXPECT_FALSE(second.Grabbing);
  // Differs from the test above in that the second printer never grabbed, so nobody is left to
  // keep the filling going when the first one ends.
  EXPECT_FALSE(player.InPrinterFilling);
  // The gauge depends on being inside a volume and not on printing, so the locked printer still
  // holds it open.
  EXPECT_TRUE(UIManager::instance->BackpackIdenticator->UI->activeSelf());
}

TEST(PrinterVisit, APrintThatCannotMakeItsSheetLeavesTheBackpackAndTheHudAlone) {
  PrinterLevel level("AB");
  Printer& printer = level.PrinterOf(0);
  // No template has this name, so each print fails at the moment its sheet is made.
  printer.PaperTile = "NoSuchPaper";
  UIManager& ui = *UIManager::instance;
  // Taken before the visit, because the check is that a failed print adds no arrow and no counter.
  const size_t arrows = ui.ColorDirections.size();
  const size_t counters = ui.BackpackColorUis.size();
  platform::LogCapture log;
  level.StandIn(printer);
  // Many intervals long, so repeated failures are covered too and none of them may leave a trace.
  level.game.driver.RunFor(0.5f);
  EXPECT_TRUE(log.Contains(platform::LogLevel::Error, "NoSuchPaper"));
  EXPECT_EQ(PrinterLevel::Papers(), 0);
  EXPECT_TRUE(PrinterLevel::backpack().BackpackColors.empty()) << "no group without paper";
  EXPECT_EQ(ui.ColorDirections.size(), arrows);
  EXPECT_EQ(ui.BackpackColorUis.size(), counters);
  // The pitch counts papers, so a print without a sheet must not raise it.
  EXPECT_EQ(printer.PitchCounter, 0.0f);
  const Tile& cell = *level.art->TileAt(0, 0);
  EXPECT_EQ(cell.background(), cell.Light()) << "the colour's cells stay light";
}

// ---- progress labels ------------------------------------------------------------------------

TEST(PrinterCounter, LabelShowsTheWholePercentSignFirstAndTheFillItsShare) {
  struct Case {
    std::string cells;
    int painted;
    const char* label;
  };
  // The label shows the percentage as a whole number: 1 of 3 is 33.33 and reads %33, 4 of 7 is
  // 57.14 and reads %57.
  const Case cases[] = {
      {"AAA", 0, "%0"}, {"AAA", 1, "%33"}, {"AAAAAAA", 4, "%57"}, {"AA", 2, "%100"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The extra B keeps the picture unfinished even when every A cell is painted, and it is not
    // part of the share.
    PrinterLevel level(c.cells + "B");
    for (int i = 0; i < c.painted; ++i) LevelFixture::Paint(*level.art, *level.art->TileAt(i, 0));
    Printer& printer = level.PrinterOf(0);
    const float share = static_cast<float>(c.painted) / static_cast<float>(c.cells.size());
    // The colour keeps the unrounded value, such as 57.14, while the label drops the fraction.
    EXPECT_FLOAT_EQ(level.ColourOf(0)->Percantage, share * 100.0f);
    EXPECT_EQ(printer.PercantageText->text, c.label);
    // The fill runs from 0 to 1, so it takes the share itself and not the percentage.
    EXPECT_FLOAT_EQ(printer.Clockwise->fillAmount, share);
  }
}

}  // namespace
