// The level's follow camera on the playing field, headless: the character runs to every edge
// and corner of real pictures; the character stays on the field, the camera keeps its tilt, the
// picture's width fits where it can, and the view does not run past the field's ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "app/look/field_framing.h"
#include "game/game_manager.h"
#include "level/pixel_art.h"
#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/input/joystick.h"
#include "platform/render/camera.h"
#include "platform/render/render.h"
#include "player/player_controller.h"
#include "support/level_fixture.h"

namespace {

struct Heading {
  const char* name;
  glm::vec2 stick;  // the stick's right runs toward -x, its up toward -z (the picture's top)
};

constexpr Heading kFramingHeadings[] = {
    {"top", {0.0f, 1.0f}},           {"bottom", {0.0f, -1.0f}},       {"left", {-1.0f, 0.0f}},
    {"right", {1.0f, 0.0f}},         {"top left", {-1.0f, 1.0f}},     {"top right", {1.0f, 1.0f}},
    {"bottom left", {-1.0f, -1.0f}}, {"bottom right", {1.0f, -1.0f}},
};

// Where the main camera's ray through a viewport point meets the floor.
glm::vec3 FloorAt(const platform::Camera& camera, glm::vec2 viewport) {
  const platform::Ray ray = camera.ViewportPointToRay(glm::vec3(viewport, 0.0f));
  EXPECT_LT(ray.direction.y, 0.0f)
      << "the view at " << viewport.x << "," << viewport.y << " does not look down at the floor";
  const float t = -ray.origin.y / std::min(ray.direction.y, -1e-4f);
  return ray.origin + ray.direction * t;
}

constexpr float kRunSpeed = 12.0f;

class FieldFramingTest : public ::testing::Test {
 protected:
  FieldFramingTest() { platform::AudioDevice::Instance().ResetForTesting(); }

  // A fresh game on the picture `id`, the character free to run.
  PixelArt& Play(const std::string& id) {
    fixture.reset();  // one game at a time: the game's managers are single
    fixture = std::make_unique<LevelFixture>();
    LevelFixture& game = *fixture;
    PixelArt& art = game.Start(id);
    GameManager::instance->CanMove = true;
    PlayerController::instance->speed = kRunSpeed;
    driver().RunFor(2.0f);  // the blend from the map's camera
    return art;
  }
  platform::Joystick& stick() { return *fixture->world.FindObjectOfType<platform::Joystick>(); }
  app::FieldFraming& framing() { return *fixture->world.FindObjectOfType<app::FieldFraming>(); }
  platform::Camera& camera() { return *platform::Camera::Main(fixture->world); }
  platform::FixedStepDriver& driver() { return fixture->driver; }
  static glm::vec3 Player() { return PlayerController::instance->transform().position(); }

