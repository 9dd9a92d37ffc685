// The map's rig under a finger: a drag keeps the touched ground point under the finger and the
// rig inside the map (also after the map moved under a level), a tap still plays, a drag does
// not; pinch and wheel zoom within the limits, and neither leaves the map stuck "moving".
#include "map/pan_zoom.h"

#include <gtest/gtest.h>

#include <string>

#include "app/game_session.h"
#include "game/game_manager.h"
#include "map/map_manager.h"
#include "map/pixel_art_block.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/input/ui_pointer.h"
#include "platform/render/camera.h"
#include "platform/storage/json.h"
#include "platform/storage/storage.h"
#include "publisher/remote_config.h"

namespace {

using app::GameSession;

constexpr int kFinger = 1;
constexpr int kSecondFinger = 2;

class PanZoomTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Store().DeleteAll();
    RemoteConfig::GetInstance().ClearForTesting();
    // A returning player who finished the first picture: the map is shown, at rest.
    GameManager::Save save;
    save.Levels = {"heart"};
    platform::Store().SetString(GameManager::kSaveKey, platform::ToJson(save));
    platform::Store().SetString(MapManager::kLastPaintedKey, "heart");
    GameSession::Boot(world);
    ASSERT_TRUE(GameSession::RunUntilSettled(frame, 1200));
    ASSERT_TRUE(GameSession::MapAtRest());
    for (int i = 0; i < 130; ++i) frame();  // the loading screen fades out
    rig = MapManager::instance->PanZoom.get();
    ASSERT_NE(rig, nullptr);
  }

  platform::Input& input() { return world.Get<platform::Input>(); }
  glm::vec3 Rig() const { return rig->transform().position(); }
  // Where the finger points on the ground now.
  glm::vec3 UnderFinger() { return rig->GetWorldPosition(0.0f); }
  // A finger down at `from`, moved to `to` over `steps` frames, still down.
  void Press(glm::vec2 from, int finger = kFinger) {
    input().SetTouch(finger, from);
    frame();
  }
  void MoveTo(glm::vec2 from, glm::vec2 to, int steps, int finger = kFinger) {
    for (int i = 1; i <= steps; ++i) {
      input().SetTouch(finger, from + (to - from) * (static_cast<float>(i) / steps));
      frame();
    }
  }
  void Release(int finger = kFinger) {
    input().ReleaseTouch(finger);
    frame();
  }
  glm::vec2 ScreenOf(const glm::vec3& worldPoint) {
    return glm::vec2(platform::Camera::Main(world)->WorldToScreenPoint(worldPoint));
  }
  glm::vec2 ButtonPoint(PixelArtBlock& block) {
    glm::vec3 corners[4];
    block.UnlockedButton->GetComponent<platform::RectTransform>()->GetWorldCorners(corners);
    return ScreenOf((corners[0] + corners[2]) * 0.5f);
  }

  platform::World world;
  std::shared_ptr<platform::UIPointer> pointer = platform::UIPointer::Install(world);
  GameSession::Frame frame = [this] { world.RunFrame(platform::Time::kFixedStep); };
  PanZoom* rig = nullptr;
};

TEST_F(PanZoomTest, ADragKeepsTheTouchedGroundUnderTheFingerAtTheSameHeight) {
  const glm::vec2 start(360.0f, 640.0f);
  Press(start);
  const glm::vec3 touched = UnderFinger();
  const float height = Rig().y;
  MoveTo(start, start + glm::vec2(60.0f, -90.0f), 10);
  frame();  // the camera follows the rig in its late tick
  EXPECT_TRUE(rig->moving);
  EXPECT_NEAR(glm::distance(UnderFinger(), touched), 0.0f, 0.05f);
  EXPECT_FLOAT_EQ(Rig().y, height) << "dragging never changes the zoom";
  Release();
  EXPECT_FALSE(rig->moving);
}

// Long drags in every direction stop at the map's canvases, also once the map has moved (as it
// does under a level), and the first drag never makes the rig jump.
TEST_F(PanZoomTest, DragsStopAtTheMapsEdgesAlsoAfterTheMapMoved) {
  MapManager& map = *MapManager::instance;
  glm::vec3 lo(1e9f), hi(-1e9f);
  for (const auto& canvas : map.CreatedCanvases) {
    lo = glm::min(lo, canvas->CanvasBounds.min());
    hi = glm::max(hi, canvas->CanvasBounds.max());
  }
  for (const glm::vec3 shift : {glm::vec3(0.0f), glm::vec3(140.0f, 0.0f, -60.0f)}) {
    SCOPED_TRACE(shift.x);
    map.transform().SetPosition(shift);
    frame();
    const glm::vec3 before = Rig();
    const glm::vec2 centre(360.0f, 640.0f);
    Press(centre);
    MoveTo(centre, centre + glm::vec2(2.0f, 2.0f), 1);  // jitter within a tap
    EXPECT_EQ(Rig(), before) << "no jump on the first drag";
    for (const glm::vec2 swipe : {glm::vec2(700.0f, 0.0f), glm::vec2(-1400.0f, 0.0f),
                                  glm::vec2(0.0f, 1200.0f), glm::vec2(0.0f, -2400.0f)}) {
      for (int i = 0; i < 8; ++i) {
        input().SetTouch(kFinger, centre);
        frame();
        Release();
        Press(centre);
        MoveTo(centre, centre + swipe * 0.25f, 4);
      }
      const glm::vec3 local = Rig() - shift;
      EXPECT_GE(local.x, lo.x - 1e-3f);
      EXPECT_LE(local.x, hi.x + 1e-3f);
      EXPECT_GE(local.z, lo.z - 1e-3f);
      EXPECT_LE(local.z, hi.z + 1e-3f);
    }
    Release();
  }
}

