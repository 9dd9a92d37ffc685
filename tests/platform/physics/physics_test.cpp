// Physics: trigger entries and exits for both parties, the character capsule against solids,
// containment and the floor, its exact zero velocity, bodies, and the sphere-overlap query.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/physics/physics.h"

using platform::BoxCollider;
using platform::CapsuleCollider;
using platform::CharacterController;
using platform::Collider;
using platform::Component;
using platform::GameObject;
using platform::Rigidbody;
using platform::SphereCollider;
using platform::World;

namespace {

using Lines = std::vector<std::string>;

// Hears trigger callbacks of its object as "enter <other object>" / "exit <other object>",
// into its own lines or into lines that outlive it.
class Listener : public Component {
 private:
  // Backs `heard` when no sink is given, so these lines die with the component. A test that
  // destroys the object and still wants its lines must use the constructor taking a sink that
  // lives longer.
  Lines own_;

 public:
  Listener() : heard(own_) {}
  explicit Listener(Lines& sink) : heard(sink) {}
  // A reference, so tests can keep `auto& heard = ...AddComponent<Listener>().heard` and watch
  // later lines arrive. It stays valid as long as the vector behind it: `own_` or the caller's
  // sink.
  Lines& heard;
  std::function<void(Collider&)> onEnter;
  void OnTriggerEnter(Collider& other) override {
    // The line is recorded before `onEnter` runs. A handler that deactivates or otherwise ends the
    // contact therefore still leaves its own entry in the journal, ahead of any exit it provokes.
    heard.push_back("enter " + other.name());
    if (onEnter) onEnter(other);
  }
  void OnTriggerExit(Collider& other) override { heard.push_back("exit " + other.name()); }
};

// Moves its character each frame at `speed` (units per second) as the player does: SimpleMove,
// then the height forced to the floor.
class Runner : public Component {
 public:
  glm::vec3 speed{0.0f};
  bool pinToFloor = true;
  void Update() override {
    // Needs a CharacterController on the same object; the pointer is used without a check.
    auto* cc = gameObject().GetComponent<CharacterController>();
    cc->SimpleMove(speed);
    if (pinToFloor) {
      // Read after SimpleMove so that x and z are kept and only the height is overwritten. Tests
      // about falling must clear `pinToFloor` before the first frame, or the character is put at y
      // = 0 at once.
      glm::vec3 p = transform().position();
      transform().SetPosition({p.x, 0.0f, p.z});
    }
  }
};

// Returns the lines so far and empties the vector in place, so the next check sees only what came
// after. References to `heard` stay good because the vector itself is not replaced.
Lines TakeLines(Lines& lines) {
  Lines out = lines;
  lines.clear();
  return out;
}

// A world with a player capsule (radius 0.5, height 2, feet at its position) and helpers.
class PhysicsTest : public ::testing::Test {
 protected:
  World world;

