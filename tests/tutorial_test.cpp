// The in-level tutorial on the map's first picture: when it starts, the arrow, and its cycle
// (printer, the colour's area, a recycler for leftovers) driven by the player's own actions,
// through to its end, which leaves every printer free.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "level/tutorial.h"
#include "map/map_manager.h"
#include "platform/core/log.h"
#include "platform/input/joystick.h"
#include "platform/physics/collider.h"
#include "platform/render/render.h"
#include "player/backpack.h"
#include "player/player_controller.h"
#include "player/printer.h"
#include "player/recycler.h"
#include "support/level_fixture.h"

namespace {

constexpr glm::vec3 kAway{0.0f, 0.0f, 1.2f};  // clear of every volume and colour area

Tutorial& tutorial() {
  return *GameManager::instance->Tutorial;
}
PlayerController& player() {
  return *PlayerController::instance;
}
Backpack& backpack() {
  return *PlayerController::instance->Backpack;
}
size_t Papers() {
  return backpack().PaperTiles.size();
}

std::string FirstPictureId() {
  return MapManager::instance->StartLevel->ArtId;
}

bool Highlighted(const platform::GameObject& object) {
  const platform::Outline* outline = object.GetComponent<platform::Outline>();
  return outline && outline->enabled();
}

// Ids of the colours whose printer is locked.
std::vector<int> LockedPrinters(const PixelArt& art) {
  std::vector<int> ids;
  for (const auto& colour : art.ColorClasses)
    if (colour->Printer->Lock) ids.push_back(colour->id);
  return ids;
}

std::vector<int> HighlightedPrinters(const PixelArt& art) {
  std::vector<int> ids;
  for (const auto& colour : art.ColorClasses)
    if (Highlighted(colour->Printer->gameObject())) ids.push_back(colour->id);
  return ids;
}

bool MarkerAlive(platform::World& world) {
  for (const auto& object : world.objects())
    if (object->name() == "TutorialMarker" && object->IsAlive()) return true;
  return false;
}

}  // namespace

// The first picture, started as the map starts it, with the player free to move.
class TutorialTest : public ::testing::Test {
 protected:
  TutorialTest() {
    art = &game.Start(FirstPictureId());
    GameManager::instance->CanMove = true;
    Leave();
  }

  PixelArt::ColorClass& Colour(int id) {
    for (const auto& colour : art->ColorClasses)
      if (colour->id == id) return *colour;
    ADD_FAILURE() << "no colour " << id;
    return *art->ColorClasses.front();
  }
  platform::GameObject& PrinterOf(int id) { return Colour(id).Printer->gameObject(); }

  /// Teleports the standing player and lets the volumes notice it.
  void StandAt(const glm::vec3& position) {
    game.world.FindObjectOfType<platform::Joystick>()->Release();
    player().transform().SetPosition(position);
    game.driver.Step(1);
  }
  void Leave() { StandAt(kAway); }

  /// Stands in the colour's printer until the backpack is full, then walks out.
  void FillAt(int id) {
    StandAt(PrinterOf(id).transform().position());
    ASSERT_TRUE(game.driver.RunUntil(
        [] { return static_cast<int>(Papers()) >= backpack().BackpackCapacity; }, 5.0f));
    Leave();
  }

  /// Lays carried paper on the colour's unpainted cells, as running over them does.
  void PaintWithPaper(int id) {
    for (Tile* tile : Colour(id).Tiles)
      if (!tile->Wrapped) player().PaintCell(*art, *tile);
    game.driver.Step(2);
  }

  /// Paints every unpainted cell of the colour without paper (progress from an earlier visit).
  void PaintOutright(int id) {
    for (Tile* tile : Colour(id).Tiles)
      if (!tile->Wrapped) LevelFixture::Paint(*art, *tile);
  }

  /// Stands in a trash can on `can` (made here while the scene has none) until the backpack is
  /// empty, then walks out.
  void EmptyAt(platform::GameObject& can) {
    Recycler* recycler = can.GetComponent<Recycler>();
    if (!recycler) {
      auto& volume = can.AddComponent<platform::BoxCollider>();
      volume.isTrigger = true;
      volume.size = {2.0f, 2.0f, 2.0f};
      volume.center = {0.0f, 1.0f, 0.0f};
      recycler = &can.AddComponent<Recycler>();
      recycler->UI = &game.world.CreateObject("UI", &can.transform());
    }
    StandAt(can.transform().position());
    ASSERT_TRUE(game.driver.RunUntil([] { return Papers() == 0; }, 10.0f));
    Leave();
  }

  LevelFixture game;
  PixelArt* art = nullptr;
};