TEST_F(PanZoomTest, ATapPlaysADragAcrossTheButtonDoesNot) {
  PixelArtBlock* sun = GameSession::FindBlock("sun");
  ASSERT_NE(sun, nullptr);
  ASSERT_TRUE(sun->UnlockedButton->activeInHierarchy());
  const glm::vec2 button = ButtonPoint(*sun);
  platform::LogCapture log;

  // Pressed on the button, dragged away and back, released on it: a drag, not a tap.
  Press(button);
  MoveTo(button, button + glm::vec2(0.0f, 80.0f), 5);
  MoveTo(button + glm::vec2(0.0f, 80.0f), ButtonPoint(*sun), 5);
  Release();
  EXPECT_FALSE(log.Contains("Load game : sun"));
  EXPECT_FALSE(MapManager::instance->LockInteract);

  // A tap with a finger's jitter (a few pixels) plays.
  const glm::vec2 again = ButtonPoint(*sun);
  Press(again);
  MoveTo(again, again + glm::vec2(4.0f, -3.0f), 2);
  Release();
  EXPECT_TRUE(log.Contains("Load game : sun"));
}

TEST_F(PanZoomTest, TheWheelZoomsWithinTheLimitsAndATapAfterItPlays) {
  const float start = rig->ZoomAmount;
  input().SetWheel(0.1f);  // one notch away from the user: closer
  frame();
  EXPECT_FLOAT_EQ(rig->ZoomAmount, std::max(start - 1.0f, rig->zoomOutMin));
  EXPECT_FLOAT_EQ(Rig().y, rig->ZoomAmount);
  EXPECT_FALSE(rig->moving) << "no press is there to end a wheel's move";
  for (int i = 0; i < 40; ++i) {
    input().SetWheel(-1.0f);
    frame();
  }
  EXPECT_FLOAT_EQ(rig->ZoomAmount, rig->zoomOutMax);

  PixelArtBlock* sun = GameSession::FindBlock("sun");
  ASSERT_NE(sun, nullptr);
  platform::LogCapture log;
  EXPECT_TRUE(GameSession::TapBlock(world, *sun, frame));
  EXPECT_TRUE(log.Contains("Load game : sun"));
}

// Fingers spreading by 40 pixels in all zoom in by 10; the finger left down then drags on from
// where it is, without a jump.
TEST_F(PanZoomTest, APinchZoomsAndTheFingerLeftDownTakesUpTheDrag) {
  rig->ZoomAmount = 100.0f;
  const glm::vec2 a(300.0f, 640.0f);
  const glm::vec2 b(420.0f, 640.0f);
  input().SetTouch(kFinger, a);
  input().SetTouch(kSecondFinger, b);
  frame();
  input().SetTouch(kFinger, a - glm::vec2(20.0f, 0.0f));
  input().SetTouch(kSecondFinger, b + glm::vec2(20.0f, 0.0f));
  frame();
  EXPECT_FLOAT_EQ(rig->ZoomAmount, 90.0f);

  Release(kSecondFinger);
  const glm::vec3 before = Rig();
  frame();
  frame();
  EXPECT_NEAR(glm::distance(Rig(), before), 0.0f, 1e-3f) << "no jump after the pinch";
  const glm::vec2 at = a - glm::vec2(20.0f, 0.0f);
  const glm::vec3 touched = UnderFinger();
  MoveTo(at, at + glm::vec2(0.0f, 120.0f), 6);
  frame();
  EXPECT_NEAR(glm::distance(UnderFinger(), touched), 0.0f, 0.05f);
  Release();
}

TEST_F(PanZoomTest, NothingMovesWhileTheMapIsLocked) {
  MapManager::instance->LockInteract = true;
  const glm::vec3 before = Rig();
  const float zoom = rig->ZoomAmount;
  const glm::vec2 centre(360.0f, 640.0f);
  Press(centre);
  MoveTo(centre, centre + glm::vec2(200.0f, 200.0f), 5);
  input().SetWheel(0.5f);
  frame();
  Release();
  EXPECT_EQ(Rig(), before);
  EXPECT_FLOAT_EQ(rig->ZoomAmount, zoom);
  EXPECT_FALSE(rig->moving);
}

}  // namespace