  CharacterController& MakePlayer(const glm::vec3& at) {
    GameObject& go = world.CreateObject("player");
    go.SetTag("Player");
    go.transform().SetPosition(at);
    auto& cc = go.AddComponent<CharacterController>();
    // Lifts the capsule by half its height of 2, which puts its feet at the object's position.
    // Standing on the floor therefore reads as y = 0 in these tests.
    cc.center = {0.0f, 1.0f, 0.0f};
    return cc;
  }
  BoxCollider& MakeBox(const std::string& name, const glm::vec3& at, const glm::vec3& size,
                       bool trigger) {
    GameObject& go = world.CreateObject(name);
    go.transform().SetPosition(at);
    auto& box = go.AddComponent<BoxCollider>();
    // The size is the full extent and the position is the centre: a box at x = 3 with size 2 spans
    // x = 2 to 4.
    box.size = size;
    box.isTrigger = trigger;
    return box;
  }
  Rigidbody& MakeCoin(const glm::vec3& at) {
    GameObject& coin = world.CreateObject("coin");
    coin.transform().SetPosition(at);
    // With a radius of 0.25 the coin rests on the floor with its centre at y = 0.25, the height
    // the body tests compare against. The sphere is solid, so trigger reports about a coin need
    // the other collider to be the trigger.
    coin.AddComponent<SphereCollider>().radius = 0.25f;
    return coin.AddComponent<Rigidbody>();
  }
  // Each frame is a sixtieth of a second: 30 frames at 6 units per second cover the 3 units
  // checked in the drift test. So 60 frames are one second and 120 are two.
  void Frames(int count) {
    for (int i = 0; i < count; ++i) world.RunFrame(kStep);
  }
  // Moves the character by `by` in one frame's Move and runs the frame.
  void MoveFrame(CharacterController& cc, const glm::vec3& by) {
    // The move is issued before the frame runs, so the trigger checks of that same frame already
    // work with the displacement.
    cc.Move(by);
    world.RunFrame(kStep);
  }
};

TEST_F(PhysicsTest, EntryAndExitReachBothPartiesOncePerEntry) {
  auto& player = MakePlayer({-3.0f, 0.0f, 0.0f});
  auto& heardByPlayer = player.gameObject().AddComponent<Listener>().heard;
  auto& station = MakeBox("station", {0.0f, 0.5f, 0.0f}, {2.0f, 1.0f, 2.0f}, true);
  auto& heardByStation = station.gameObject().AddComponent<Listener>().heard;
  // One frame while still apart: the box reaches x = −1 and the capsule x = −2.5, so merely
  // registering the two must not report anything.
  world.RunFrame(kStep);
  EXPECT_TRUE(heardByPlayer.empty());

  // Crossing at 0.25 a frame from x = −3 to x = +3: inside from about x = −1.5 to +1.5.
  for (int i = 0; i < 24; ++i) MoveFrame(player, {0.25f, 0.0f, 0.0f});
  EXPECT_EQ(TakeLines(heardByPlayer), (Lines{"enter station", "exit station"}));
  EXPECT_EQ(TakeLines(heardByStation), (Lines{"enter player", "exit player"}));

  // Back in, standing still inside for a while, out the other way: a second entry.
  for (int i = 0; i < 10; ++i) MoveFrame(player, {-0.25f, 0.0f, 0.0f});
  Frames(30);
  EXPECT_EQ(heardByPlayer, (Lines{"enter station"}));
  // From 0.5 to −4.5, well past the limit of −1.5. The lines were only read above, not taken, so
  // the next check finds the entry and the exit together.
  for (int i = 0; i < 20; ++i) MoveFrame(player, {-0.25f, 0.0f, 0.0f});
  EXPECT_EQ(TakeLines(heardByPlayer), (Lines{"enter station", "exit station"}));
  EXPECT_EQ(TakeLines(heardByStation), (Lines{"enter player", "exit player"}));
  // Finished contacts must leave the bookkeeping too; a pair left behind here could suppress a
  // later entry or send a stray exit.
  EXPECT_EQ(world.Get<platform::PhysicsWorld>().contactCount(), 0);
}

TEST_F(PhysicsTest, TheOtherPartyCarriesItsTagAndLayer) {
  auto& player = MakePlayer({0.0f, 0.0f, 0.0f});
  player.gameObject().SetLayer(8);
  auto& station = MakeBox("station", {0.0f, 0.5f, 0.0f}, {2.0f, 1.0f, 2.0f}, true);
  std::string tag;
  // Starts at a value that differs from the expected 8, so a callback that never ran cannot pass.
  int layer = -1;
  station.gameObject().AddComponent<Listener>().onEnter = [&](Collider& other) {
    // Read inside the callback, which shows that the collider handed over already answers for its
    // object's tag and layer at that moment.
    tag = other.tag();
    layer = other.layer();
  };
  world.RunFrame(kStep);
  EXPECT_EQ(tag, "Player");
  EXPECT_EQ(layer, 8);
}

TEST_F(PhysicsTest, OnlyPairsWithAMoverAndATriggerReport) {
  // Overlapping statics never report, whatever their kinds; a solid mover in a solid box
  // does not either.
  auto& a = MakeBox("a", {0, 0, 0}, {2, 2, 2}, true);
  auto& b = MakeBox("b", {0.5f, 0, 0}, {2, 2, 2}, true);
  auto& c = MakeBox("c", {0, 0.5f, 0}, {2, 2, 2}, false);
  auto& heardA = a.gameObject().AddComponent<Listener>().heard;
  auto& heardB = b.gameObject().AddComponent<Listener>().heard;
  auto& heardC = c.gameObject().AddComponent<Listener>().heard;
  // Three boxes overlap here, two of them triggers, yet none has a body or controller, so no pair
  // contains a mover.
  Frames(2);
  EXPECT_TRUE(heardA.empty() && heardB.empty() && heardC.empty());
  GameObject& rock = world.CreateObject("rock");
  rock.AddComponent<SphereCollider>().radius = 0.5f;
  // A kinematic body is enough to make the rock a mover, although physics does not move it. With
  // the triggers a and b it forms reporting pairs; with the solid c it does not.
  rock.AddComponent<Rigidbody>().isKinematic = true;
  auto& heardRock = rock.AddComponent<Listener>().heard;
  Frames(3);
  EXPECT_EQ(heardA, (Lines{"enter rock"}));
  EXPECT_EQ(heardB, (Lines{"enter rock"}));
  EXPECT_TRUE(heardC.empty());
  // The rock meets both triggers in the same step and hears them in the order the boxes were
  // created. Three frames still give one entry each.
  EXPECT_EQ(heardRock, (Lines{"enter a", "enter b"}));
}

// One way for an established contact to end. `leave` runs between frames, after both entries have
// been heard and taken, so the expected lines hold exits only.
struct LeaveCase {
  const char* name;
  std::function<void(World&, GameObject& player, GameObject& station)> leave;
  Lines playerHears;   // after the leave and two more frames
  Lines stationHears;  // on the station's own Listener
};

class LeaveWhileInside : public PhysicsTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(LeaveWhileInside, TheRemainingPartyHearsOneExit) {
  const LeaveCase& c = GetParam();
  // Declared in the test rather than in the listeners, since several cases destroy or deactivate
  // the object that carries one.
  Lines heardByPlayer;  // outlive the objects the case destroys
  Lines heardByStation;
  auto& player = MakePlayer({0.0f, 0.0f, 0.0f});
  player.gameObject().AddComponent<Listener>(heardByPlayer);
  auto& station = MakeBox("station", {0.0f, 0.5f, 0.0f}, {2.0f, 1.0f, 2.0f}, true);
  station.gameObject().AddComponent<Listener>(heardByStation);
  world.RunFrame(kStep);
  // Asserted, not just expected: without an entry on both sides, the exits checked below would
  // prove nothing.
  ASSERT_EQ(TakeLines(heardByPlayer), (Lines{"enter station"}));
  ASSERT_EQ(TakeLines(heardByStation), (Lines{"enter player"}));

