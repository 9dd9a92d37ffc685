// Particles in the draw list: every world-space system's particles in one stream of quads
// facing the camera, canvas-space ones inside their canvas's atlas run, faded ones drawn
// fainter, and nothing left of a hidden or destroyed system.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/world.h"
#include "platform/draw/draw_list.h"
#include "platform/render/camera.h"
#include "platform/render/particles.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_rect.h"
#include "support/frame_step.h"

namespace platform {
namespace {

// Small worlds get particle systems, a DrawList is built from them, and the tests read back its
// vertices, six for each particle. WorldSystem makes a world-space system and Build refills the
// fixture's list, so a test emits, then lets time pass with Simulate or RunFrame where it needs
// to, and builds again after each change before it looks. Motion, size and lifetime are pinned
// wherever exact positions or opacities are expected. The atlas layout is a function-local static
// shared by every build, made after the two atlases it stacks.
const AtlasLayout& ParticleDrawAtlases() {
  static SpriteAtlas sprites;
  static GlyphAtlas glyphs;  // no text here: left unloaded
  static AtlasLayout layout = AtlasLayout::Stack(sprites, glyphs);
  return layout;
}

class ParticleDrawTest : public ::testing::Test {
 protected:
  // Without a world of its own to go into, the object lands in the fixture's. The world owns the
  // system, so the returned reference lasts only as long as its object does.
  ParticleSystem& WorldSystem(glm::vec3 at, int capacity, World* in = nullptr) {
    GameObject& object = (in ? *in : world).CreateObject("Pop");
    object.transform().SetPosition(at);
    auto& system = object.AddComponent<ParticleSystem>();
    system.SetCapacity(capacity);
    // Equal bounds leave no random spread, and five seconds outlast the few steps most tests run;
    // a test about expiry sets its own.
    system.lifetimeMin = system.lifetimeMax = 5.0f;
    return system;
  }
  void Build(const Camera* camera = nullptr) { list.Build(world, camera, ParticleDrawAtlases()); }

