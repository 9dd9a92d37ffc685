// The player: joystick to movement (direction, full speed, floor height, frozen movement), the
// stand-still rule and the turn; painting the cells it enters (newest paper of the colour, the
// flight onto the cell, re-stacking, ignored contacts) and the coins a painted cell drops.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/game_manager.h"
#include "level/paper_tile.h"
#include "level/pixel_art.h"
#include "map/ui_manager.h"
#include "platform/audio/audio.h"
#include "platform/core/templates.h"
#include "platform/input/input.h"
#include "platform/input/joystick.h"
#include "platform/physics/physics.h"
#include "platform/render/animator.h"
#include "platform/render/camera.h"
#include "platform/render/render.h"
#include "player/backpack.h"
#include "player/coin.h"
#include "player/player_controller.h"
#include "player/player_move_local.h"
#include "stations/audio_manager.h"
#include "support/level_fixture.h"

namespace {

// Letters of a picture drawn as text (first string = top row); '.' is transparent.
platform::Rgba8 Colour(char letter) {
  // Two letters have colours of their own and every other letter shares the third, so a picture
  // can hold at most three distinct opaque colours.
  switch (letter) {
    case 'A':
      return {220, 40, 40, 255};
    case 'B':
      return {40, 60, 220, 255};
    default:
      return {40, 200, 60, 255};
  }
}

// The text is written top row first while image row 0 is the bottom one, so rows are read from the
// end. For {"AB", "C."}, r = 0 reads "C." and r = 1 reads "AB". There must be at least one string,
// and none may be shorter than the first, which sets the width.
platform::Image Picture(const std::vector<std::string>& rows) {
  const int height = static_cast<int>(rows.size());
  const int width = static_cast<int>(rows.front().size());
  platform::Image image(width, height);
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c) {
      const char letter = rows[static_cast<size_t>(height - 1 - r)][static_cast<size_t>(c)];
      image.SetPixel(c, r, letter == '.' ? platform::Rgba8{0, 0, 0, 0} : Colour(letter));
    }
  return image;
}

class PlayerTest : public ::testing::Test {
 protected:
  // The audio device is shared by the whole process, so its record of played sounds would carry
  // over from one test to the next. The reset runs after the member game is built, as members are
  // constructed before this body.
  PlayerTest() { platform::AudioDevice::Instance().ResetForTesting(); }

  // Starts a level of the drawn picture with movement on, the floor's cell grid sized to it.
  PixelArt& Play(const std::vector<std::string>& rows) {
    // EXPECT and not ASSERT, because ASSERT returns without a value and this helper returns a
    // reference.
    EXPECT_TRUE(ArtDatabase::instance->AddPicture("drawn", "Drawn", Picture(rows)));
    PixelArt& art = game.Start("drawn");
    platform::CellGridTrigger* grid = Grid(art);
    // A grid that already has a width is left as it is, and a missing grid is skipped.
    if (grid && grid->width == 0) {  // sized here until construction sizes it
      grid->width = art.width();
      grid->height = art.height();
      // The lambda holds art by reference, so the grid may ask about cells only while that picture
      // lives. A position without a tile counts as no cell.
      grid->hasCell = [&art](int column, int row) { return art.TileAt(column, row) != nullptr; };
    }
    GameManager::instance->CanMove = true;
    // Fixed here so that the movement tests can work out the distance to expect.
    player().speed = kSpeed;
    return art;
  }

  // Null when the picture has no grid. Play checks for that, but Enter dereferences the result, so
  // it needs a level whose picture has one.
  static platform::CellGridTrigger* Grid(PixelArt& art) {
    return art.gameObject().GetComponent<platform::CellGridTrigger>();
  }
  static PlayerController& player() { return *PlayerController::instance; }
  static Backpack& backpack() { return *PlayerController::instance->Backpack; }
  static platform::CharacterController& capsule() {
    return *PlayerController::instance->CharacterController;
  }
  platform::Joystick& stick() { return *game.world.FindObjectOfType<platform::Joystick>(); }
  // Reads the animator's parameter rather than the velocity, so tests can check the two
  // separately.
  static bool Running() { return player().Animator->GetBool("Run"); }

