// The autopilot playing real levels through the joystick: the first picture from a fresh data
// folder to its end-of-level screen with the records it leaves, printers it may not use, and a
// cell it stood on before it carried that cell's colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "game/game_manager.h"
#include "level/art_database.h"
#include "level/pixel_art.h"
#include "map/map_manager.h"
#include "map/paint_complete.h"
#include "map/ui_manager.h"
#include "platform/image/image.h"
#include "platform/input/joystick.h"
#include "platform/storage/json.h"
#include "platform/storage/storage.h"
#include "player/autopilot.h"
#include "player/backpack.h"
#include "player/player_controller.h"
#include "player/printer.h"
#include "support/level_fixture.h"
#include "support/test_pictures.h"

namespace {

bool EndScreenShown() {
  return UIManager::instance->PaintComplete->gameObject().activeInHierarchy();
}

int PaintedCells(const PixelArt& art) {
  int count = 0;
  for (const Tile& tile : art.tiles()) count += tile.Wrapped ? 1 : 0;
  return count;
}

// A level started as the map starts it, with the autopilot on the floor and a count of the
// money the coins bank.
class PilotedLevel {
 public:
  explicit PilotedLevel(const std::string& artId) : art(&game.Start(artId)) { Begin(); }
  /// A level of a picture made for the case.
  PilotedLevel(const std::string& artId, platform::Image image) {
    EXPECT_TRUE(ArtDatabase::instance->AddPicture(artId, artId, std::move(image)));
    art = &game.Start(artId);
    Begin();
  }
  Autopilot& Engage() { return game.world.CreateObject("Autopilot").AddComponent<Autopilot>(); }
  /// Runs frames until `done` holds or `seconds` have passed; true if it held. `each` runs
  /// before every frame.
  template <class Done, class Each>
  bool RunUntil(Done done, float seconds, Each each) {
    return game.driver.RunUntil(
        [&] {
          const int money = MapManager::instance->TotalCurrency;
          if (money > lastMoney_) banked += money - lastMoney_;
          lastMoney_ = money;
          each();
          return done();
        },
        seconds);
  }
  template <class Done>
  bool RunUntil(Done done, float seconds) {
    return RunUntil(done, seconds, [] {});
  }

  LevelFixture game;
  PixelArt* art = nullptr;
  int banked = 0;

 private:
  void Begin() {
    GameManager::instance->CanMove = true;
    lastMoney_ = MapManager::instance->TotalCurrency;
  }
  int lastMoney_ = 0;
};

std::string SecondPicture() {
  LevelFixture boot;
  return ArtDatabase::instance->PixelArtImages.at(1)->ArtId;
}


}  // namespace

TEST(Autopilot, PlaysTheFirstPictureFromAFreshDataFolderToTheEndOfLevelScreen) {
  std::string id;
  {
    LevelFixture boot;
    id = ArtDatabase::instance->PixelArtImages.front()->ArtId;
  }
  PilotedLevel level(id);  // the fixture starts from an empty store
  Autopilot& pilot = level.Engage();

  ASSERT_TRUE(level.RunUntil(EndScreenShown, 600.0f))
      << "phase " << Autopilot::PhaseName(pilot.phase()) << ", " << PaintedCells(*level.art)
      << " of " << level.art->tiles().size() << " cells painted";
  EXPECT_EQ(PaintedCells(*level.art), static_cast<int>(level.art->tiles().size()));
  level.game.driver.Step();  // the screen came up after the autopilot's turn in that frame
  EXPECT_EQ(pilot.phase(), Autopilot::Phase::Done);
  platform::Joystick* stick = level.game.world.FindObjectOfType<platform::Joystick>();
  ASSERT_NE(stick, nullptr);
  EXPECT_FALSE(stick->IsSteered()) << "the thumb is lifted at the end-of-level screen";

  level.RunUntil([] { return false; }, 3.5f);  // the progress is stored 3 s after the last cell
  ASSERT_TRUE(GameManager::instance->FlushSaves());  // written on the save worker
  const auto save =
      platform::FromJson<GameManager::Save>(platform::Store().GetString(GameManager::kSaveKey));
  EXPECT_EQ(save.Levels, (std::vector<std::string>{id}));
  const auto progress =
      platform::FromJson<PixelArt::ArtSave>(platform::Store().GetString(PixelArt::SaveKey(id)));
  EXPECT_EQ(progress.ArtId, id);
  std::vector<int> stored = progress.CompletedTiles;
  std::sort(stored.begin(), stored.end());
  std::vector<int> every;
  for (const Tile& tile : level.art->tiles()) every.push_back(tile.TileId);
  EXPECT_EQ(stored, every);

  // One coin per painted cell, each banked once, and nothing but the shop moved the money: the
  // autopilot buys there once it can (every purchase a money one, TempRewardedCounter of them).
  EXPECT_EQ(level.banked, static_cast<int>(level.art->tiles().size()));
  int spent = 0;
  int bought = 0;
  for (const GameManager::Upgrade& record : GameManager::instance->upgrades) {
    GameManager::Upgrade before = record;
    for (int n = record.TempRewardedCounter; n > 0; --n) {
      before.UpgradeLevel = record.UpgradeLevel - n;
      spent += before.Cost();
      ++bought;
    }
  }
  EXPECT_GE(bought, 1) << "the first picture pays for a first level";
  EXPECT_EQ(MapManager::instance->TotalCurrency, level.banked - spent);
  EXPECT_EQ(save.Money, level.banked - spent);
}

