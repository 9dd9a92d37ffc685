// The level camera: the orthographic fit of a box, projection blends (ends, interruptions, the
// ease at the mid point, clamping), the perspective switcher and the zoom-out button threshold.
#include "map/camera_fit.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include "map/map_manager.h"
#include "map/matrix_blender.h"
#include "map/perspective_switcher.h"
#include "map/zoom_out_show_up_level.h"
#include "platform/core/frame.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/render.h"
#include "platform/storage/storage.h"
#include "publisher/remote_config.h"

namespace {

// Compares entry by entry, column first as glm stores them, so a failure names the entry that is
// off. An eps of 0 demands equal values.
void ExpectMatrixNear(const glm::mat4& actual, const glm::mat4& expected, float eps,
                      const std::string& what = "") {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      EXPECT_NEAR(actual[c][r], expected[c][r], eps) << what << " [" << c << "][" << r << "]";
}

// A matrix whose 16 entries all differ, to see each entry blended on its own.
glm::mat4 Numbered(float base) {
  // Entry [c][r] is base + 4c + r: with base 1, column 2 row 3 holds 1 + 8 + 3 = 12.
  glm::mat4 m(0.0f);
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) m[c][r] = base + static_cast<float>(c * 4 + r);
  return m;
}

TEST(MatrixLerp, BlendsEachEntryAndClampsTime) {
  const glm::mat4 from = Numbered(0.0f);
  // Tripling alone would leave entry [0][0] at 0 in both matrices and its blend untested; the
  // added identity moves it to 1. Entry [0][1] goes from 1 to 3, so at time 0.25 it must be 1 +
  // 0.25 x 2 = 1.5.
  const glm::mat4 to = Numbered(0.0f) * 3.0f + glm::mat4(1.0f);
  struct Case {
    float time;
    float expectedFraction;
  };
  // The times -2 and 4 lie outside the blend and must give its two ends, not values beyond them.
  const Case cases[] = {{-2.0f, 0.0f}, {0.0f, 0.0f}, {0.25f, 0.25f}, {1.0f, 1.0f}, {4.0f, 1.0f}};
  for (const Case& c : cases) {
    const glm::mat4 blended = MatrixBlender::MatrixLerp(from, to, c.time);
    for (int col = 0; col < 4; ++col)
      for (int row = 0; row < 4; ++row)
        EXPECT_FLOAT_EQ(blended[col][row],
                        from[col][row] + c.expectedFraction * (to[col][row] - from[col][row]))
            << "time " << c.time;
  }
}

// A main camera and a level camera fitter on an object of its own.
class CameraFitTest : public ::testing::Test {
 protected:
  // The main camera has to exist before MakeFit runs, because the fitter takes it over when it is
  // enabled. The field of view and the clip planes set here return in the expected matrices of the
  // fit test.
  void SetUp() override {
    platform::GameObject& cameraObject = world.CreateObject("Main Camera");
    cameraObject.SetTag("MainCamera");
    mainCamera = &cameraObject.AddComponent<platform::Camera>();
    mainCamera->fieldOfView = 50.0f;
    mainCamera->nearClipPlane = 0.5f;
    mainCamera->farClipPlane = 200.0f;
  }

  // Builds the object inactive, so that the blender and the virtual camera are in place before
  // activation enables the fitter. The virtual camera starts disabled, which lets a test see the
  // switch turn it on.
  CameraFit& MakeFit() {
    platform::GameObject& object = world.CreateObject("OrthoCamera", nullptr, false);
    blender = &object.AddComponent<MatrixBlender>();
    CameraFit& fit = object.AddComponent<CameraFit>();
    virtualCamera = &object.AddComponent<platform::VirtualCamera>();
    virtualCamera->SetEnabled(false);
    fit.Camera = virtualCamera;
    object.SetActive(true);
    return fit;
  }

  // Must stay above the driver, whose initialiser takes a reference to it.
  platform::World world;
  platform::FixedStepDriver driver{world};
  platform::Camera* mainCamera = nullptr;
  MatrixBlender* blender = nullptr;
  platform::VirtualCamera* virtualCamera = nullptr;
};

TEST_F(CameraFitTest, EnablingTakesTheBlenderTheMainCameraAndItsFieldOfView) {
  CameraFit& fit = MakeFit();
  EXPECT_EQ(fit.blender.get(), blender);
  EXPECT_EQ(fit.m_camera.get(), mainCamera);
  EXPECT_EQ(blender->m_camera.get(), mainCamera);
  // The size comes from the main camera's 50 degrees set in SetUp, not from a value given to the
  // fitter.
  EXPECT_FLOAT_EQ(fit.PerspectiveSize, 50.0f);
}

