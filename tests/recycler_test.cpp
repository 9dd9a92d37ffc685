// Recyclers: single removals one interval apart, the rest of the stack at the tenth with one
// emptying sound, a visit's counter (leaving resets it, moving pauses it), the removal pitch,
// closing emptied colours, the binned papers, the trash-can arrow and the visit's flags.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "game/game_manager.h"
#include "level/paper_tile.h"
#include "level/pixel_art.h"
#include "map/map_manager.h"
#include "map/ui_manager.h"
#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "platform/core/templates.h"
#include "platform/input/joystick.h"
#include "platform/physics/physics.h"
#include "player/backpack.h"
#include "player/backpack_color_ui.h"
#include "player/color_direction.h"
#include "player/player_controller.h"
#include "player/recycler.h"
#include "stations/audio_manager.h"
#include "support/level_fixture.h"

namespace {

// Seconds between single removals: not a whole number of frames, so each gap is 7 frames.
constexpr float kInterval = 0.11f;

// A level of two colours with a trash can on the first recycler anchor, the player clear of it.
class RecyclerLevel {
 public:
  RecyclerLevel() {
    platform::AudioDevice::Instance().ResetForTesting();
    EXPECT_TRUE(ArtDatabase::instance->AddPicture("row", "Row", LevelFixture::RowPicture("AB")));
    art = &game.Start("row");
    GameManager::instance->CanMove = true;
    player().speed = 6.0f;
    backpack().BackpackCapacity = 500;

    // The level's first recycler anchor, with a trash can on it if the scene has none yet.
    platform::GameObject& can = *GameManager::instance->Recycler1;
    recycler = can.GetComponent<Recycler>();
    if (!recycler) {
      auto& volume = can.AddComponent<platform::BoxCollider>();
      volume.isTrigger = true;
      volume.size = {2.0f, 2.0f, 2.0f};
      volume.center = {0.0f, 1.0f, 0.0f};
      recycler = &can.AddComponent<Recycler>();
      recycler->UI = &game.world.CreateObject("UI", &can.transform());
    }
    recycler->collectTimer = kInterval;
    Leave();
  }

  static PlayerController& player() { return *PlayerController::instance; }
  static Backpack& backpack() { return *PlayerController::instance->Backpack; }
  static int Papers() { return static_cast<int>(backpack().PaperTiles.size()); }
  static float Pitch() { return AudioManager::instance->AudioSource->pitch; }
  static int EmptyingSounds() { return platform::AudioDevice::Instance().CountPlayed("trash"); }
  platform::Joystick& stick() { return *game.world.FindObjectOfType<platform::Joystick>(); }
  PixelArt::ColorClass* ColourOf(int column) const { return art->TileAt(column, 0)->ColorClass; }

  std::vector<PaperTile*> Carry(PixelArt::ColorClass* colour, int count) {
    return game.Carry(backpack(), colour, count);
  }

  /// Teleports the player onto the can, standing, and lets the volume notice it.
  void StandIn() {
    stick().Release();
    player().transform().SetPosition(recycler->transform().position());
    game.driver.Step(1);
  }
  /// Teleports the player out of every volume and lets them notice it.
  void Leave() {
    stick().Release();
    player().transform().SetPosition({0.0f, 0.0f, 1.2f});
    game.driver.Step(1);
  }

  // Frames until the backpack next loses paper (or `limit` frames), and how many it lost.
  struct Removal {
    int frames = 0;
    int papers = 0;
  };
  Removal NextRemoval(int limit = 60) {
    Removal r;
    const int before = Papers();
    while (r.frames < limit && Papers() == before) {
      game.driver.Step(1);
      ++r.frames;
    }
    r.papers = before - Papers();
    return r;
  }

  LevelFixture game;
  PixelArt* art = nullptr;
  Recycler* recycler = nullptr;
};

// Runs single removals until the backpack is empty; the papers each removal took.
std::vector<int> RemoveAll(RecyclerLevel& level, std::vector<int>* gaps = nullptr,
                           std::vector<float>* pitches = nullptr) {
  std::vector<int> taken;
  while (RecyclerLevel::Papers() > 0) {
    const RecyclerLevel::Removal r = level.NextRemoval();
    if (r.papers == 0) break;  // stalled
    taken.push_back(r.papers);
    if (gaps) gaps->push_back(r.frames);
    if (pitches) pitches->push_back(RecyclerLevel::Pitch());
  }
  return taken;
}

TEST(Recycler, TenSingleRemovalsOneIntervalApartThenTheRestAtOnceWithOneSound) {
  struct Case {
    int papers;
    std::vector<int> taken;  // papers per removal
    int emptyings;           // emptying sounds
    int counterEnd;          // trashCounter once the backpack is empty
  };
  const Case cases[] = {
      {5, {1, 1, 1, 1, 1}, 0, 5},
      {10, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 1, 0},   // nothing left to empty, yet the sound
      {25, {1, 1, 1, 1, 1, 1, 1, 1, 1, 16}, 1, 0},  // the tenth's own paper and 15 more
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.papers);
    RecyclerLevel level;
    level.Carry(level.ColourOf(0), c.papers);
    const long long money = MapManager::instance->TotalCurrency;
    level.StandIn();

    std::vector<int> gaps;
    std::vector<float> pitches;
    EXPECT_EQ(RemoveAll(level, &gaps, &pitches), c.taken);
    EXPECT_EQ(RecyclerLevel::Papers(), 0);
    for (size_t i = 2; i < gaps.size(); ++i) EXPECT_EQ(gaps[i], gaps[1]) << "gap " << i;
    // Only single removals lower the pitch, a thousandth each.
    for (size_t i = 0; i < pitches.size(); ++i)
      EXPECT_FLOAT_EQ(pitches[i], 1.0f - 0.001f * static_cast<float>(i + 1));
    EXPECT_EQ(RecyclerLevel::EmptyingSounds(), c.emptyings);
    EXPECT_EQ(level.recycler->trashCounter, c.counterEnd);
    EXPECT_TRUE(RecyclerLevel::backpack().BackpackColors.empty());
    EXPECT_EQ(MapManager::instance->TotalCurrency, money);  // recycling earns nothing

    // Idle once empty.
    level.game.driver.Step(30);
    EXPECT_EQ(RecyclerLevel::EmptyingSounds(), c.emptyings);
  }
}