  std::unique_ptr<LevelFixture> fixture;
};

TEST_F(FieldFramingTest, TheCharacterCannotLeaveTheField) {
  for (const char* id : {"cat-face", "castle"}) {
    SCOPED_TRACE(id);
    PixelArt& art = Play(id);
    const platform::Bounds field = app::FieldFraming::FieldOf(art);
    const float radius = PlayerController::instance->CharacterController->radius;
    const platform::SpriteRenderer& floor = *GameManager::instance->BoundrySprite;
    const glm::vec3 floorAt = floor.transform().position();
    for (const Heading& heading : kFramingHeadings) {
      SCOPED_TRACE(heading.name);
      stick().Steer(heading.stick);
      driver().RunFor(8.0f);  // far longer than crossing the field
      stick().Release();
      driver().Step(2);
      const glm::vec3 at = Player();
      // Its body stays over the drawn floor ...
      EXPECT_LE(std::abs(at.x - floorAt.x), floor.size.x * 0.5f - radius);
      EXPECT_LE(std::abs(at.z - floorAt.z), floor.size.y * 0.5f - radius);
      // ... and within half a cell of the field's outer edges (the picture's top row, the
      // printers' front, the recyclers' sides).
      EXPECT_GE(at.z, field.min().z - 0.5f);
      EXPECT_LE(at.z, field.max().z + 0.5f);
      EXPECT_GE(at.x, field.min().x - 0.5f);
      EXPECT_LE(at.x, field.max().x + 0.5f);
    }
  }
}

struct FramingCase {
  const char* id;
  bool widthFits;  // the picture is narrow enough to be seen whole across
};

TEST_F(FieldFramingTest, TheViewStaysOnTheFieldAtAFixedTiltWhereverTheCharacterRuns) {
  for (const FramingCase& c : {FramingCase{"cat-face", true}, FramingCase{"heart", true},
                               FramingCase{"castle", false}, FramingCase{"rainbow", false}}) {
    SCOPED_TRACE(c.id);
    PixelArt& art = Play(c.id);
    const platform::Bounds field = app::FieldFraming::FieldOf(art);
    const float margin = framing().margin;
    const float hudLine = 1.0f - framing().HudFraction(camera().aspect());
    const glm::quat tilt = camera().transform().rotation();
    constexpr float kSlack = 0.05f;
    for (const Heading& heading : kFramingHeadings) {
      SCOPED_TRACE(heading.name);
      stick().Steer(heading.stick);
      glm::vec3 was = camera().transform().position();
      for (int i = 0; i < 60 * 6; ++i) {
        driver().Step(1);
        // The camera never turns while it follows, and never outruns the character: no jumps
        // when the watched point meets the field's edge or the character pulls it across.
        ASSERT_NEAR(std::abs(glm::dot(camera().transform().rotation(), tilt)), 1.0f, 1e-5f);
        const glm::vec3 now = camera().transform().position();
        ASSERT_LE(glm::length(now - was), kRunSpeed * LevelFixture::kStep + 1e-3f) << "frame " << i;
        was = now;
        const glm::vec3 watched = framing().transform().position();
        ASSERT_GE(watched.x, field.min().x);
        ASSERT_LE(watched.x, field.max().x);
        ASSERT_GE(watched.z, field.min().z);
        ASSERT_LE(watched.z, field.max().z);
      }
      stick().Release();
      driver().RunFor(2.0f);  // the damped follow settles

      // The character is on screen, standing below the heads-up area.
      const glm::vec3 feet = camera().WorldToViewportPoint(Player());
      const glm::vec3 head = camera().WorldToViewportPoint(Player() + glm::vec3(0, 1.6f, 0));
      for (const glm::vec3& seen : {feet, head}) {
        EXPECT_GT(seen.z, 0.0f);
        EXPECT_GT(seen.x, 0.0f);
        EXPECT_LT(seen.x, 1.0f);
        EXPECT_GT(seen.y, 0.0f);
        EXPECT_LT(seen.y, 1.0f);
      }
      EXPECT_LT(feet.y, hudLine);

      // Along the field: the line under the heads-up area sees no farther than the field's top
      // edge and the screen's bottom no nearer than its front, unless the field is shorter than
      // the view, which then reaches past both ends alike.
      const float pastTop = (field.min().z - margin) - FloorAt(camera(), {0.5f, hudLine}).z;
      const float pastFront = FloorAt(camera(), {0.5f, 0.0f}).z - (field.max().z + margin);
      if (pastTop > kSlack || pastFront > kSlack) {
        EXPECT_NEAR(pastTop, pastFront, kSlack)
            << "past the top " << pastTop << ", past the front " << pastFront;
      }

      // Across, at the watched point's row (the middle of the screen). Near the screen's
      // bottom less of the floor is in view, so a character at the field's side low on the
      // screen pulls the view across; it pulls no more than keeps the character in view.
      const float left = FloorAt(camera(), {0.0f, 0.5f}).x;
      const float right = FloorAt(camera(), {1.0f, 0.5f}).x;
      const float viewLo = std::min(left, right);
      const float viewHi = std::max(left, right);
      const float watchedX = framing().transform().position().x;
      const bool pulled =
          watchedX < framing().range().lo.x - kSlack || watchedX > framing().range().hi.x + kSlack;
      if (pulled) {
        // Only as far as the character needs: it stands near the side it pulled toward.
        EXPECT_LT(std::min(feet.x, 1.0f - feet.x), 0.2f);
      }
      if (c.widthFits && !pulled) {
        // The whole picture's width is in view.
        EXPECT_LE(viewLo, art.ImageBound.min().x - 0.5f + kSlack);
        EXPECT_GE(viewHi, art.ImageBound.max().x + 0.5f - kSlack);
      }
      if (!c.widthFits) {
        EXPECT_LT(viewHi - viewLo, field.size().x);
      }
      if (!pulled) {
        // The view runs no farther than the margin past the field's sides, or past both alike
        // when the field is narrower than the view.
        const float pastLo = (field.min().x - margin) - viewLo;
        const float pastHi = viewHi - (field.max().x + margin);
        if (pastLo > kSlack || pastHi > kSlack) {
          EXPECT_NEAR(pastLo, pastHi, kSlack) << "past the sides " << pastLo << ", " << pastHi;
        }
      }
    }
  }
}

TEST(FieldFramingDistance, WiderPicturesStandTheCameraFartherUpToTheReadableLimit) {
  app::FieldFraming framing;
  const float aspect = 720.0f / 1280.0f;
  float previous = 0.0f;
  for (float width : {4.0f, 11.0f, 17.0f, framing.maxFitWidth}) {
    const float distance = framing.DistanceFor(width, 60.0f, aspect);
    EXPECT_GE(distance, framing.minDistance) << width;
    EXPECT_GE(distance, previous) << width;
    previous = distance;
  }
  EXPECT_GT(previous, framing.minDistance);
  // Past the limit the camera comes no farther: the view follows across instead.
  EXPECT_FLOAT_EQ(framing.DistanceFor(framing.maxFitWidth * 3.0f, 60.0f, aspect), previous);
  // A landscape view fits the same width from nearer.
  EXPECT_LT(framing.DistanceFor(17.0f, 60.0f, 16.0f / 9.0f),
            framing.DistanceFor(17.0f, 60.0f, aspect));
}

}  // namespace