TEST_F(CameraFitTest, FollowsTheTargetCentreAtHeightFiveAfterTheTicks) {
  CameraFit& fit = MakeFit();
  // The centre's height of 1 must not reach the result: x and z are followed, while y is held at
  // 5.
  fit.targetBounds = platform::Bounds(glm::vec3(3.0f, 1.0f, -7.0f), glm::vec3(4.0f));
  driver.Step();
  EXPECT_EQ(fit.transform().position(), glm::vec3(3.0f, 5.0f, -7.0f));
}

// The expected size is half the height shown, as orthographic projections take it, so a margin
// height of 10 gives 5 unless the width forces more.
struct FitCase {
  const char* name;
  int width, height;
  float boxWidth;
  float heightMargin;
  float expectedOrthoSize;
};

TEST_F(CameraFitTest, FitShowsTheMarginHeightAndWidensForABoxTooWideForTheScreen) {
  // In the other rows the margin height rules. A box 4 wide needs 4 / 10 = 0.4, below 0.50625.
  // Landscape leaves 1152 / 720 = 1.6 against 0.8. A margin of 40 needs only 8 / 40 = 0.2, so the
  // size is 40 / 2 = 20.
  const FitCase cases[] = {
      // 720 x 1280 leaves 648 px of width: aspect 0.50625 < 8 / 10, so the box's width rules.
      {"narrow portrait", 720, 1280, 8.0f, 10.0f, 8.0f / (2.0f * 0.50625f)},
      {"box fits in portrait", 720, 1280, 4.0f, 10.0f, 5.0f},
      {"landscape", 1280, 720, 8.0f, 10.0f, 5.0f},
      {"zoomed-out margin", 720, 1280, 8.0f, 40.0f, 20.0f},
  };
  CameraFit& fit = MakeFit();
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.name);
    mainCamera->pixelWidth = c.width;
    mainCamera->pixelHeight = c.height;
    fit.targetBounds = platform::Bounds(glm::vec3(0.0f), glm::vec3(c.boxWidth, 0.0f, 12.0f));
    fit.HeightMarginPercentage = c.heightMargin;
    // With a blend time of zero the matrices can be checked without running a frame.
    fit.SwitchCamera(true, 0.0f);

    EXPECT_NEAR(fit.OrthoSize(), c.expectedOrthoSize, 1e-4f);
    // This is the ratio of the whole screen, without the margin, as the projection itself uses it.
    // For the narrow case the size is about 7.90, so the screen shows 2 x 7.90 x 0.5625 = 8.89
    // units across, and 90 percent of that is the box's 8.
    const float aspect = static_cast<float>(c.width) / static_cast<float>(c.height);
    // The box's full width fits in the screen width left after the 10 percent margin.
    EXPECT_GE(2.0f * fit.OrthoSize() * aspect * 0.9f, c.boxWidth - 1e-4f);
    const float size = fit.OrthoSize();
    ExpectMatrixNear(fit.orthoMatrix(),
                     glm::orthoRH_NO(-size * aspect, size * aspect, -size, size, 0.5f, 200.0f),
                     1e-6f, "ortho");
    ExpectMatrixNear(fit.perspectiveMatrix(),
                     glm::perspectiveRH_NO(glm::radians(50.0f), aspect, 0.5f, 200.0f), 1e-6f,
                     "perspective");
    ExpectMatrixNear(mainCamera->projectionMatrix(), fit.orthoMatrix(), 0.0f, "shown at once");
  }
}

TEST_F(CameraFitTest, ABlendEndsExactlyOnItsTargetAndTogglesTheVirtualCamera) {
  CameraFit& fit = MakeFit();
  fit.targetBounds = platform::Bounds(glm::vec3(0.0f), glm::vec3(8.0f, 0.0f, 12.0f));
  // Taken before the switch, to show that starting a blend changes nothing until a frame has run.
  const glm::mat4 start = mainCamera->projectionMatrix();

  fit.SwitchCamera(true, 1.0f);
  EXPECT_TRUE(virtualCamera->enabled());
  EXPECT_EQ(mainCamera->projectionMatrix(), start) << "a blend starts where the camera is";
  driver.RunFor(0.5f);
  EXPECT_NE(mainCamera->projectionMatrix(), start);
  EXPECT_NE(mainCamera->projectionMatrix(), fit.orthoMatrix());
  // Brings the total to 1.1 s, past the end of the one-second blend. The comparison is exact, so
  // the last frame must set the target itself and not a value close to it.
  driver.RunFor(0.6f);
  EXPECT_EQ(mainCamera->projectionMatrix(), fit.orthoMatrix());

  // The way back must also switch the virtual camera off at once, not when the blend ends.
  fit.SwitchCamera(false, 1.0f);
  EXPECT_FALSE(virtualCamera->enabled());
  driver.RunFor(1.1f);
  EXPECT_EQ(mainCamera->projectionMatrix(), fit.perspectiveMatrix());
}