TEST(Recycler, LeavingAfterSevenRestartsTheCountAndThePitch) {
  RecyclerLevel level;
  level.Carry(level.ColourOf(0), 25);
  level.StandIn();
  for (int i = 0; i < 7; ++i) ASSERT_EQ(level.NextRemoval().papers, 1);
  EXPECT_EQ(level.recycler->trashCounter, 7);
  EXPECT_TRUE(GameManager::instance->inRecycle);

  level.Leave();
  EXPECT_EQ(level.recycler->trashCounter, 0);
  EXPECT_EQ(level.recycler->PitchCounter, 0.0f);
  EXPECT_FALSE(GameManager::instance->inRecycle);
  EXPECT_FALSE(level.recycler->infield);
  ASSERT_EQ(RecyclerLevel::Papers(), 18);

  level.StandIn();
  std::vector<float> pitches;
  EXPECT_EQ(RemoveAll(level, nullptr, &pitches), (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 1, 1, 9}));
  ASSERT_FALSE(pitches.empty());
  EXPECT_FLOAT_EQ(pitches[0], 0.999f);
  EXPECT_EQ(RecyclerLevel::EmptyingSounds(), 1);
}

TEST(Recycler, MovingInsidePausesTheRemovalsAndStoppingGoesOnWithTheCount) {
  RecyclerLevel level;
  level.Carry(level.ColourOf(0), 25);
  level.StandIn();
  for (int i = 0; i < 3; ++i) ASSERT_EQ(level.NextRemoval().papers, 1);

  RecyclerLevel::player().speed = 0.5f;  // a stroll that stays inside
  level.stick().Steer({0.0f, 1.0f});
  level.game.driver.Step(40);
  ASSERT_TRUE(level.recycler->infield);
  EXPECT_EQ(RecyclerLevel::Papers(), 22);
  EXPECT_EQ(level.recycler->trashCounter, 3);

  level.stick().Release();
  EXPECT_EQ(RemoveAll(level), (std::vector<int>{1, 1, 1, 1, 1, 1, 16}));
}

TEST(Recycler, RemovingAColoursLastPaperClosesItsGroup) {
  RecyclerLevel level;
  PixelArt::ColorClass* red = level.ColourOf(0);
  PixelArt::ColorClass* blue = level.ColourOf(1);
  level.Carry(red, 2);
  const std::vector<PaperTile*> blues = level.Carry(blue, 2);  // on top
  UIManager& ui = *UIManager::instance;
  ASSERT_EQ(ui.BackpackColorUis.size(), 2u);
  level.StandIn();

  ASSERT_EQ(level.NextRemoval().papers, 1);
  EXPECT_EQ(RecyclerLevel::backpack().FindColor(blue)->PaperTiles,
            std::vector<PaperTile*>{blues[0]});
  ASSERT_EQ(level.NextRemoval().papers, 1);
  EXPECT_EQ(RecyclerLevel::backpack().FindColor(blue), nullptr);
  ASSERT_NE(RecyclerLevel::backpack().FindColor(red), nullptr);
  ASSERT_EQ(ui.BackpackColorUis.size(), 1u);
  EXPECT_EQ(ui.BackpackColorUis[0]->ConnectedClass, red);
  for (const auto& arrow : ui.ColorDirections) EXPECT_NE(arrow->connectedColorClass, blue);
  for (Tile* tile : blue->Tiles) EXPECT_EQ(tile->background(), tile->Light());
  for (Tile* tile : red->Tiles) EXPECT_EQ(tile->background(), tile->Dark());
}

