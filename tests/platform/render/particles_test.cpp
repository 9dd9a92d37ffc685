// The particle pool: bursts counted and kept within the capacity (the oldest give way), lives
// that end, gravity and drag, size and fade over a life, its own random sequence, real time
// through a pause, a hidden or destroyed system letting its particles go, and bursts thinned
// to a third while less motion is asked for.
#include "platform/render/particles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/core/random.h"
#include "platform/core/world.h"
#include "platform/motion/motion_preference.h"
#include "support/frame_step.h"

namespace platform {
namespace {

class ParticleSystemTest : public ::testing::Test {
 protected:
  ParticleSystem& MakeSystem(int capacity) {
    GameObject& object = world.CreateObject("Particles");
    auto& system = object.AddComponent<ParticleSystem>();
    system.SetCapacity(capacity);
    return system;
  }
  World world;
};

TEST_F(ParticleSystemTest, BurstsAreCountedAndAFullPoolGivesUpItsOldest) {
  struct Case {
    const char* name;
    int capacity;
    int first, second;  // two bursts, one frame apart
    int emitted;        // what the second Emit reports
    int live;
  };
  const Case cases[] = {
      {"room for both", 20, 5, 7, 7, 12},
      {"the second overflows", 10, 8, 6, 6, 10},
      {"one burst larger than the pool", 4, 0, 9, 9, 4},
      {"no pool", 0, 3, 3, 0, 0},
      {"nothing asked", 8, 3, 0, 0, 3},
      {"a negative count", 8, 3, -2, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ParticleSystem& system = MakeSystem(c.capacity);
    system.lifetimeMin = system.lifetimeMax = 10.0f;
    system.Emit(c.first);
    system.Simulate(kStep);
    EXPECT_EQ(system.Emit(c.second), c.emitted);
    EXPECT_EQ(system.liveCount(), c.live);
    EXPECT_EQ(system.capacity(), c.capacity);
    if (c.capacity > 0 && c.first + c.second > c.capacity) {
      // The survivors are the newest: every particle of the second burst is among them.
      const int fromSecond = int(
          std::count_if(system.begin(), system.end(), [](const auto& p) { return p.age == 0.0f; }));
      EXPECT_EQ(fromSecond, std::min(c.second, c.capacity));
    }
  }
}

TEST_F(ParticleSystemTest, ParticlesEndWithTheirLifetimeAndTheSlotsAreReused) {
  ParticleSystem& system = MakeSystem(16);
  system.lifetimeMin = 0.5f;
  system.lifetimeMax = 1.0f;
  system.Emit(16);
  int previous = system.liveCount();
  for (int frame = 0; frame < 30; ++frame) {  // half a second: none has ended yet
    system.Simulate(kStep);
    EXPECT_EQ(system.liveCount(), previous);
  }
  for (int frame = 0; frame < 31; ++frame) {
    system.Simulate(kStep);
    EXPECT_LE(system.liveCount(), previous);
    previous = system.liveCount();
    for (const auto& p : system) EXPECT_LT(p.age, p.lifetime);
  }
  EXPECT_EQ(system.liveCount(), 0);
  // The pool serves new bursts in full.
  EXPECT_EQ(system.Emit(16), 16);
  EXPECT_EQ(system.liveCount(), 16);
}

TEST_F(ParticleSystemTest, GravityPullsDownAndDragSlowsWithoutTurning) {
  ParticleSystem& system = MakeSystem(1);
  system.lifetimeMin = system.lifetimeMax = 10.0f;
  system.velocity = {2.0f, 0.0f, 0.0f};
  system.velocitySpread = glm::vec3(0.0f);
  system.gravity = {0.0f, -10.0f, 0.0f};
  system.transform().SetPosition({1.0f, 5.0f, 3.0f});
  system.Emit(1);
  EXPECT_EQ(system.begin()->position, glm::vec3(1.0f, 5.0f, 3.0f));
  for (int frame = 0; frame < 60; ++frame) system.Simulate(kStep);
  const auto& p = *system.begin();
  EXPECT_NEAR(p.velocity.y, -10.0f, 1e-3f);
  EXPECT_LT(p.position.y, 5.0f - 4.5f);  // about 5 units down after a second
  EXPECT_NEAR(p.position.x, 3.0f, 1e-3f);
  EXPECT_NEAR(p.position.z, 3.0f, 1e-6f);

  ParticleSystem& dragged = MakeSystem(1);
  dragged.lifetimeMin = dragged.lifetimeMax = 10.0f;
  dragged.velocity = {4.0f, 0.0f, 0.0f};
  dragged.velocitySpread = glm::vec3(0.0f);
  dragged.gravity = glm::vec3(0.0f);
  dragged.drag = 2.0f;
  dragged.Emit(1);
  dragged.Simulate(1.0f);
  EXPECT_NEAR(dragged.begin()->velocity.x, 4.0f * std::exp(-2.0f), 1e-4f);
  EXPECT_EQ(dragged.begin()->velocity.y, 0.0f);
}

TEST_F(ParticleSystemTest, SizeFollowsTheLifeAndTheColourFadesOutAtTheEnd) {
  ParticleSystem& system = MakeSystem(1);
  system.lifetimeMin = system.lifetimeMax = 1.0f;
  system.sizeStart = 0.4f;
  system.sizeEnd = 0.1f;
  system.fadeOut = 0.5f;
  system.palette = {Color(0.2f, 0.4f, 0.6f, 0.8f)};
  system.Emit(1);
  const auto& p = *system.begin();
  struct Moment {
    float age;
    float size, alpha;
  };
  const Moment moments[] = {
      {0.25f, 0.325f, 0.8f}, {0.5f, 0.25f, 0.8f}, {0.75f, 0.175f, 0.4f}, {0.95f, 0.115f, 0.08f}};
  float at = 0.0f;
  for (const Moment& m : moments) {
    SCOPED_TRACE(m.age);
    system.Simulate(m.age - at);
    at = m.age;
    ASSERT_EQ(system.liveCount(), 1);
    EXPECT_NEAR(system.SizeOf(p), m.size, 1e-4f);
    const Color c = system.ColorOf(p);
    EXPECT_NEAR(c.a, m.alpha, 1e-4f);
    EXPECT_EQ(glm::vec3(c), glm::vec3(0.2f, 0.4f, 0.6f));  // only the opacity fades
  }
}

TEST_F(ParticleSystemTest, ColoursComeFromThePaletteOrTheBurstAndSpinTurnsThem) {
  ParticleSystem& system = MakeSystem(200);
  const std::vector<Color> palette = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
  system.palette = palette;
  system.spinMin = system.spinMax = 90.0f;
  system.Emit(100);
  std::set<int> seen;
  for (const auto& p : system) {
    auto found = std::find(palette.begin(), palette.end(), p.color);
    ASSERT_NE(found, palette.end());
    seen.insert(int(found - palette.begin()));
  }
  EXPECT_EQ(seen.size(), palette.size());  // every colour turns up in a hundred
  const Color sheet{0.9f, 0.5f, 0.1f, 1.0f};
  system.Clear();
  system.EmitAt({0, 0, 0}, 10, sheet);
  for (const auto& p : system) EXPECT_EQ(p.color, sheet);
  system.Simulate(0.5f);
  for (const auto& p : system) EXPECT_NEAR(p.angle, 45.0f, 1e-3f);
  system.palette.clear();
  system.Clear();
  system.Emit(1);
  EXPECT_EQ(system.begin()->color, kWhite);
}

TEST_F(ParticleSystemTest, BirthsSpreadWithinTheirBoundsAndLeaveTheGamesRandomNumbersAlone) {
  random::Seed(7);
  const float expected = random::Value();
  random::Seed(7);
  ParticleSystem& system = MakeSystem(64);
  system.velocity = {0.0f, 3.0f, 0.0f};
  system.velocitySpread = {1.0f, 0.5f, 2.0f};
  system.emitExtent = {0.25f, 0.0f, 0.25f};
  system.EmitAt({10.0f, 0.0f, -4.0f}, 64);
  EXPECT_EQ(random::Value(), expected);
  glm::vec3 lo(1e9f), hi(-1e9f);
  for (const auto& p : system) {
    EXPECT_LE(glm::abs(p.velocity.x), 1.0f);
    EXPECT_GE(p.velocity.y, 2.5f);
    EXPECT_LE(p.velocity.y, 3.5f);
    EXPECT_LE(glm::abs(p.velocity.z), 2.0f);
    EXPECT_LE(glm::abs(p.position.x - 10.0f), 0.25f);
    EXPECT_EQ(p.position.y, 0.0f);
    EXPECT_GE(p.lifetime, system.lifetimeMin);
    EXPECT_LE(p.lifetime, system.lifetimeMax);
    lo = glm::min(lo, p.velocity);
    hi = glm::max(hi, p.velocity);
  }
  EXPECT_GT(hi.x - lo.x, 1.0f);  // a spread, not one velocity for all
  EXPECT_GT(hi.z - lo.z, 2.0f);
}

TEST_F(ParticleSystemTest, TheFrameTickRunsOnGameTimeOrOnRealTime) {
  ParticleSystem& game = MakeSystem(4);
  ParticleSystem& real = MakeSystem(4);
  real.unscaledTime = true;
  for (ParticleSystem* s : {&game, &real}) {
    s->lifetimeMin = s->lifetimeMax = 10.0f;
    s->Emit(1);
  }
  world.time().timeScale = 0.0f;  // paused
  for (int frame = 0; frame < 30; ++frame) world.RunFrame(kStep);
  EXPECT_EQ(game.begin()->age, 0.0f);
  EXPECT_NEAR(real.begin()->age, 0.5f, 1e-3f);
}

TEST_F(ParticleSystemTest, AHiddenOrDestroyedSystemLetsItsParticlesGo) {
  ParticleSystem& system = MakeSystem(8);
  system.Emit(8);
  system.gameObject().SetActive(false);
  EXPECT_EQ(system.liveCount(), 0);
  system.gameObject().SetActive(true);
  EXPECT_EQ(system.liveCount(), 0);  // shown again: empty, not the old burst resumed
  system.Emit(5);
  EXPECT_EQ(system.liveCount(), 5);
  system.SetEnabled(false);
  EXPECT_EQ(system.liveCount(), 0);

  // A system emitting before it woke (made inactive) still has its default pool.
  GameObject& sleeping = world.CreateObject("Sleeping", nullptr, false);
  auto& early = sleeping.AddComponent<ParticleSystem>();
  EXPECT_EQ(early.Emit(3), 3);
  EXPECT_EQ(early.capacity(), ParticleSystem::kDefaultCapacity);
}

// While motion is reduced a third of the particles are born: of one big burst, and of a stream
// of small ones (a painted cell's pop of four), whose remainders carry from burst to burst
// rather than each small burst keeping one.
TEST_F(ParticleSystemTest, WhileMotionIsReducedAThirdOfTheParticlesAreBorn) {
  struct Case {
    const char* name;
    bool reduced;
    int bursts, each;
    int born;
  };
  const Case cases[] = {
      {"one burst, full motion", false, 1, 90, 90},
      {"one burst, reduced", true, 1, 90, 30},
      {"a stream of pops, full motion", false, 30, 4, 120},
      {"a stream of pops, reduced", true, 30, 4, 40},
      {"a lone particle, reduced", true, 1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MotionPreference::SetReduced(c.reduced);
    ParticleSystem& system = MakeSystem(200);
    int reported = 0;
    for (int i = 0; i < c.bursts; ++i) reported += system.Emit(c.each);
    EXPECT_EQ(system.liveCount(), c.born);
    EXPECT_EQ(reported, c.born) << "Emit says how many were born";
  }
  MotionPreference::SetReduced(false);
}

}  // namespace
}  // namespace platform