TEST_F(CameraFitTest, AnInstantSwitchRightAfterASlowOneLeavesPerspectiveAtOnce) {
  CameraFit& fit = MakeFit();
  fit.targetBounds = platform::Bounds(glm::vec3(0.0f), glm::vec3(8.0f, 0.0f, 12.0f));
  fit.SwitchCamera(true, 0.0f);
  fit.SwitchCamera(false, 1.0f);
  // Gives the slow blend a frame of its own, so the instant switch has a running blend to stop.
  driver.Step();
  fit.SwitchCamera(false, 0.0f);
  EXPECT_EQ(mainCamera->projectionMatrix(), fit.perspectiveMatrix());
  // A blend still alive would write its own matrix over the camera's in these frames.
  driver.Step(5);
  EXPECT_EQ(mainCamera->projectionMatrix(), fit.perspectiveMatrix())
      << "the slow blend was stopped";
}

TEST_F(CameraFitTest, AnInterruptingBlendStartsFromWhatTheCameraShows) {
  CameraFit& fit = MakeFit();
  fit.targetBounds = platform::Bounds(glm::vec3(0.0f), glm::vec3(8.0f, 0.0f, 12.0f));
  fit.SwitchCamera(true, 1.0f);
  driver.RunFor(0.25f);
  // The interrupted matrix is neither of the two ends. Starting the new blend from the
  // orthographic matrix instead would show as a jump in the next check.
  const glm::mat4 midway = mainCamera->projectionMatrix();
  fit.SwitchCamera(false, 1.0f);
  EXPECT_EQ(mainCamera->projectionMatrix(), midway);
  driver.Step();
  // One frame into the slow-start blend back: still almost where it was.
  ExpectMatrixNear(mainCamera->projectionMatrix(), midway, 1e-6f);
}

TEST_F(CameraFitTest, EaseEightIsFastFirstWhenReversedAndSlowFirstOtherwise) {
  // Called for its side effect: it makes the blender and gives it the main camera.
  MakeFit();
  const glm::mat4 a = Numbered(1.0f);
  const glm::mat4 b = Numbered(1.0f) * -2.0f;
  struct Case {
    bool reverse;
    float fractionAtHalf;
  };
  // The ease raises time to the eighth power. At half time 0.5^8 is about 0.004, so the plain
  // blend has hardly moved, while the reversed one is at 1 - 0.004 = 0.996.
  const Case cases[] = {{true, 1.0f - std::pow(0.5f, 8.0f)}, {false, std::pow(0.5f, 8.0f)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reverse ? "reversed" : "not reversed");
    // Puts the start matrix back for each case, since the case before ends on b.
    mainCamera->SetProjectionOverride(a);
    blender->BlendToMatrix(b, 1.0f, 8.0f, c.reverse);
    driver.Step(30);  // half a second
    ExpectMatrixNear(mainCamera->projectionMatrix(),
                     MatrixBlender::MatrixLerp(a, b, c.fractionAtHalf), 1e-3f);
    // Makes 61 frames in all, one more than the second needs at 60 frames a second.
    driver.Step(31);
    EXPECT_EQ(mainCamera->projectionMatrix(), b);
  }
}

TEST_F(CameraFitTest, TheBlendRunsOnGameTime) {
  MakeFit();
  const glm::mat4 a = Numbered(1.0f);
  mainCamera->SetProjectionOverride(a);
  // With the scale at 0 a whole second of frames passes, twice the blend's length, and none of it
  // may count.
  world.time().timeScale = 0.0f;
  blender->BlendToMatrix(Numbered(5.0f), 0.5f, 8.0f, false);
  driver.RunFor(1.0f);
  EXPECT_EQ(mainCamera->projectionMatrix(), a) << "paused game clock";
  world.time().timeScale = 1.0f;
  // The blend resumes where it stood and needs its full half second of game time; 0.6 s covers
  // that.
  driver.RunFor(0.6f);
  EXPECT_EQ(mainCamera->projectionMatrix(), Numbered(5.0f));
}

// ---- Perspective switcher ---------------------------------------------------------------------