TEST(Autopilot, FetchesPaperOnlyFromPrintersThatShowNoLock) {
  PilotedLevel level(SecondPicture());
  ASSERT_GE(level.art->ColorClasses.size(), 2u);
  // Every printer locked but the last colour's, as the in-level guide locks them.
  PixelArt::ColorClass& open = *level.art->ColorClasses.back();
  for (const auto& colour : level.art->ColorClasses) colour->Printer->Lock = colour.get() != &open;
  Autopilot& pilot = level.Engage();

  // It walks to the open printer alone, and stands in no other.
  std::vector<int> fetched;
  ASSERT_TRUE(
      level.RunUntil([&] { return PaintedCells(*level.art) > 0; }, 60.0f,
                     [&] {
                       const bool atPrinter = pilot.phase() == Autopilot::Phase::ToPrinter ||
                                              pilot.phase() == Autopilot::Phase::Filling;
                       if (atPrinter && (fetched.empty() || fetched.back() != pilot.colour()))
                         fetched.push_back(pilot.colour());
                     }));
  EXPECT_EQ(fetched, (std::vector<int>{open.id}));
  for (const Tile& tile : level.art->tiles()) {
    if (tile.Wrapped) {
      EXPECT_EQ(tile.ColorClass, &open) << "cell " << tile.TileId;
    }
  }

  // The locks lifted, every other colour is fetched too, to the end of the level.
  for (const auto& colour : level.art->ColorClasses) colour->Printer->Lock = false;
  EXPECT_TRUE(level.RunUntil(EndScreenShown, 900.0f))
      << PaintedCells(*level.art) << " of " << level.art->tiles().size() << " cells painted";
}

TEST(Autopilot, StepsOffACellEnteredBeforeItsPaperWasCarriedAndPaintsItOnTheWayBack) {
  PilotedLevel level("pair", LetterRow("AB"));
  Tile& cell = *level.art->TileAt(0, 0);
  PlayerController& player = *PlayerController::instance;
  player.transform().SetPosition(cell.position());
  level.game.driver.Step(3);
  ASSERT_FALSE(cell.Wrapped) << "nothing carried: the cell was entered and left unpainted";

  // One sheet of the cell's colour while the character stands on it: only stepping off and
  // back on lays it; going for more paper or binning it would be the wrong way round.
  Printer& printer = *cell.ColorClass->Printer;
  printer.StartRoutine(printer.Print());
  Autopilot& pilot = level.Engage();
  std::vector<Autopilot::Phase> phases;
  const bool painted = level.RunUntil([&] { return cell.Wrapped; }, 10.0f,
                                      [&] {
                                        if (phases.empty() || phases.back() != pilot.phase())
                                          phases.push_back(pilot.phase());
                                      });
  EXPECT_TRUE(painted);
  EXPECT_EQ(phases,
            (std::vector<Autopilot::Phase>{Autopilot::Phase::Looking, Autopilot::Phase::Painting}));
  EXPECT_FALSE(level.art->TileAt(1, 0)->Wrapped);
}

TEST(Autopilot, LeavesThePrinterOnceItCarriesWhatTheColourStillNeeds) {
  PilotedLevel level("needs", LetterRow("AAAB"));
  Backpack& backpack = *PlayerController::instance->Backpack;
  ASSERT_GT(backpack.BackpackCapacity, 3);
  Autopilot& pilot = level.Engage();
  // At each departure from a printer: papers carried and cells of the colour left unpainted.
  struct Departure {
    size_t carried;
    size_t needed;
  };
  std::vector<Departure> departures;
  Autopilot::Phase last = pilot.phase();
  ASSERT_TRUE(level.RunUntil(EndScreenShown, 60.0f, [&] {
    if (last == Autopilot::Phase::Filling && pilot.phase() == Autopilot::Phase::Painting) {
      size_t needed = 0;
      for (const Tile& tile : level.art->tiles())
        needed += tile.colorId == pilot.colour() && !tile.Wrapped ? 1 : 0;
      departures.push_back({backpack.PaperTiles.size(), needed});
    }
    last = pilot.phase();
  }));
  ASSERT_EQ(departures.size(), 2u) << "one visit per colour";
  for (const Departure& departure : departures) {
    // The gauge shows a paper a frame late at most.
    EXPECT_GE(departure.carried, departure.needed);
    EXPECT_LE(departure.carried, departure.needed + 1);
  }
}