// ---- start --------------------------------------------------------------------------------

struct StartCase {
  const char* name;
  bool storedComplete;  // "Tutorial Complete" holds 1
  bool firstPicture;    // the map's first picture, or the catalogue's second
  bool runs;
};

TEST(TutorialStart, RunsOnTheFirstPictureUntilItHasBeenCompleted) {
  const StartCase cases[] = {
      {"first picture, new player", false, true, true},
      {"first picture, tutorial done before", true, true, false},
      {"another picture", false, false, false},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.name);
    LevelFixture game([&] {
      if (c.storedComplete) platform::Store().SetInt(Tutorial::kCompleteKey, 1);
    });
    ASSERT_TRUE(GameManager::instance->Tutorial);
    const std::string id =
        c.firstPicture ? FirstPictureId() : ArtDatabase::instance->PixelArtImages.at(1)->ArtId;
    platform::LogCapture log;
    PixelArt& art = game.Start(id);
    game.driver.Step(1);

    EXPECT_EQ(tutorial().gameObject().activeSelf(), c.runs);
    EXPECT_EQ(log.Contains(platform::LogLevel::Info, "Tutorial started"), c.runs);
    EXPECT_EQ(tutorial().arrowTranform->activeSelf(), c.runs);
    if (c.runs) {
      // The first colour is guided to; every other printer is locked.
      EXPECT_EQ(tutorial().ArrowTarget.get(), &art.ColorClasses.front()->Printer->gameObject());
      EXPECT_EQ(HighlightedPrinters(art), std::vector<int>{0});
      std::vector<int> others;
      for (size_t i = 1; i < art.ColorClasses.size(); ++i)
        others.push_back(art.ColorClasses[i]->id);
      EXPECT_EQ(LockedPrinters(art), others);
    } else {
      EXPECT_TRUE(LockedPrinters(art).empty());
      EXPECT_TRUE(HighlightedPrinters(art).empty());
    }
    EXPECT_EQ(platform::Store().GetInt(Tutorial::kCompleteKey, 0), c.storedComplete ? 1 : 0);
  }
}

// Text where the number belongs reads as "not completed", with a line; when the guide ends, the
// text is kept under a backup key before the 1 is stored.
TEST(TutorialStart, TextUnderItsKeyIsLoggedAndKeptWhenTheGuideEnds) {
  LevelFixture game([] { platform::Store().SetString(Tutorial::kCompleteKey, "done"); });
  platform::LogCapture log;
  PixelArt& art = game.Start(FirstPictureId());
  game.driver.Step(1);
  EXPECT_TRUE(tutorial().gameObject().activeSelf());
  EXPECT_TRUE(log.Contains(platform::LogLevel::Error, Tutorial::kCompleteKey));

  for (int colour = 0; colour < 2; ++colour) {
    for (Tile* tile : art.ColorClasses[static_cast<size_t>(colour)]->Tiles)
      if (!tile->Wrapped) LevelFixture::Paint(art, *tile);
    game.driver.Step(2);
  }
  EXPECT_FALSE(tutorial().gameObject().activeSelf());
  EXPECT_EQ(platform::Store().GetInt(Tutorial::kCompleteKey, 0), 1);
  EXPECT_TRUE(log.Contains(platform::LogLevel::Error,
                           std::string(Tutorial::kCompleteKey) + ".unreadable."));
}

TEST(TutorialStart, AColourCompletedOnAnEarlierVisitIsNotGuidedToAgain) {
  std::string id;
  std::string stored;
  {
    LevelFixture earlier;
    id = FirstPictureId();
    PixelArt& art = earlier.Start(id);
    for (Tile* tile : art.ColorClasses.front()->Tiles) LevelFixture::Paint(art, *tile);
    art.Save();
    stored = platform::Store().GetString(PixelArt::SaveKey(id));
  }
  LevelFixture game([&] { platform::Store().SetString(PixelArt::SaveKey(id), stored); });
  PixelArt& art = game.Start(id);
  ASSERT_EQ(art.ColorClasses.front()->Percantage, 100.0f);
  EXPECT_TRUE(tutorial().gameObject().activeSelf());
  EXPECT_EQ(tutorial().ArrowTarget.get(), &art.ColorClasses[1]->Printer->gameObject());
  EXPECT_EQ(HighlightedPrinters(art), std::vector<int>{1});
  std::vector<int> locked = LockedPrinters(art);
  EXPECT_EQ(std::count(locked.begin(), locked.end(), 1), 0);
  EXPECT_EQ(locked.size(), art.ColorClasses.size() - 1);
}

// ---- the arrow ----------------------------------------------------------------------------