TEST(PerspectiveSwitcherTest, StartsOrthographicAndTogglesWithTheSpaceKey) {
  platform::World world;
  platform::FixedStepDriver driver(world);
  // Created inactive so that the camera, the blender and the key hook are set before the switcher
  // first runs.
  platform::GameObject& object = world.CreateObject("Camera", nullptr, false);
  platform::Camera& camera = object.AddComponent<platform::Camera>();
  object.AddComponent<MatrixBlender>();
  PerspectiveSwitcher& switcher = object.AddComponent<PerspectiveSwitcher>();
  bool spaceDown = false;
  switcher.SpaceKeyDown = [&spaceDown] { return spaceDown; };
  object.SetActive(true);
  driver.Step();

  // The test sets no screen size or clip planes, so the expected matrix rests on the defaults: a
  // half height of 50 and a half width of 50 x 0.5625 = 28.125.
  const float aspect = 720.0f / 1280.0f;
  EXPECT_TRUE(switcher.orthoOn);
  ExpectMatrixNear(camera.projectionMatrix(),
                   glm::orthoRH_NO(-50.0f * aspect, 50.0f * aspect, -50.0f, 50.0f, 0.3f, 1000.0f),
                   1e-6f);

  spaceDown = true;
  driver.Step();
  // Released after one frame, so the hook reports a single press and the blend can run out
  // undisturbed.
  spaceDown = false;
  EXPECT_FALSE(switcher.orthoOn);
  driver.RunFor(1.1f);
  EXPECT_EQ(camera.projectionMatrix(), switcher.perspective);

  spaceDown = true;
  driver.Step();
  spaceDown = false;
  driver.RunFor(1.1f);
  EXPECT_TRUE(switcher.orthoOn);
  EXPECT_EQ(camera.projectionMatrix(), switcher.ortho);
}

// ---- Zoom-out button threshold ----------------------------------------------------------------

class ZoomOutShowUpLevelTest : public ::testing::Test {
 protected:
  // The store and the remote configuration are shared by the whole process, so both are emptied
  // before the map is created, or values from an earlier test could decide the outcome.
  void SetUp() override {
    platform::Store().DeleteAll();
    RemoteConfig::GetInstance().ClearForTesting();
    map = &world.CreateObject("Map").AddComponent<MapManager>();
    button = &world.CreateObject("ZoomOutButton", nullptr, false);
  }
  // Keeps the thresholds set in these tests from reaching the tests that run later.
  void TearDown() override { RemoteConfig::GetInstance().ClearForTesting(); }

  // The button is assigned while the object is still inactive; activation then enables the
  // component, which reads its threshold at that moment. A remote value must therefore be set
  // before this call.
  ZoomOutShowUpLevel& MakeShower() {
    platform::GameObject& object = world.CreateObject("Shower", nullptr, false);
    ZoomOutShowUpLevel& shower = object.AddComponent<ZoomOutShowUpLevel>();
    shower.ZoomOutButton = button;
    object.SetActive(true);
    return shower;
  }

  platform::World world;
  platform::FixedStepDriver driver{world};
  MapManager* map = nullptr;
  platform::GameObject* button = nullptr;
};

TEST_F(ZoomOutShowUpLevelTest, WithTheDefaultOneTheButtonWaitsForTheFirstPicture) {
  ZoomOutShowUpLevel& shower = MakeShower();
  EXPECT_EQ(shower.ShowUpLevel, 1);
  driver.Step(3);
  EXPECT_FALSE(button->activeSelf());
  // The count of completed pictures goes from 0 to 1 and reaches the threshold; the next tick
  // shows the button.
  map->CompletedPixelArtIds.push_back("heart");
  driver.Step();
  EXPECT_TRUE(button->activeSelf());
  EXPECT_FALSE(shower.enabled()) << "it stops ticking once shown";
}

TEST_F(ZoomOutShowUpLevelTest, ReadsTheRemoteThresholdEachTimeItIsEnabled) {
  RemoteConfig::GetInstance().SetForTesting("ZoomOutButtonShowLevel", "2");
  // One picture against a threshold of 2 keeps the button hidden, and the second picture brings it
  // up.
  map->CompletedPixelArtIds = {"heart"};
  ZoomOutShowUpLevel& shower = MakeShower();
  driver.Step(2);
  EXPECT_FALSE(button->activeSelf());
  map->CompletedPixelArtIds.push_back("cat");
  driver.Step();
  EXPECT_TRUE(button->activeSelf());

  // Hidden by hand, because the component has stopped ticking after showing it. Enabling it again
  // must read the new threshold at once, before any frame, and 2 pictures against 5 then leave the
  // button hidden.
  button->SetActive(false);
  RemoteConfig::GetInstance().SetForTesting("ZoomOutButtonShowLevel", "5");
  shower.SetEnabled(true);
  EXPECT_EQ(shower.ShowUpLevel, 5);
  driver.Step(2);
  EXPECT_FALSE(button->activeSelf());
}

}  // namespace