  c.leave(world, player.gameObject(), station.gameObject());
  // A second frame is run so that a repeated exit would show up as an extra line.
  Frames(2);
  EXPECT_EQ(heardByPlayer, c.playerHears);
  EXPECT_EQ(heardByStation, c.stationHears);
  EXPECT_EQ(world.Get<platform::PhysicsWorld>().contactCount(), 0);
}

// The expected lines follow one rule: a party hears the exit if its own Listener is still active
// afterwards. Disabling or destroying just the collider leaves the Listener alive, so both sides
// hear; deactivating or destroying the whole object silences that side and only the other one
// hears.
INSTANTIATE_TEST_SUITE_P(
    Physics, LeaveWhileInside,
    ::testing::Values(
        LeaveCase{"StationColliderDisabled",
                  [](World&, GameObject&, GameObject& s) {
                    s.GetComponent<BoxCollider>()->SetEnabled(false);
                  },
                  {"exit station"},
                  {"exit player"}},  // the station's other components are still active
        LeaveCase{"StationDeactivated",
                  [](World&, GameObject&, GameObject& s) { s.SetActive(false); },
                  {"exit station"},
                  {}},
        LeaveCase{"StationDestroyed",
                  [](World& w, GameObject&, GameObject& s) { w.Destroy(s); },
                  {"exit station"},
                  {}},
        LeaveCase{
            "StationColliderDestroyed",
            [](World& w, GameObject&, GameObject& s) { w.Destroy(*s.GetComponent<BoxCollider>()); },
            {"exit station"},
            {"exit player"}},
        LeaveCase{"StationParentDeactivated",
                  [](World& w, GameObject&, GameObject& s) {
                    // The station itself is never switched off here; it becomes inactive through
                    // its parent. The result must match deactivating it directly: the player hears
                    // an exit, the station nothing.
                    GameObject& parent = w.CreateObject("parent");
                    s.transform().SetParent(&parent.transform());
                    parent.SetActive(false);
                  },
                  {"exit station"},
                  {}},
        LeaveCase{"PlayerDeactivated",
                  [](World&, GameObject& p, GameObject&) { p.SetActive(false); },
                  {},
                  {"exit player"}},
        LeaveCase{"PlayerDestroyed",
                  [](World& w, GameObject& p, GameObject&) { w.Destroy(p); },
                  {},
                  {"exit player"}},
        LeaveCase{"PlayerControllerDisabled",
                  [](World&, GameObject& p, GameObject&) {
                    // Only the controller goes; the player's Listener stays active, so unlike the
                    // two cases before it the player hears its own exit.
                    p.GetComponent<CharacterController>()->SetEnabled(false);
                  },
                  {"exit station"},
                  {"exit player"}},
        LeaveCase{"StationMovedAway",
                  [](World&, GameObject&, GameObject& s) {
                    s.transform().SetPosition({50.0f, 0.5f, 0.0f});
                  },
                  {"exit station"},
                  {"exit player"}},
        LeaveCase{"StationBecomesSolid",
                  [](World&, GameObject&, GameObject& s) {
                    // The shapes still overlap, but the pair no longer contains a trigger, and
                    // that alone must end the contact.
                    s.GetComponent<BoxCollider>()->isTrigger = false;
                  },
                  {"exit station"},
                  {"exit player"}}),
    [](const ::testing::TestParamInfo<LeaveCase>& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, ReEnablingWhileOverlappingEntersAgain) {
  auto& player = MakePlayer({0.0f, 0.0f, 0.0f});
  auto& heard = player.gameObject().AddComponent<Listener>().heard;
  auto& station = MakeBox("station", {0.0f, 0.5f, 0.0f}, {2.0f, 1.0f, 2.0f}, true);
  world.RunFrame(kStep);
  // Off and on again with no frame between: the contact must not simply carry on. The following
  // frame has to leave an exit and a fresh entry in the journal, in that order, even though the
  // station is enabled both before and after.
  station.SetEnabled(false);
  station.SetEnabled(true);
  world.RunFrame(kStep);
  // The same through the object instead of the component, this time with a frame while inactive.
  // In all: enter, then exit and enter from the toggle, exit while inactive, enter on return.
  station.gameObject().SetActive(false);
  world.RunFrame(kStep);
  station.gameObject().SetActive(true);
  world.RunFrame(kStep);
  EXPECT_EQ(heard, (Lines{"enter station", "exit station", "enter station", "exit station",
                          "enter station"}));
}

// A handler that ends the contact it is told about: whichever side hears first, neither side
// may hear an exit without its entry, nor two of either.
TEST_F(PhysicsTest, AHandlerEndingTheContactKeepsBothJournalsBalanced) {
  for (bool stationFirst : {true, false}) {
    // A separate world per pass, because what is tested depends on registration order and must
    // start from an empty registry.
    World w;
    // Filled in by whichever maker runs first or second. The handler below captures the variable
    // by reference, so it must stay in scope while frames run.
    GameObject* stationObject = nullptr;
    GameObject* playerObject = nullptr;
    auto makeStation = [&] {
      stationObject = &w.CreateObject("station");
      stationObject->transform().SetPosition({0.0f, 0.5f, 0.0f});
      auto& box = stationObject->AddComponent<BoxCollider>();
      box.size = {2.0f, 1.0f, 2.0f};
      box.isTrigger = true;
    };
    auto makePlayer = [&] {
      playerObject = &w.CreateObject("player");
      playerObject->AddComponent<CharacterController>().center = {0.0f, 1.0f, 0.0f};
    };
    // Registration order decides which side of the pair hears first.
    if (stationFirst) {
      makeStation();
      makePlayer();
    } else {
      makePlayer();
      makeStation();
    }
    auto& station = stationObject->AddComponent<Listener>();
    auto& player = playerObject->AddComponent<Listener>();
    // Deactivates the station while the entry is still being delivered, so the other side may or
    // may not have been told yet.
    station.onEnter = [&](Collider&) { stationObject->SetActive(false); };
    w.RunFrame(kStep);
    w.RunFrame(kStep);
    // The station has its entry, written before the handler ran, and no exit because its Listener
    // is inactive by then.
    EXPECT_EQ(station.heard, (Lines{"enter player"})) << stationFirst;
    const Lines balanced{"enter station", "exit station"};
    // Both outcomes are allowed: the player was never told, or it was told and then released. An
    // entry left open, or an exit alone, fails. The streamed flag shows which order failed.
    EXPECT_TRUE(player.heard.empty() || player.heard == balanced) << stationFirst;
  }
}

TEST_F(PhysicsTest, AStaticMovedOntoAStillCharacterEnters) {
  auto& player = MakePlayer({0.0f, 0.0f, 0.0f});
  auto& heard = player.gameObject().AddComponent<Listener>().heard;
  auto& station = MakeBox("station", {30.0f, 0.5f, 30.0f}, {2.0f, 1.0f, 2.0f}, true);
  Frames(2);
  EXPECT_TRUE(heard.empty());
  // The box now spans x = −0.5 to 1.5 and covers part of the capsule, which reaches x = 0.5. The
  // character never moves, so the entry has to come from noticing that a static was moved.
  station.transform().SetPosition({0.5f, 0.5f, 0.0f});
  world.RunFrame(kStep);
  // Size is a plain field with no call to announce the change; the next step must work with the
  // new shape as well as the new position.
  station.size = {0.2f, 0.2f, 0.2f};  // now x 0.9 .. 1.1, clear of the capsule
  station.transform().SetPosition({1.0f, 0.5f, 0.0f});
  world.RunFrame(kStep);
  EXPECT_EQ(heard, (Lines{"enter station", "exit station"}));
}

TEST_F(PhysicsTest, FieldsSetAfterRegistrationCountFromTheNextStep) {
  // A box that went through a step as a plain static and was then made a containment box.
  auto& player = MakePlayer({0.0f, 0.0f, 0.0f});
  GameObject& field = world.CreateObject("field");
  auto& box = field.AddComponent<BoxCollider>();
  box.size = {4.0f, 10.0f, 4.0f};
  world.RunFrame(kStep);
  EXPECT_EQ(world.Get<platform::PhysicsWorld>().staticCount(), 1);
  // Once it is a containment box it no longer counts among the statics, hence the count dropping
  // from 1 to 0 after the next step. Otherwise it would act as a solid block around the player.
  box.containment = true;
  world.RunFrame(kStep);
  EXPECT_EQ(world.Get<platform::PhysicsWorld>().staticCount(), 0);
  // Asks for 10 units in total. The side is at x = 2, and the capsule's radius of 0.5 stops the
  // centre at 1.5.
  for (int i = 0; i < 20; ++i) MoveFrame(player, {0.5f, 0.0f, 0.0f});
  EXPECT_FLOAT_EQ(player.transform().position().x, 1.5f);
}

// ---- the character against solids, containment and the floor ----------------------------------

struct WallCase {
  const char* name;
  glm::vec3 perFrame;  // displacement of each Move
  float expectX;       // resting x against the wall face at x = 2 (radius 0.5, skin 0.01)
  float minZ, maxZ;    // where z ends up after 40 frames
};

class WallTest : public PhysicsTest, public ::testing::WithParamInterface<WallCase> {};

TEST_P(WallTest, SolidBoxBlocksAndSlides) {
  const WallCase& c = GetParam();
  auto& player = MakePlayer({0.0f, 0.0f, 0.0f});
  MakeBox("wall", {3.0f, 1.0f, 0.0f}, {2.0f, 2.0f, 40.0f}, false);  // face at x = 2
  // Forty moves of 0.2 ask for 8 units, so the character reaches the wall early and spends the
  // rest pushing. Along z the wall runs from −20 to 20, so a slide of 8 units never passes its
  // end.
  for (int i = 0; i < 40; ++i) MoveFrame(player, c.perFrame);
  const glm::vec3 p = player.transform().position();
  EXPECT_NEAR(p.x, c.expectX, 1e-4f);
  EXPECT_GE(p.z, c.minZ);
  EXPECT_LE(p.z, c.maxZ);
  // Compared exactly: the moves have no vertical part, and being pushed out of the wall must not
  // add one.
  EXPECT_EQ(p.y, 0.0f);
  // Still set after the last frame because that frame's Move was also blocked.
  EXPECT_TRUE(player.collisionFlags() & CharacterController::kSides);
}

// Head on, the stop is 2 − 0.5 − 0.01 = 1.49 with no sideways drift at all. "Fast" moves 1.2 a
// frame, more than the capsule's diameter of 1, so the second move would put the centre at 2.4,
// already inside the wall; it must still stop at the face.
INSTANTIATE_TEST_SUITE_P(Physics, WallTest,
                         ::testing::Values(WallCase{"HeadOn", {0.2f, 0, 0}, 1.49f, 0.0f, 0.0f},
                                           // the z part of every move survives the wall
                                           WallCase{
                                               "Diagonal", {0.2f, 0, 0.2f}, 1.49f, 7.99f, 8.01f},
                                           WallCase{"Fast", {1.2f, 0, 0}, 1.49f, 0.0f, 0.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, TurnedBoxPushesAlongItsOwnFace) {
  // A wall turned 45° about y: running along +x into it deflects the character toward +z.
  auto& player = MakePlayer({0.0f, 0.0f, 0.0f});
  auto& wall = MakeBox("wall", {4.0f, 1.0f, 0.0f}, {1.0f, 2.0f, 20.0f}, false);
  wall.transform().SetEulerAngles({0.0f, 45.0f, 0.0f});
  for (int i = 0; i < 40; ++i) MoveFrame(player, {0.2f, 0.0f, 0.0f});
  const glm::vec3 p = player.transform().position();
  // The face nearest the start is the plane through (4 − 0.5·cos45°, 0) with normal (−1, 0, 1)/√2.
  const glm::vec3 normal = glm::normalize(glm::vec3(-1.0f, 0.0f, 1.0f));
  // Half the wall's thickness of 1 along the normal from its centre: (4 − 0.354, 0, 0 + 0.354).
  const glm::vec3 onFace(4.0f - 0.5f * 0.70710678f, 0.0f, 0.5f * 0.70710678f);
  // The distance from the face, measured along its normal, is radius plus skin: 0.5 + 0.01. An
  // axis-aligned push would miss this value.
  EXPECT_NEAR(glm::dot(p - onFace, normal), 0.51f, 1e-3f);
  // Each push leaves the part of the move that runs along the face, which points toward +x and +z,
  // so z must have grown.
  EXPECT_GT(p.z, 1.0f);
}

TEST_F(PhysicsTest, TriggersAndOtherMoversDoNotBlock) {
  auto& player = MakePlayer({0.0f, 0.0f, 0.0f});
  MakeBox("volume", {2.0f, 1.0f, 0.0f}, {1.0f, 2.0f, 1.0f}, true);
  GameObject& coin = world.CreateObject("coin");
  coin.transform().SetPosition({4.0f, 0.25f, 0.0f});
  coin.AddComponent<SphereCollider>().radius = 0.25f;
  coin.AddComponent<Rigidbody>();
  // Thirty moves of 0.2 add up to 6, straight through the trigger at x = 2 and the coin at x = 4.
  // Any blocking would leave the character short of 6.
  for (int i = 0; i < 30; ++i) MoveFrame(player, {0.2f, 0.0f, 0.0f});
  EXPECT_NEAR(player.transform().position().x, 6.0f, 1e-4f);
}

TEST_F(PhysicsTest, SolidCapsuleBlocks) {
  auto& player = MakePlayer({0.0f, 0.0f, 0.0f});
  GameObject& post = world.CreateObject("post");
  post.transform().SetPosition({3.0f, 1.0f, 0.0f});
  post.AddComponent<CapsuleCollider>().radius = 0.5f;
  for (int i = 0; i < 30; ++i) MoveFrame(player, {0.2f, 0.0f, 0.0f});
  // Two radii of 0.5 plus the skin of 0.01 keep the axes 1.01 apart. The approach is exactly head
  // on, so there is no sideways part to slide along.
  EXPECT_NEAR(player.transform().position().x, 3.0f - 1.01f, 1e-4f);
}

// The level's playing field: local size 1/52, scaled by the level, so its world size is the
// level's bounds plus a margin.
TEST_F(PhysicsTest, ContainmentKeepsTheCapsuleInsideTheField) {
  const glm::vec3 levelSize(10.0f, 0.0f, 6.0f);
  const glm::vec3 levelCenter(-4.5f, 0.0f, -2.5f);
  GameObject& field = world.CreateObject("MapBoundCollider");
  auto& box = field.AddComponent<BoxCollider>();
  box.size = glm::vec3(1.0f / 52.0f);
  box.containment = true;
  field.transform().SetPosition(levelCenter);
  // Size times scale gives the world extent: along x, (140 + 520) / 52 = 12.69, which is the
  // level's 10 plus 140/52. The collider must therefore take the transform's scale into account.
  field.transform().SetLocalScale(glm::vec3(140.0f, 700.0f, 120.0f) + 52.0f * levelSize);
  // Half extents of about 6.35 in x and 4.15 in z. Less the radius, the character's centre can get
  // about 5.85 and 3.65 away from the middle.
  const glm::vec3 half = (glm::vec3(140.0f, 700.0f, 120.0f) / 52.0f + levelSize) * 0.5f;

  auto& player = MakePlayer(levelCenter);
  auto& runner = player.gameObject().AddComponent<Runner>();
  const glm::vec3 directions[] = {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}, {1, 0, 1}};
  for (const glm::vec3& d : directions) {
    // Each direction starts from the middle, so the side reached in one run does not affect the
    // next.
    player.transform().SetPosition(levelCenter);
    runner.speed = glm::normalize(d) * 8.0f;
    // Two seconds at 8 units per second is 16 units, or about 11.3 along each axis on the
    // diagonal; enough to reach a side in every direction.
    Frames(120);
    const glm::vec3 offset = player.transform().position() - levelCenter;
    EXPECT_LE(std::abs(offset.x), half.x - 0.5f + 1e-4f);
    EXPECT_LE(std::abs(offset.z), half.z - 0.5f + 1e-4f);
    // Only a driven axis must end at its side. The limit is half − 0.5 with no skin, unlike the
    // gap kept from solid boxes.
    if (d.x != 0.0f) {
      EXPECT_NEAR(std::abs(offset.x), half.x - 0.5f, 1e-3f);
    }
    if (d.z != 0.0f) {
      EXPECT_NEAR(std::abs(offset.z), half.z - 0.5f, 1e-3f);
    }
    // Pushing on against the side reads as standing still.
    EXPECT_EQ(player.velocity(), glm::vec3(0.0f)) << d.x << "," << d.z;
  }
  // Back to the middle so that the query sphere touches the player; the field surrounds the sphere
  // completely and must still be left out.
  player.transform().SetPosition(levelCenter);
  const auto found =
      world.Get<platform::PhysicsWorld>().OverlapSphere(levelCenter, 1.0f);  // never the field
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], &player);
}

TEST_F(PhysicsTest, ContainmentIgnoresACharacterThatStartsOutside) {
  GameObject& field = world.CreateObject("field");
  auto& box = field.AddComponent<BoxCollider>();
  box.size = {4.0f, 10.0f, 4.0f};
  box.containment = true;
  auto& player = MakePlayer({10.0f, 0.0f, 0.0f});
  // Ten moves of −0.5 bring x from 10 to 5, still clear of the side at x = 2.
  for (int i = 0; i < 10; ++i) MoveFrame(player, {-0.5f, 0.0f, 0.0f});
  EXPECT_EQ(player.transform().position().x, 5.0f);  // neither pulled in nor held off
  // These would carry it to x = −10. It passes the near side freely and is then held at the far
  // one: −2 + 0.5 = −1.5.
  for (int i = 0; i < 30; ++i) MoveFrame(player, {-0.5f, 0.0f, 0.0f});
  EXPECT_FLOAT_EQ(player.transform().position().x, -1.5f);  // walked in: now it keeps it
}

TEST_F(PhysicsTest, VelocityIsExactlyZeroWhenTheCharacterDidNotMove) {
  // Neither 0.3 nor 0.7 has an exact binary form, so a velocity taken from slightly rounded
  // positions could show a tiny remainder here instead of zero.
  auto& player = MakePlayer({0.3f, 0.0f, 0.7f});
  MakeBox("wall", {3.0f, 1.0f, 0.0f}, {2.0f, 2.0f, 40.0f}, false);
  auto& runner = player.gameObject().AddComponent<Runner>();
  // No tolerance on purpose. A NaN also fails, since it compares unequal to zero.
  auto isZero = [](const glm::vec3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; };

  // Standing still from the first frame on (gravity meets the floor at once).
  for (int i = 0; i < 30; ++i) {
    world.RunFrame(kStep);
    EXPECT_TRUE(isZero(player.velocity())) << i;
  }
  EXPECT_TRUE(player.isGrounded());

  // Running reads the speed it ran at.
  runner.speed = {5.0f, 0.0f, 0.0f};
  world.RunFrame(kStep);
  world.RunFrame(kStep);
  EXPECT_NEAR(player.velocity().x, 5.0f, 1e-3f);
  // SimpleMove also pulls the character down, but the floor cancels that, and the cancelled part
  // must not appear in the reported velocity.
  EXPECT_EQ(player.velocity().y, 0.0f);

  // Blocked head-on by the wall: the character does not move, and says so exactly.
  Frames(60);
  EXPECT_NEAR(player.transform().position().x, 1.49f, 1e-4f);
  for (int i = 0; i < 10; ++i) {
    world.RunFrame(kStep);
    EXPECT_TRUE(isZero(player.velocity())) << i;
  }

  // Stopping again.
  runner.speed = glm::vec3(0.0f);
  world.RunFrame(kStep);
  EXPECT_TRUE(isZero(player.velocity()));

  // A frame with no time passing moves nothing.
  runner.speed = {5.0f, 0.0f, -5.0f};
  // With the time scale at zero the frame's delta is zero as well; dividing the displacement by it
  // would give NaN, which `isZero` rejects.
  world.time().timeScale = 0.0f;
  world.RunFrame(kStep);
  EXPECT_TRUE(isZero(player.velocity()));
}

TEST_F(PhysicsTest, ACharacterInTheAirFallsAndLandsOnTheFloor) {
  auto& player = MakePlayer({0.0f, 3.0f, 0.0f});
  auto& runner = player.gameObject().AddComponent<Runner>();
  // Set before any frame runs; with pinning on, the first Update would place the character on the
  // floor.
  runner.pinToFloor = false;
  world.RunFrame(kStep);
  EXPECT_FALSE(player.isGrounded());
  EXPECT_LT(player.velocity().y, 0.0f);
  Frames(120);  // a fall of 3 units takes 0.78 s
  EXPECT_TRUE(player.isGrounded());
  // On the floor the height is 0 without the skin gap that a solid box leaves, as the next test
  // shows with 1.01.
  EXPECT_NEAR(player.transform().position().y, 0.0f, 1e-5f);
  EXPECT_EQ(player.velocity(), glm::vec3(0.0f));
}

TEST_F(PhysicsTest, ACharacterLandsOnTopOfASolidBox) {
  auto& player = MakePlayer({0.0f, 3.0f, 0.0f});
  player.gameObject().AddComponent<Runner>().pinToFloor = false;
  MakeBox("table", {0.0f, 0.5f, 0.0f}, {4.0f, 1.0f, 4.0f}, false);
  Frames(120);
  EXPECT_TRUE(player.isGrounded());
  // The top of the table is at y = 1 and the skin adds 0.01. Grounded must hold on a solid box
  // just as on the floor.
  EXPECT_NEAR(player.transform().position().y, 1.01f, 1e-4f);
}

TEST_F(PhysicsTest, AnInactiveControllerIgnoresMoves) {
  auto& player = MakePlayer({0.0f, 0.0f, 0.0f});
  player.SetEnabled(false);
  player.Move({1.0f, 0.0f, 0.0f});
  // Checked without running a frame; the disabled controller has to drop the move itself.
  EXPECT_EQ(player.transform().position(), glm::vec3(0.0f));
}

// ---- bodies ---------------------------------------------------------------------------------

using BodyTest = PhysicsTest;

TEST_F(BodyTest, FallsBouncesAndComesToRestOnTheFloor) {
  // The centre starts 1 unit above its resting height of 0.25, which makes the bounce easy to work
  // out.
  Rigidbody& body = MakeCoin({2.0f, 1.25f, -1.0f});
  body.velocity = {1.0f, 0.0f, 0.0f};
  std::vector<float> heights;
  for (int i = 0; i < 180; ++i) {
    world.RunFrame(kStep);
    heights.push_back(body.transform().position().y);
  }
  // Down, at least one bounce back up, never through the floor.
  int bounces = 0;
  // Counts low points near the floor: lower than the sample before and no higher than the one
  // after. The loop leaves out the first and last samples, which have only one neighbour.
  for (size_t i = 1; i + 1 < heights.size(); ++i)
    if (heights[i] < heights[i - 1] && heights[i] <= heights[i + 1] && heights[i] < 0.3f) ++bounces;
  EXPECT_GE(bounces, 1);
  // The centre may never sink below the radius, or the sphere would be in the floor.
  EXPECT_GE(*std::min_element(heights.begin(), heights.end()), 0.25f - 1e-5f);
  // The fall of 1 unit takes about 0.45 s, or 27 frames, so from sample 30 on the highest value is
  // the top of a bounce and not the start of the fall.
  const float firstApex = *std::max_element(heights.begin() + 30, heights.end());
  // Speed after the bounce is 0.3 of that before, so the height is 0.09 of the drop: about 0.34
  // for the centre, with 0.05 allowed on top.
  EXPECT_LT(firstApex, 0.25f + 1.0f * 0.3f * 0.3f + 0.05f);  // restitution 0.3: energy × 0.09
  // Resting: asleep, exactly on the floor, not moving, slid only a little way.
  EXPECT_TRUE(body.IsSleeping());
  EXPECT_FLOAT_EQ(body.transform().position().y, 0.25f);
  EXPECT_EQ(body.velocity, glm::vec3(0.0f));
  // The coin drifts about 0.45 during the first fall alone, hence more than 2.2. Without anything
  // slowing it, three seconds at 1 unit per second would take it to 5, so staying under 3 shows
  // that contact with the floor brakes it.
  EXPECT_GT(body.transform().position().x, 2.2f);
  EXPECT_LT(body.transform().position().x, 3.0f);
  EXPECT_FLOAT_EQ(body.transform().position().z, -1.0f);
}

TEST_F(BodyTest, ASleepingBodyWakesWhenMovedOrPushed) {
  Rigidbody& body = MakeCoin({0.0f, 0.25f, 0.0f});
  Frames(30);
  ASSERT_TRUE(body.IsSleeping());
  // Writing the transform gives the body no direct notice; the step has to see that a sleeping
  // body is no longer where it was left, or the coin would hang in the air.
  body.transform().SetPosition({0.0f, 2.0f, 0.0f});  // picked up again, as a pool does
  world.RunFrame(kStep);
  EXPECT_FALSE(body.IsSleeping());
  EXPECT_LT(body.transform().position().y, 2.0f);
  Frames(180);
  ASSERT_TRUE(body.IsSleeping());
  // The other way to wake it: a velocity written from outside while it sleeps must be applied and
  // not discarded.
  body.velocity = {0.0f, 3.0f, 0.0f};
  world.RunFrame(kStep);
  EXPECT_GT(body.transform().position().y, 0.25f);
}

TEST_F(BodyTest, KinematicBodiesStayWhereTheGamePutsThem) {
  Rigidbody& body = MakeCoin({0.0f, 2.0f, 0.0f});
  // Lets it pick up speed first, about 1.6 units per second, so that the later checks can tell
  // whether that speed was dropped.
  Frames(10);
  const float falling = body.transform().position().y;
  ASSERT_LT(falling, 2.0f);
  body.isKinematic = true;
  Frames(60);
  // Exact, because a kinematic body's position must not be written by the step at all.
  EXPECT_EQ(body.transform().position().y, falling);
  EXPECT_EQ(body.velocity, glm::vec3(0.0f));  // cleared when it turned kinematic
  body.transform().SetPosition({0.0f, 5.0f, 0.0f});
  Frames(10);
  EXPECT_EQ(body.transform().position().y, 5.0f);
  body.isKinematic = false;  // dropped again: falls from rest
  world.RunFrame(kStep);
  EXPECT_LT(body.transform().position().y, 5.0f);
  // From rest, one frame falls about 0.003. Had the earlier speed been kept, it would be near
  // 0.03, past the limit of 0.01.
  EXPECT_GT(body.transform().position().y, 5.0f - 0.01f);
}

TEST_F(BodyTest, BodiesWithoutGravityDriftAndPausedTimeHoldsThem) {
  Rigidbody& body = MakeCoin({0.0f, 2.0f, 0.0f});
  body.useGravity = false;
  body.velocity = {0.0f, 0.0f, 6.0f};
  Frames(30);
  EXPECT_NEAR(body.transform().position().z, 3.0f, 1e-3f);
  EXPECT_FLOAT_EQ(body.transform().position().y, 2.0f);
  world.time().timeScale = 0.0f;
  // The velocity is still 6 along z; only the stopped time keeps the coin in place.
  Frames(30);
  EXPECT_NEAR(body.transform().position().z, 3.0f, 1e-3f);
}

TEST_F(BodyTest, FallingAndKinematicBodiesTakePartInTriggers) {
  auto& volume = MakeBox("volume", {0.0f, 0.5f, 0.0f}, {2.0f, 1.0f, 2.0f}, true);
  auto& heardByVolume = volume.gameObject().AddComponent<Listener>().heard;
  Rigidbody& body = MakeCoin({0.0f, 4.0f, 0.0f});
  auto& heardByCoin = body.gameObject().AddComponent<Listener>().heard;
  // A third of a second drops the coin by about 0.5, while contact begins only when its centre is
  // below 1.25, the volume's top plus the radius.
  Frames(20);
  EXPECT_TRUE(heardByVolume.empty());
  // It gets there after about 45 frames and lands. The bounce rises to roughly 0.6, still below
  // 1.25, so it never leaves and each side hears a single entry.
  Frames(60);
  EXPECT_EQ(TakeLines(heardByVolume), (Lines{"enter coin"}));
  EXPECT_EQ(TakeLines(heardByCoin), (Lines{"enter volume"}));
  // Carried off as a kinematic body, as a collected coin flies.
  body.isKinematic = true;
  // Moved by the game, not by physics. A kinematic body still counts as a mover, so leaving the
  // volume is reported.
  body.transform().SetPosition({0.0f, 4.0f, 0.0f});
  world.RunFrame(kStep);
  EXPECT_EQ(heardByVolume, (Lines{"exit coin"}));
}

TEST_F(BodyTest, RemovingTheBodyMakesItsColliderStatic) {
  auto& volume = MakeBox("volume", {0.0f, 0.5f, 0.0f}, {2.0f, 1.0f, 2.0f}, true);
  auto& heard = volume.gameObject().AddComponent<Listener>().heard;
  Rigidbody& body = MakeCoin({0.0f, 0.25f, 0.0f});
  world.RunFrame(kStep);
  EXPECT_EQ(world.Get<platform::PhysicsWorld>().moverCount(), 1);
  // Only the body is disabled; the sphere stays active and still overlaps the volume. The pair has
  // lost its mover, and that ends the contact.
  body.SetEnabled(false);
  world.RunFrame(kStep);
  EXPECT_EQ(world.Get<platform::PhysicsWorld>().moverCount(), 0);
  EXPECT_EQ(heard, (Lines{"enter coin", "exit coin"}));  // two statics do not report
  body.SetEnabled(true);
  world.RunFrame(kStep);
  // The coin has not moved in between: becoming a mover again is enough to start a new contact.
  EXPECT_EQ(heard.back(), "enter coin");
}

// ---- overlap --------------------------------------------------------------------------------

TEST_F(PhysicsTest, OverlapSphereFiltersByLayerMaskInRegistrationOrder) {
  struct Placed {
    const char* name;
    glm::vec3 at;
    int layer;
    bool trigger;
  };
  // Centres and sizes are chosen around a radius of 2.5. "far-1" begins at x = 4.5 and stays out,
  // while "edge-2" has its centre outside and is found by its near face, so the test must be
  // against the shape and not the centre.
  const Placed placed[] = {
      {"near-0", {1, 0, 0}, 0, false},   {"near-1", {0, 0, 1.5f}, 1, true},
      {"far-1", {5, 0, 0}, 1, true},     {"near-2", {-1, 0.5f, -1}, 2, false},
      {"edge-2", {2.9f, 0, 0}, 2, true},  // box reaches x = 2.4: inside a radius of 2.5
      {"near-3", {0, 0, -2}, 3, true},
  };
  for (const Placed& p : placed) {
    auto& box = MakeBox(p.name, p.at, {1.0f, 1.0f, 1.0f}, p.trigger);
    box.gameObject().SetLayer(p.layer);
  }
  GameObject& hidden = world.CreateObject("hidden");  // inactive colliders are not found
  // Left at the origin, in the middle of the query, so that being inactive is the only reason to
  // leave it out.
  hidden.AddComponent<SphereCollider>();
  hidden.SetActive(false);
  GameObject& field = world.CreateObject("field");  // nor containment boxes
  auto& fieldBox = field.AddComponent<BoxCollider>();
  fieldBox.size = glm::vec3(100.0f);
  fieldBox.containment = true;
  // Registered after the boxes and therefore listed last, although it lies nearest to the centre:
  // results are not sorted by distance, and movers are not listed ahead of statics.
  Rigidbody& body = MakeCoin({0.0f, 0.5f, 0.0f});  // movers are found too
  body.gameObject().SetLayer(2);

  // Runs the same query with different masks and returns the names in the order received, so the
  // comparisons below check order as well as content.
  auto names = [&](platform::LayerMask mask) {
    Lines out;
    for (Collider* c : world.Get<platform::PhysicsWorld>().OverlapSphere({0, 0, 0}, 2.5f, mask))
      out.push_back(c->name());
    return out;
  };
  EXPECT_EQ(names(platform::kAllLayers),
            (Lines{"near-0", "near-1", "near-2", "edge-2", "near-3", "coin"}));
  // Masks combine with a bitwise or. "far-1" is on layer 1 but out of reach, so both the layer and
  // the distance must match; trigger and solid colliders are returned alike.
  EXPECT_EQ(names(platform::LayerBit(1) | platform::LayerBit(2)),
            (Lines{"near-1", "near-2", "edge-2", "coin"}));
  EXPECT_EQ(names(platform::LayerBit(3)), (Lines{"near-3"}));
  EXPECT_TRUE(names(platform::kNoLayers).empty());
  // No object here is on layer 31, so a valid mask without a match gives an empty result.
  EXPECT_TRUE(names(platform::LayerBit(31)).empty());
}

}  // namespace