TEST_F(TutorialTest, ArrowWearsItsColourAndTurnsTowardTheTargetAtTheDampedRate) {
  platform::GameObject& arrowObject = *tutorial().arrowTranform;
  ASSERT_TRUE(arrowObject.activeSelf());
  EXPECT_EQ(tutorial().arrow->material().color, tutorial().ArrowColor);

  platform::Transform& pose = arrowObject.transform();
  const glm::quat look =
      platform::LookRotation(PrinterOf(0).transform().position() - pose.position());
  const glm::quat start(1.0f, 0.0f, 0.0f, 0.0f);
  pose.SetRotation(start);
  tutorial().arrowdamping = 3.0f;
  game.driver.Step(1);
  const glm::quat expected = glm::slerp(start, look, LevelFixture::kStep * 3.0f);
  EXPECT_NEAR(std::abs(glm::dot(pose.rotation(), expected)), 1.0f, 1e-5f);
  EXPECT_LT(std::abs(glm::dot(pose.rotation(), look)), 0.9999f) << "a turn, not a snap";

  // A rate beyond one frame's worth lands exactly on the target's direction.
  tutorial().arrowdamping = 1000.0f;
  game.driver.Step(1);
  EXPECT_NEAR(std::abs(glm::dot(pose.rotation(), look)), 1.0f, 1e-5f);

  tutorial().ArrowTarget.Reset();
  game.driver.Step(1);
  EXPECT_FALSE(arrowObject.activeSelf());
  // The highlight wears the arrow's colour and breathes around the configured width.
  const platform::Outline& outline = *PrinterOf(0).GetComponent<platform::Outline>();
  float thinnest = 1e9f, widest = 0.0f;
  for (int i = 0; i < 60; ++i) {
    EXPECT_EQ(glm::vec3(outline.color), glm::vec3(tutorial().ArrowColor));
    EXPECT_LE(outline.color.a, tutorial().ArrowColor.a);
    thinnest = std::min(thinnest, outline.width);
    widest = std::max(widest, outline.width);
    game.driver.Step(1);
  }
  EXPECT_LT(thinnest, 6.0f);
  EXPECT_GT(widest, 6.0f);
}

// ---- the cycle ----------------------------------------------------------------------------

TEST_F(TutorialTest, AFullBackpackLeadsToTheColourAndArrivingThereHidesTheArrow) {
  FillAt(0);
  platform::GameObject* marker = tutorial().ArrowTarget.get();
  ASSERT_NE(marker, nullptr);
  const glm::vec3 centre = Colour(0).ColorGroupsList.front()->centercalculated;
  EXPECT_EQ(marker->transform().position(), centre);
  EXPECT_TRUE(HighlightedPrinters(*art).empty());
  EXPECT_EQ(LockedPrinters(*art), (std::vector<int>{1, 2}));

  StandAt(centre + glm::vec3(3.2f, 0.0f, 0.0f));
  game.driver.Step(1);
  EXPECT_EQ(tutorial().ArrowTarget.get(), marker);
  StandAt(centre + glm::vec3(2.9f, 0.0f, 0.0f));
  game.driver.Step(1);
  EXPECT_FALSE(tutorial().ArrowTarget);
  EXPECT_FALSE(tutorial().arrowTranform->activeSelf());
  // It stays hidden for the rest of the cycle, wherever the player goes.
  StandAt(kAway);
  game.driver.Step(5);
  EXPECT_FALSE(tutorial().arrowTranform->activeSelf());

  // Painting the whole colour with the whole backpack: no leftovers, the next colour's turn.
  PaintWithPaper(0);
  ASSERT_EQ(Colour(0).Percantage, 100.0f);
  ASSERT_EQ(Papers(), 0u);
  EXPECT_FALSE(MarkerAlive(game.world));
  EXPECT_EQ(tutorial().ArrowTarget.get(), &PrinterOf(1));
  EXPECT_EQ(HighlightedPrinters(*art), std::vector<int>{1});
  EXPECT_EQ(LockedPrinters(*art), (std::vector<int>{0, 2}));
  EXPECT_TRUE(tutorial().arrowTranform->activeSelf());
}

TEST_F(TutorialTest, RunningOutOfPaperBeforeTheColourIsDoneSendsThePlayerBackToItsPrinter) {
  backpack().BackpackCapacity = 5;
  FillAt(0);
  ASSERT_NE(tutorial().ArrowTarget.get(), &PrinterOf(0));
  PaintWithPaper(0);
  ASSERT_LT(Colour(0).Percantage, 100.0f);
  EXPECT_EQ(tutorial().ArrowTarget.get(), &PrinterOf(0));
  EXPECT_EQ(HighlightedPrinters(*art), std::vector<int>{0});
  EXPECT_FALSE(MarkerAlive(game.world));
}