  std::vector<PaperTile*> Carry(PixelArt::ColorClass* colour, int count) {
    return game.Carry(backpack(), colour, count);
  }

  // Calls the contact handler directly, without physics or a run across the floor. A test can thus
  // enter one chosen cell, or the same cell twice, with no other contact in between.
  void Enter(PixelArt& art, int column, int row) {
    player().OnTriggerEnterCell(*Grid(art), column, row);
  }

  std::vector<Coin*> ActiveCoins() { return game.world.FindObjectsOfType<Coin>(); }

  static constexpr float kSpeed = 6.0f;
  LevelFixture game;
};

// ---- movement -------------------------------------------------------------------------------

struct StickCase {
  const char* name;
  // May be shorter or longer than unit length: {0.3, -0.3} is about 0.42 long and {1, 1} about
  // 1.41, yet both must give the same speed.
  glm::vec2 deflection;
  glm::vec3 direction;  // of the run, unit length
};

// Both stick axes are mirrored: stick x becomes world -x and stick y becomes world -z. Length and
// direction are checked apart, so a failure tells whether the speed or the heading is wrong.
TEST_F(PlayerTest, StickRunsMirroredAtFullSpeedForAnyDeflection) {
  // Each component of a unit vector at 45 degrees, about 0.707. Running at full speed on both axes
  // at once would be about 1.41 times too fast.
  const float diagonal = 1.0f / std::sqrt(2.0f);
  const StickCase cases[] = {
      {"right runs toward -x", {1.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}},
      {"left runs toward +x", {-1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},
      {"up runs toward -z", {0.0f, 1.0f}, {0.0f, 0.0f, -1.0f}},
      {"down runs toward +z", {0.0f, -1.0f}, {0.0f, 0.0f, 1.0f}},
      {"a slight push right is full speed", {0.15f, 0.0f}, {-1.0f, 0.0f, 0.0f}},
      {"diagonal is not faster", {1.0f, 1.0f}, {-diagonal, 0.0f, -diagonal}},
      {"half diagonal is not slower", {0.3f, -0.3f}, {-diagonal, 0.0f, diagonal}},
  };
  Play({"A"});
  for (const StickCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from the same spot, so the runs before it do not add up.
    player().transform().SetPosition({0.0f, 0.0f, 1.5f});
    stick().Steer(c.deflection);
    // Three steps let the new push take effect before the measured stretch begins.
    game.driver.Step(3);
    const glm::vec3 before = player().transform().position();
    game.driver.Step(6);
    const glm::vec3 moved = player().transform().position() - before;
    // Six steps at 6 units per second: the distance is 36 times the step length, whatever the
    // deflection was.
    EXPECT_NEAR(glm::length(moved), kSpeed * 6.0f * LevelFixture::kStep, 1e-3f);
    // The dot product of two unit vectors reaches 1 only when they point the same way, so this
    // checks the heading without regard to distance.
    EXPECT_NEAR(glm::dot(glm::normalize(moved), c.direction), 1.0f, 1e-5f);
    EXPECT_NEAR(glm::length(capsule().velocity()), kSpeed, 1e-3f);
    EXPECT_TRUE(Running());
    // Released and stepped once, so the next case starts from standing and not from this run.
    stick().Release();
    game.driver.Step(1);
  }
}

TEST_F(PlayerTest, StickAtRestStandsExactlyStillAndStopsRunning) {
  Play({"A"});
  stick().Steer({0.0f, -1.0f});
  game.driver.Step(10);
  // Without a run first, the checks for stopping below would pass on a player that had never
  // moved.
  ASSERT_TRUE(Running());
  stick().Release();
  game.driver.Step(1);
  // Taken one step after the release. The later comparison is exact, so even a tiny drift over the
  // 30 steps that follow would show.
  const glm::vec3 at = player().transform().position();
  // Stations read "standing" as a velocity of exactly zero.
  EXPECT_EQ(glm::length(capsule().velocity()), 0.0f);
  EXPECT_FALSE(Running());
  game.driver.Step(30);
  EXPECT_EQ(player().transform().position(), at);
  EXPECT_EQ(glm::length(capsule().velocity()), 0.0f);
}

TEST_F(PlayerTest, HeightIsForcedToTheFloorWhileMoving) {
  Play({"A"});
  // Lifted 0.7 above the floor. Gravity would cover only a sliver of that in one step, so an exact
  // zero afterwards means the height was set and not fallen to.
  player().transform().SetPosition({0.0f, 0.7f, 1.5f});
  stick().Steer({1.0f, 0.0f});
  game.driver.Step(1);
  EXPECT_EQ(player().transform().position().y, 0.0f);
}

// The stick stays pushed the whole time, so the switch alone must stop the run. The spot in the
// air shows that falling and the forced floor height stop as well.
TEST_F(PlayerTest, DisabledMovementFreezesEvenGravityAndKeepsRunOff) {
  Play({"A"});
  stick().Steer({1.0f, 0.0f});
  game.driver.Step(5);
  ASSERT_TRUE(Running());
  GameManager::instance->CanMove = false;
  const glm::vec3 raised(2.0f, 0.8f, 1.5f);
  player().transform().SetPosition(raised);
  // Running is checked after each step, as a flag that flickered on for one frame would not show
  // at the end.
  for (int frame = 0; frame < 20; ++frame) {
    game.driver.Step(1);
    EXPECT_FALSE(Running());
  }
  EXPECT_EQ(player().transform().position(), raised);
}

TEST_F(PlayerTest, FigureBlendsTowardTheRunInsteadOfSnapping) {
  Play({"A"});
  platform::Transform& figure = player().Animator->transform();
  // Facing +z puts the figure exactly 90 degrees from the -x run that follows, which gives the
  // angles below a known start.
  figure.SetRotation(platform::LookRotation({0.0f, 0.0f, 1.0f}));
  stick().Steer({1.0f, 0.0f});  // runs toward -x: a quarter turn from +z
  game.driver.Step(1);
  // The angle still to turn. Between 70 and 89 degrees after one step means it has turned more
  // than 1 degree but less than 20: it has started, and it has not snapped.
  const float afterOne = glm::degrees(std::acos(glm::dot(figure.forward(), glm::vec3(-1, 0, 0))));
  EXPECT_GT(afterOne, 70.0f);
  EXPECT_LT(afterOne, 89.0f);
  game.driver.Step(60);
  EXPECT_NEAR(glm::dot(figure.forward(), glm::vec3(-1.0f, 0.0f, 0.0f)), 1.0f, 1e-4f);
  // No vertical part in the forward direction: the figure turns about the upright axis and does
  // not tilt.
  EXPECT_NEAR(figure.forward().y, 0.0f, 1e-5f);

  // Standing leaves the turn where it is.
  stick().Release();
  // Two steps let the release take effect before the rotation is noted. After that it must stay
  // exactly equal.
  game.driver.Step(2);
  const glm::quat held = figure.rotation();
  game.driver.Step(10);
  EXPECT_EQ(figure.rotation(), held);
}

// ---- painting -------------------------------------------------------------------------------

TEST_F(PlayerTest, TwoPapersOverThreeCellsPaintTheFirstTwoEntered) {
  // Three cells of one colour and paper for two, so the run must use up the stack before the last
  // cell.
  PixelArt& art = Play({"AAA"});
  PixelArt::ColorClass* a = art.ColorClasses[0].get();
  const std::vector<PaperTile*> papers = Carry(a, 2);
  ASSERT_EQ(UIManager::instance->BackpackColorUis.size(), 1u);
  // While paper of their colour is carried, the colour's cells show the dark background. Line for
  // line the opposite is checked once the backpack is empty.
  for (Tile* tile : a->Tiles) ASSERT_EQ(tile->background(), tile->Dark());

  // Run along the row: column 0 first, toward -x.
  player().transform().SetPosition(art.TileAt(0, 0)->position());
  stick().Steer({1.0f, 0.0f});
  // Ends half a unit past the centre of the last cell, so that cell has surely been entered too.
  // The limit of 2 seconds makes a blocked player fail instead of looping on.
  ASSERT_TRUE(game.driver.RunUntil(
      [&] { return player().transform().position().x < art.TileAt(2, 0)->position().x - 0.5f; },
      2.0f));
  stick().Release();
  game.driver.Step(30);  // landed, not yet settled into the floor

  Tile& first = *art.TileAt(0, 0);
  Tile& second = *art.TileAt(1, 0);
  Tile& third = *art.TileAt(2, 0);
  EXPECT_TRUE(first.Wrapped);
  EXPECT_TRUE(second.Wrapped);
  EXPECT_FALSE(third.Wrapped);
  // Indices in the order of painting. With a single row the index is the same as the column.
  EXPECT_EQ(art.WrappedTiles, (std::vector<int>{0, 1}));
  EXPECT_EQ(a->paintedCount, 2);
  // The top of the stack goes first.
  EXPECT_EQ(first.paper(), papers[1]);
  EXPECT_EQ(second.paper(), papers[0]);
  EXPECT_EQ(third.paper(), nullptr);

  // The emptied group is closed with its counter and arrows; the floor is light again.
  EXPECT_TRUE(backpack().PaperTiles.empty());
  EXPECT_TRUE(backpack().BackpackColors.empty());
  EXPECT_TRUE(UIManager::instance->BackpackColorUis.empty());
  EXPECT_TRUE(UIManager::instance->ColorDirections.empty());
  for (Tile* tile : a->Tiles) EXPECT_EQ(tile->background(), tile->Light());

  // Each sheet lies flat on its cell, under the picture.
  for (Tile* tile : {&first, &second}) {
    // The sheet is a child of the picture, so its local position can be compared exactly with the
    // tile's own.
    platform::Transform& sheet = tile->paper()->transform();
    EXPECT_EQ(sheet.parent(), &art.transform());
    EXPECT_EQ(sheet.localPosition(), tile->localPosition);
    // A quaternion and its negative are the same rotation, so the sign of the dot product is
    // dropped. A quarter turn about x lays the sheet flat.
    EXPECT_NEAR(std::fabs(glm::dot(sheet.localRotation(), platform::EulerToQuat({90.0f, 0, 0}))),
                1.0f, 1e-5f);
    EXPECT_EQ(sheet.localScale(), glm::vec3(1.0f));
  }
}

TEST_F(PlayerTest, EnteringACellFliesTheSheetOverTheHalfwayPointWithItsLook) {
  PixelArt& art = Play({"AA"});
  PixelArt::ColorClass* a = art.ColorClasses[0].get();
  PaperTile* paper = Carry(a, 1).front();
  // Sets the look of a sheet at rest, static mesh shown and skinned mesh hidden, so the swap on
  // entry can be seen whatever state the carried sheet was in.
  paper->TileStaticMesh->SetEnabled(true);
  paper->TileSkinnedMesh->SetActive(false);
  Tile& cell = *art.TileAt(1, 0);
  const glm::vec3 start = paper->transform().position();
  game.driver.RunFor(0.2f);  // past the paper sound's spacing since the level started

  Enter(art, 1, 0);
  EXPECT_TRUE(cell.Wrapped);
  EXPECT_TRUE(paper->Animator->enabled());
  EXPECT_EQ(paper->Animator->firedTriggers(), std::vector<std::string>{"Roll"});
  EXPECT_FALSE(paper->TileStaticMesh->enabled());
  EXPECT_TRUE(paper->TileSkinnedMesh->activeSelf());
  // Re-parented in place.
  EXPECT_NEAR(glm::length(paper->transform().position() - start), 0.0f, 1e-4f);
  const float pitch = AudioManager::instance->AudioSource->pitch;
  EXPECT_GE(pitch, 0.8f);
  EXPECT_LE(pitch, 0.9f);
  EXPECT_EQ(platform::AudioDevice::Instance().CountPlayed("pop"), 1);

  // The flight rises to 3 above the cell halfway, and lands on the cell's centre.
  const glm::vec3 fromCell = paper->transform().localPosition() - cell.localPosition;
  float highest = -1.0f;
  // Twenty steps cover the whole flight. The peak may fall between two samples, hence the wide
  // tolerance on the height, while the end position must match exactly.
  for (int frame = 0; frame < 20; ++frame) {
    game.driver.Step(1);
    highest = std::max(highest, paper->transform().localPosition().y);
  }
  EXPECT_NEAR(highest, 3.0f, 0.3f);  // sampled once a frame
  EXPECT_EQ(paper->transform().localPosition(), cell.localPosition);
  EXPECT_GT(glm::length(fromCell), 0.5f);  // the sheet did come from elsewhere

  // A second after the entry the sheet settles: the floor layer draws it in its colour from
  // then on, and the sheet's objects go (a painted cell holds none).
  const platform::CellFloor& floor = *art.floor();
  EXPECT_FALSE(floor.cell(1, 0).hasPaper) << "not while it still moves";
  // The settled sheet is destroyed, so the plain pointer must not be used after this. The Ref
  // turns false when its object goes and can still be tested.
  const platform::Ref<PaperTile> sheet(paper);
  game.driver.RunFor(1.0f);
  EXPECT_FALSE(sheet) << "the floor draws it now";
  EXPECT_EQ(cell.paper(), nullptr);
  EXPECT_TRUE(floor.cell(1, 0).hasPaper);
  EXPECT_EQ(floor.cell(1, 0).paper, platform::FromFloat(a->Color));
  // The neighbour was never entered, so painting must not spread to it.
  EXPECT_FALSE(floor.cell(0, 0).hasPaper);
}

TEST_F(PlayerTest, NewestPaperOfTheCellsColourIsTakenAndTheStackClosesUp) {
  PixelArt& art = Play({"AB"});
  PixelArt::ColorClass* a = art.TileAt(0, 0)->ColorClass;
  PixelArt::ColorClass* b = art.TileAt(1, 0)->ColorClass;
  // The last red sheet ends up in the middle of the stack, under two blue ones. Taking it shows
  // that the search goes by colour and not just by the top of the stack.
  const std::vector<PaperTile*> reds = Carry(a, 2);
  const std::vector<PaperTile*> blues = Carry(b, 2);  // on top of the reds

  Enter(art, 0, 0);
  EXPECT_EQ(art.TileAt(0, 0)->paper(), reds[1]);
  // The sheets left keep their order, with the gap at index 1 closed.
  EXPECT_EQ(backpack().PaperTiles, (std::vector<PaperTile*>{reds[0], blues[0], blues[1]}));
  ASSERT_EQ(backpack().BackpackColors.size(), 2u);
  EXPECT_EQ(backpack().FindColor(a)->PaperTiles, std::vector<PaperTile*>{reds[0]});
  EXPECT_EQ(backpack().FindColor(b)->PaperTiles.size(), 2u);
  // Re-laid from slot 0 without a gap, each jittered within its slot.
  for (size_t i = 0; i < backpack().PaperTiles.size(); ++i) {
    const glm::vec3 slot = backpack().PaperTiles[i]->transform().localPosition();
    // Slots are 0.05 apart in height: indices 0, 1 and 2 sit at 0, 0.05 and 0.10. The jitter is
    // sideways only, at most 0.03 on each axis.
    EXPECT_FLOAT_EQ(slot.y, 0.05f * static_cast<float>(i));
    EXPECT_LE(std::fabs(slot.x), 0.03f);
    EXPECT_LE(std::fabs(slot.z), 0.03f);
  }
}

TEST_F(PlayerTest, ContactsThatCannotPaintChangeNothing) {
  PixelArt& art = Play({"AAB"});
  PixelArt::ColorClass* a = art.TileAt(0, 0)->ColorClass;
  Carry(a, 3);
  // One sheet goes on column 0, which leaves two carried and one index in WrappedTiles. Every
  // contact below must leave exactly that.
  Enter(art, 0, 0);
  ASSERT_EQ(backpack().PaperTiles.size(), 2u);

  struct Contact {
    const char* name;
    int column;
    bool untaggedGrid;
  };
  // Each row has a single reason to be refused. Column 0 has its colour still carried but is
  // painted, column 2 is bare but its colour is not carried, and column 1 could be painted were it
  // not for the tag.
  const Contact contacts[] = {
      {"a cell painted already", 0, false},
      {"a colour not carried", 2, false},
      {"a grid not tagged Tile", 1, true},
  };
  for (const Contact& c : contacts) {
    SCOPED_TRACE(c.name);
    if (c.untaggedGrid) art.gameObject().SetTag("Untagged");
    const bool wrappedBefore = art.TileAt(c.column, 0)->Wrapped;
    Enter(art, c.column, 0);
    // Put back before the checks, so the changed tag reaches no other row.
    art.gameObject().SetTag("Tile");
    EXPECT_EQ(art.TileAt(c.column, 0)->Wrapped, wrappedBefore);
    EXPECT_EQ(backpack().PaperTiles.size(), 2u);
    EXPECT_EQ(art.WrappedTiles, std::vector<int>{0});
  }
}

// ---- coins ----------------------------------------------------------------------------------

TEST_F(PlayerTest, FlightEndDropsTheCoinCountReadThenAsAColumnOverTheCell) {
  PixelArt& art = Play({"AA"});
  Carry(art.ColorClasses[0].get(), 1);
  player().transform().SetPosition({0.0f, 0.0f, 3.0f});  // away from the cells' coins
  // One at the entry and three during the flight, so the number of coins tells at which of the two
  // moments the value was read.
  GameManager::instance->MoneyDropPerTile = 1;
  Enter(art, 1, 0);
  // The triple-money powerup starts during the flight: its count holds.
  GameManager::instance->MoneyDropPerTile = 3;
  // Nothing may drop on entry; the coins belong to the landing.
  EXPECT_TRUE(ActiveCoins().empty());
  // Stops on the first step that has a coin, so the heights are read before the coins have had
  // time to move.
  ASSERT_TRUE(game.driver.RunUntil([&] { return !ActiveCoins().empty(); }, 1.0f));

  std::vector<float> heights;
  const glm::vec3 cell = art.TileAt(1, 0)->position();
  for (Coin* coin : ActiveCoins()) {
    const glm::vec3 at = coin->transform().position();
    EXPECT_FLOAT_EQ(at.x, cell.x);
    EXPECT_FLOAT_EQ(at.z, cell.z);
    heights.push_back(at.y - cell.y);
  }
  // Sorted because the order in which the search returns the coins is not part of the check. The
  // column starts 1.0 above the cell and rises by 0.2 a coin.
  std::sort(heights.begin(), heights.end());
  ASSERT_EQ(heights.size(), 3u);
  EXPECT_FLOAT_EQ(heights[0], 1.0f);
  EXPECT_FLOAT_EQ(heights[1], 1.2f);
  EXPECT_FLOAT_EQ(heights[2], 1.4f);
}

// ---- keyboard mover -------------------------------------------------------------------------

class PlayerMoveLocalTest : public ::testing::Test {
 protected:
  PlayerMoveLocalTest() : mover(world.CreateObject("Mover").AddComponent<PlayerMoveLocal>()) {}

  void Hold(platform::Key key, bool held = true) { world.Get<platform::Input>().SetKey(key, held); }
  // Keys set through Hold stay down over all these frames until they are set again.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.RunFrame(platform::Time::kFixedStep);
  }
  glm::vec3 at() const { return mover.transform().position(); }

  // Must stay declared above mover: members are initialised in declaration order, and mover refers
  // to a component created in this world.
  platform::World world;
  PlayerMoveLocal& mover;
};