TEST(Recycler, BinnedPapersFlyIntoTheCanAndSwitchOff) {
  RecyclerLevel level;
  const std::vector<PaperTile*> papers = level.Carry(level.ColourOf(0), 2);
  level.StandIn();
  ASSERT_EQ(level.NextRemoval().papers, 1);
  PaperTile& top = *papers[1];
  EXPECT_EQ(top.transform().parent(), &level.recycler->transform());
  EXPECT_FALSE(top.Animator->enabled());
  EXPECT_TRUE(top.gameObject().activeSelf());
  float highest = 0.0f;
  for (int frame = 0; frame < 20; ++frame) {
    level.game.driver.Step(1);
    if (top.gameObject().activeSelf())
      highest = std::max(highest, top.transform().localPosition().y);
  }
  EXPECT_NEAR(highest, 3.0f, 0.3f);
  EXPECT_FALSE(top.gameObject().activeSelf());
  EXPECT_EQ(top.transform().localPosition(), glm::vec3(0.0f));
  EXPECT_EQ(top.transform().parent(), &level.recycler->transform());
}

TEST(Recycler, OwnsAHiddenTrashCanArrowAndItsInterfaceGrowsDuringAVisit) {
  RecyclerLevel level;
  UIManager& ui = *UIManager::instance;
  ColorDirection* arrow = level.recycler->TrashArrow;
  ASSERT_NE(arrow, nullptr);
  EXPECT_NE(std::find(ui.RecylceDirection.begin(), ui.RecylceDirection.end(), arrow),
            ui.RecylceDirection.end());
  EXPECT_TRUE(arrow->isTrashCan);
  EXPECT_EQ(arrow->Pos.get(), &level.recycler->gameObject());
  EXPECT_FALSE(arrow->activeSelf());

  level.art->ReturningHome = true;
  const float scale = level.recycler->UI->transform().localScale().x;
  level.StandIn();
  EXPECT_TRUE(level.recycler->infield);
  EXPECT_FALSE(level.art->ReturningHome);
  EXPECT_FALSE(GameManager::instance->inRecycle);  // nothing to recycle
  level.game.driver.RunFor(0.6f);
  EXPECT_NEAR(level.recycler->UI->transform().localScale().x, scale + 0.5f, 1e-4f);
  level.Leave();
  level.game.driver.RunFor(0.6f);
  EXPECT_NEAR(level.recycler->UI->transform().localScale().x, scale, 1e-4f);
}

TEST(Recycler, SteppingFromOneCanIntoAnOverlappingOneStaysRecycling) {
  RecyclerLevel level;
  // A second can right beside the first: their volumes overlap by more than the character.
  const glm::vec3 at = level.recycler->transform().position();
  platform::GameObject& can = level.game.world.CreateObject("SecondCan");
  can.transform().SetPosition(at + glm::vec3(1.6f, 0.0f, 0.0f));
  auto& volume = can.AddComponent<platform::BoxCollider>();
  volume.isTrigger = true;
  volume.size = {2.0f, 2.0f, 2.0f};
  volume.center = {0.0f, 1.0f, 0.0f};
  Recycler& second = can.AddComponent<Recycler>();
  second.collectTimer = kInterval;
  level.Carry(level.ColourOf(0), 25);
  level.StandIn();
  ASSERT_EQ(level.NextRemoval().papers, 1);
  ASSERT_TRUE(GameManager::instance->inRecycle);

  PlayerController& player = RecyclerLevel::player();
  player.transform().SetPosition(at + glm::vec3(0.8f, 0.0f, 0.0f));
  level.game.driver.Step(1);
  ASSERT_TRUE(level.recycler->infield);
  ASSERT_TRUE(second.infield);
  // On into the second can, still walking: the first one's exit is no end of recycling.
  player.speed = 0.5f;
  level.stick().Steer({-1.0f, 0.0f});  // toward +x
  player.transform().SetPosition(at + glm::vec3(2.4f, 0.0f, 0.0f));
  level.game.driver.Step(5);
  ASSERT_FALSE(level.recycler->infield);
  ASSERT_TRUE(second.infield);
  EXPECT_TRUE(GameManager::instance->inRecycle);

  level.Leave();
  EXPECT_FALSE(GameManager::instance->inRecycle);
}

TEST(Recycler, AnArrowTemplateWithoutItsArrowLeavesNoCopyBehind) {
  RecyclerLevel level;
  level.game.world.templates().Register(
      "ArrowlessBadge",
      [](platform::World& w, platform::Transform* parent) -> platform::GameObject& {
        return w.CreateObject("ArrowlessBadge", parent, false);
      },
      false);
  UIManager::instance->ColorDirection = "ArrowlessBadge";
  const size_t arrows = UIManager::instance->RecylceDirection.size();
  platform::LogCapture log;
  Recycler& another = level.game.world.CreateObject("AnotherCan").AddComponent<Recycler>();
  level.game.driver.Step(2);
  EXPECT_FALSE(another.TrashArrow);
  EXPECT_EQ(UIManager::instance->RecylceDirection.size(), arrows);
  EXPECT_TRUE(log.Contains(platform::LogLevel::Error, "ArrowlessBadge"));
  int left = 0;
  for (const auto& object : level.game.world.objects())
    if (object->name() == "ArrowlessBadge") ++left;
  EXPECT_EQ(left, 0);
}

}  // namespace