TEST_F(TutorialTest, PaperLeftOverFromADoneColourLeadsToARecyclerThenToTheNextPrinter) {
  backpack().BackpackCapacity = static_cast<int>(Colour(0).Tiles.size()) + 8;
  FillAt(0);
  PaintWithPaper(0);
  ASSERT_EQ(Colour(0).Percantage, 100.0f);
  ASSERT_EQ(Papers(), 8u);

  GameManager& gm = *GameManager::instance;
  platform::GameObject* can = tutorial().ArrowTarget.get();
  ASSERT_TRUE(can == gm.Recycler1.get() || can == gm.Recycler2.get());
  platform::GameObject& other = can == gm.Recycler1.get() ? *gm.Recycler2 : *gm.Recycler1;
  EXPECT_TRUE(Highlighted(*can));
  EXPECT_FALSE(Highlighted(other));
  game.driver.Step(10);
  EXPECT_EQ(tutorial().ArrowTarget.get(), can) << "the next cycle waits for an empty backpack";
  EXPECT_TRUE(HighlightedPrinters(*art).empty());

  EmptyAt(*can);
  EXPECT_FALSE(Highlighted(*can));
  EXPECT_EQ(tutorial().ArrowTarget.get(), &PrinterOf(1));
  EXPECT_EQ(HighlightedPrinters(*art), std::vector<int>{1});
}

TEST_F(TutorialTest, TheSecondDoneColourEndsItForGoodWithEveryPrinterFree) {
  PaintOutright(0);
  game.driver.Step(2);
  EXPECT_TRUE(tutorial().gameObject().activeSelf()) << "one colour is not enough";
  EXPECT_EQ(LockedPrinters(*art), (std::vector<int>{0, 2}));

  PaintOutright(1);
  game.driver.Step(2);
  EXPECT_FALSE(tutorial().gameObject().activeSelf());
  EXPECT_EQ(platform::Store().GetInt(Tutorial::kCompleteKey, 0), 1);
  // The last cycle locked the third colour's printer; the end frees it.
  EXPECT_TRUE(LockedPrinters(*art).empty());
  EXPECT_TRUE(HighlightedPrinters(*art).empty());
  EXPECT_FALSE(tutorial().arrowTranform->activeSelf());

  // Starting the picture again (as the map does) no longer shows it.
  tutorial().StartTutorial();
  EXPECT_FALSE(tutorial().gameObject().activeSelf());
}

TEST_F(TutorialTest, HidingItMidCycleLeavesNoLockHighlightOrMarkerAndItCanStartAgain) {
  FillAt(0);
  ASSERT_TRUE(MarkerAlive(game.world));
  tutorial().gameObject().SetActive(false);
  game.driver.Step(1);
  EXPECT_TRUE(LockedPrinters(*art).empty());
  EXPECT_TRUE(HighlightedPrinters(*art).empty());
  EXPECT_FALSE(MarkerAlive(game.world));
  EXPECT_FALSE(tutorial().arrowTranform->activeSelf());
  EXPECT_FALSE(platform::Store().HasKey(Tutorial::kCompleteKey));

  // Still full: the new guide goes straight on to the colour's area.
  tutorial().StartTutorial();
  EXPECT_EQ(LockedPrinters(*art), (std::vector<int>{1, 2}));
  EXPECT_TRUE(MarkerAlive(game.world));
}

TEST_F(TutorialTest, HidingItWhileAPrinterIsLitPutsOutTheSceneGivenOutlineToo) {
  // The scene gives printers and recyclers an outline of their own, off until highlighted.
  ASSERT_EQ(HighlightedPrinters(*art), std::vector<int>{0});
  tutorial().gameObject().SetActive(false);
  game.driver.Step(1);
  EXPECT_TRUE(HighlightedPrinters(*art).empty());
  ASSERT_NE(PrinterOf(0).GetComponent<platform::Outline>(), nullptr) << "kept, only put out";
}

TEST_F(TutorialTest, ABackpackWithNoRoomDoesNotStallTheFrame) {
  // Full and empty at once: each cycle passes without waiting; it must yield the frame.
  tutorial().gameObject().SetActive(false);
  backpack().BackpackCapacity = 0;
  tutorial().StartTutorial();
  game.driver.Step(3);
  EXPECT_TRUE(tutorial().gameObject().activeSelf());
  EXPECT_EQ(LockedPrinters(*art), (std::vector<int>{1, 2}));
}