TEST_F(PlayerMoveLocalTest, AxesMoveAlongTheWorldOrTheCameraAndDiagonalsRunFaster) {
  struct Case {
    const char* name;
    bool worldDirection;
    glm::vec3 camera;
    std::vector<platform::Key> keys;
    glm::vec3 velocity;  // world units per second
  };
  // The speed along one axis. W and A together give 5 on each, about 7.07 in all, since the sum is
  // not scaled back to one axis's speed.
  const float d = 5.0f;
  const Case cases[] = {
      {"world forward", true, {}, {platform::Key::W}, {0, 0, d}},
      {"world right", true, {}, {platform::Key::D}, {d, 0, 0}},
      {"world diagonal is not normalised",
       true,
       {},
       {platform::Key::W, platform::Key::A},
       {-d, 0, d}},
      {"camera behind: forward is +z", false, {0, 10, -10}, {platform::Key::W}, {0, 0, d}},
      {"far camera on +x: forward is -x, right is +z",
       false,
       {1000, 4, 0},
       {platform::Key::D},
       {0, 0, d}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A world for each case, so no key, camera or position is left over from the one before.
    platform::World fresh;
    PlayerMoveLocal& m = fresh.CreateObject("Mover").AddComponent<PlayerMoveLocal>();
    m.worldDirection = c.worldDirection;
    if (!c.worldDirection) {
      platform::GameObject& camera = fresh.CreateObject("Main Camera");
      camera.SetTag("MainCamera");
      camera.AddComponent<platform::Camera>();
      // The camera is placed but never turned, so forward is the level direction from it to the
      // mover. At 1000 units away that direction hardly changes while the mover runs, which keeps
      // the sideways path straight.
      camera.transform().SetPosition(c.camera);
    }
    for (platform::Key key : c.keys) fresh.Get<platform::Input>().SetKey(key, true);
    // Thirty fixed steps are half a second, hence the factor 0.5 below: 5 units per second must
    // give 2.5 units.
    for (int i = 0; i < 30; ++i) fresh.RunFrame(platform::Time::kFixedStep);
    const glm::vec3 moved = m.transform().position();
    EXPECT_NEAR(glm::length(moved - c.velocity * 0.5f), 0.0f, 0.01f);
  }
}

TEST_F(PlayerMoveLocalTest, NoCameraAndNoKeysLeaveItWhereItIs) {
  // W is held, but this world has no camera to take a direction from and worldDirection is left at
  // its default, so the mover stays exactly at the origin.
  Hold(platform::Key::W);
  Frames(10);
  EXPECT_EQ(at(), glm::vec3(0.0f));
}

TEST_F(PlayerMoveLocalTest, TurnClosesNinetyNinePercentWithinTheDamping) {
  mover.worldDirection = true;
  mover.rotationDamping = 0.5f;
  Hold(platform::Key::D);  // a quarter turn from +z to +x
  // Half a second, the same as the damping. One percent of the 90 degree turn should remain, which
  // is 0.9 degrees.
  Frames(30);
  // Rounding can bring the dot product just above 1, where acos gives NaN, so it is capped first.
  const float left = glm::degrees(
      std::acos(std::min(1.0f, glm::dot(mover.transform().forward(), glm::vec3(1, 0, 0)))));
  EXPECT_NEAR(left, 0.9f, 0.2f);

  mover.rotationDamping = 0.0f;  // turns at once
  // D is let go before S goes down, otherwise the heading would be a diagonal.
  Hold(platform::Key::D, false);
  Hold(platform::Key::S);
  Frames(1);
  EXPECT_NEAR(glm::dot(mover.transform().forward(), glm::vec3(0, 0, -1)), 1.0f, 1e-5f);

  // W now moves the mover opposite to the way it faces. The heading must stay at -z, so movement
  // goes on without the turn.
  mover.rotatePlayer = false;
  Hold(platform::Key::S, false);
  Hold(platform::Key::W);
  Frames(5);
  EXPECT_NEAR(glm::dot(mover.transform().forward(), glm::vec3(0, 0, -1)), 1.0f, 1e-5f);
}

TEST_F(PlayerMoveLocalTest, SpaceAndReturnActOnTheFrameTheyGoDown) {
  int spaces = 0;
  int enters = 0;
  mover.spaceAction = [&] { ++spaces; };
  mover.enterAction = [&] { ++enters; };
  Hold(platform::Key::Space);
  // Held for five frames, and still held during the five after that, yet it counts once: the
  // action follows the change from up to down.
  Frames(5);
  Hold(platform::Key::Return);
  Frames(5);
  EXPECT_EQ(spaces, 1);
  EXPECT_EQ(enters, 1);
  Hold(platform::Key::Space, false);
  // A frame with the key up has to pass, so that the next press is seen as a new one.
  Frames(1);
  Hold(platform::Key::Space);
  Frames(1);
  EXPECT_EQ(spaces, 2);
}

}  // namespace