  World world;
  DrawList list;
};

TEST_F(ParticleDrawTest, EveryWorldSystemGoesIntoOneStreamHoweverManyParticles) {
  for (int count : {1, 40, 900}) {
    SCOPED_TRACE(count);
    // A fresh world for each count, or the particles of the earlier rounds would be counted too.
    World local;
    int total = 0;
    for (int i = 0; i < 3; ++i) {
      ParticleSystem& system = WorldSystem({float(i), 0, 0}, 1000, &local);
      // Counts what Emit says it made. At 40 each, three systems give 120 particles and so 720
      // vertices.
      total += system.Emit(count);
    }
    local.RunFrame(kStep);
    list.Build(local, nullptr, ParticleDrawAtlases());
    EXPECT_EQ(list.particles().size(), size_t(total) * 6);
    for (const QuadVertex& v : list.particles()) EXPECT_EQ(v.kind, float(QuadVertex::kPicture));
    // Nothing of them anywhere else: the renderer draws the stream as one.
    EXPECT_TRUE(list.overlay().empty());
    EXPECT_TRUE(list.screen().empty());
    EXPECT_TRUE(list.overlayRuns().empty());
    EXPECT_TRUE(list.meshBatches().empty());
  }
}

TEST_F(ParticleDrawTest, WorldParticlesFaceTheCameraAtTheirSizeAndSpin) {
  GameObject& eye = world.CreateObject("Main Camera");
  eye.SetTag("MainCamera");
  eye.transform().SetPosition({0, 10, -10});
  // The tilt matters: a quad lying along the world's axes would leave the plane tested below.
  eye.transform().SetEulerAngles({45, 0, 0});
  Camera& camera = eye.AddComponent<Camera>();
  ParticleSystem& system = WorldSystem({2, 0, 3}, 4);
  // With no velocity, spread or gravity the particle stays at (2, 0, 3), so the offsets below
  // measure only the quad's corners.
  system.velocity = glm::vec3(0.0f);
  system.velocitySpread = glm::vec3(0.0f);
  system.gravity = glm::vec3(0.0f);
  system.sizeStart = system.sizeEnd = 0.5f;
  system.aspect = 0.5f;
  // 90 degrees a second for the one second simulated swaps the quad's width and height.
  system.spinMin = system.spinMax = 90.0f;
  system.Emit(1);
  system.Simulate(1.0f);  // a quarter turn
  Build(&camera);
  ASSERT_EQ(list.particles().size(), 6u);
  const glm::vec3 forward = camera.transform().forward();
  const glm::vec3 right = camera.transform().right(), up = camera.transform().up();
  glm::vec2 lo(1e9f), hi(-1e9f);
  glm::vec3 centre(0.0f);
  for (const QuadVertex& v : list.particles()) {
    const glm::vec3 d = v.position - glm::vec3(2, 0, 3);
    EXPECT_NEAR(glm::dot(d, forward), 0.0f, 1e-4f);  // in the plane facing the camera
    const glm::vec2 onScreen{glm::dot(d, right), glm::dot(d, up)};
    lo = glm::min(lo, onScreen);
    hi = glm::max(hi, onScreen);
    // The plain mean of six vertices is the centre because the two corners the triangles share are
    // opposite ones, which balance each other.
    centre += v.position / 6.0f;
  }
  // 0.5 wide and 0.25 high, turned a quarter: 0.25 across, 0.5 up.
  EXPECT_NEAR(hi.x - lo.x, 0.25f, 1e-4f);
  EXPECT_NEAR(hi.y - lo.y, 0.5f, 1e-4f);
  EXPECT_NEAR(glm::distance(centre, glm::vec3(2, 0, 3)), 0.0f, 1e-4f);

  // Without a camera they face up the z axis, as labels do.
  Build();
  for (const QuadVertex& v : list.particles()) EXPECT_NEAR(v.position.y, 0.0f, 1e-5f);
}

TEST_F(ParticleDrawTest, CanvasParticlesDrawWithTheirCanvasInsideItsAtlasRun) {
  GameObject& canvas = world.CreateObject("Canvas");
  canvas.AddComponent<Canvas>();
  canvas.AddComponent<CanvasScaler>().Apply({720, 1280});
  GameObject& back = world.CreateObject("back", &canvas.transform());
  back.AddComponent<RectTransform>().SetSizeDelta({100, 100});
  back.AddComponent<UIImage>().color = Color(0, 0, 1, 1);
  GameObject& confetti = world.CreateObject("confetti", &canvas.transform());
  confetti.AddComponent<RectTransform>().SetAnchoredPosition({50, 0});
  confetti.AddComponent<CanvasGroup>().alpha = 0.5f;
  auto& system = confetti.AddComponent<ParticleSystem>();
  system.space = ParticleSystem::Space::Screen;
  system.SetCapacity(10);
  system.velocity = glm::vec3(0.0f);
  system.velocitySpread = glm::vec3(0.0f);
  system.sizeStart = system.sizeEnd = 10.0f;
  system.palette = {Color(1, 0, 0, 1)};
  // Made after the confetti, so it must draw over it: hierarchy order sets the order of the
  // vertices.
  GameObject& front = world.CreateObject("front", &canvas.transform());
  front.AddComponent<RectTransform>().SetSizeDelta({20, 20});
  front.AddComponent<UIImage>().color = Color(0, 1, 0, 1);
  system.Emit(10);
  Build();
  EXPECT_TRUE(list.particles().empty());
  // The back image takes vertices 0 to 5, the ten particles 6 to 65 and the front image 66 to 71;
  // the loop below relies on these places.
  ASSERT_EQ(list.screen().size(), 6u + 60u + 6u);
  ASSERT_EQ(list.screenRuns().size(), 1u);  // one draw for the canvas, particles and all
  EXPECT_EQ(list.screen().front().color, Color(0, 0, 1, 1));
  EXPECT_EQ(list.screen().back().color, Color(0, 1, 0, 1));
  const glm::mat4& toScreen = confetti.transform().localToWorldMatrix();
  const glm::vec3 origin = glm::vec3(toScreen * glm::vec4(0, 0, 0, 1));
  for (size_t i = 6; i < 66; ++i) {
    EXPECT_EQ(list.screen()[i].color, Color(1, 0, 0, 0.5f));  // under the group's opacity
    // A 10 by 10 square reaches the root of 5² + 5², about 7.07 units, from its middle at any
    // spin. The length of the matrix's first column turns that into screen units.
    EXPECT_LE(glm::distance(list.screen()[i].position, origin),
              std::sqrt(50.0f) * glm::length(glm::vec3(toScreen[0])) + 1e-3f);
  }
}

TEST_F(ParticleDrawTest, FadingParticlesDrawFainterAndGoneOnesNotAtAll) {
  ParticleSystem& system = WorldSystem({0, 0, 0}, 8);
  system.lifetimeMin = system.lifetimeMax = 1.0f;
  // At age 0.75 of 1, half of the 0.5 fade is left: 0.25 / 0.5 gives the opacity of 0.5 expected
  // below.
  system.fadeOut = 0.5f;
  system.Emit(8);
  system.Simulate(0.75f);
  Build();
  ASSERT_EQ(list.particles().size(), 48u);
  for (const QuadVertex& v : list.particles()) EXPECT_NEAR(v.color.a, 0.5f, 1e-4f);
  // Brings the age to 1.05, past the lifetime of 1.
  system.Simulate(0.3f);
  Build();
  EXPECT_TRUE(list.particles().empty());
}

TEST_F(ParticleDrawTest, HiddenAndDestroyedSystemsLeaveNothingDrawn) {
  ParticleSystem& hidden = WorldSystem({0, 0, 0}, 8);
  ParticleSystem& destroyed = WorldSystem({1, 0, 0}, 8);
  ParticleSystem& kept = WorldSystem({2, 0, 0}, 8);
  for (ParticleSystem* s : {&hidden, &destroyed, &kept}) s->Emit(8);
  world.RunFrame(kStep);
  Build();
  EXPECT_EQ(list.particles().size(), 3u * 48u);
  hidden.gameObject().SetActive(false);
  world.Destroy(destroyed.gameObject());
  // The destroyed system's reference is not used from here on.
  world.RunFrame(kStep);
  Build();
  EXPECT_EQ(list.particles().size(), 48u);
  // The systems stand one unit apart, so a tolerance of 0.5 tells the kept one's particles from
  // the others'.
  for (const QuadVertex& v : list.particles()) EXPECT_NEAR(v.position.x, 2.0f, 0.5f);
  hidden.gameObject().SetActive(true);  // shown again: its old burst is not
  Build();
  // Had the hidden system kept its eight particles, this would be 96.
  EXPECT_EQ(list.particles().size(), 48u);
}

}  // namespace
}  // namespace platform
