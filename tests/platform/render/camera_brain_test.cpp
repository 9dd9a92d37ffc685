// The camera brain: which virtual camera is live, the eased blend between two of them (quicker
// while motion is reduced), the damped follow of a moving target, and a projection override that
// keeps the lens.
#include "platform/render/camera_brain.h"

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/frame.h"
#include "platform/core/world.h"
#include "platform/motion/motion_preference.h"
#include "platform/render/camera.h"
#include "platform/render/render.h"

namespace {


// One world holds the main camera and its brain. Tests add virtual cameras to that world, step the
// driver and read back the pose and lens that the brain has given the camera.
class CameraBrainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::GameObject& object = world.CreateObject("Main Camera");
    object.SetTag("MainCamera");
    camera = &object.AddComponent<platform::Camera>();
    brain = &object.AddComponent<platform::CameraBrain>();
  }

  // The new camera is enabled from the start and competes at once, so a test that needs a later
  // switch disables it before the first Step.
  platform::VirtualCamera& Virtual(const char* name, int priority, const glm::vec3& position,
                                   float fieldOfView = 60.0f) {
    platform::GameObject& object = world.CreateObject(name);
    object.transform().SetPosition(position);
    auto& virtualCamera = object.AddComponent<platform::VirtualCamera>();
    virtualCamera.priority = priority;
    virtualCamera.fieldOfView = fieldOfView;
    return virtualCamera;
  }

  glm::vec3 CameraPosition() const { return camera->transform().position(); }

  platform::World world;
  platform::FixedStepDriver driver{world, kStep};
  platform::Camera* camera = nullptr;
  platform::CameraBrain* brain = nullptr;
};

TEST_F(CameraBrainTest, TheLiveCameraIsTheActiveEnabledOneWithTheHighestPriority) {
  platform::VirtualCamera& low = Virtual("Low", 5, {1, 0, 0});
  platform::VirtualCamera& high = Virtual("High", 30, {2, 0, 0});
  platform::VirtualCamera& middle = Virtual("Middle", 10, {3, 0, 0});
  platform::VirtualCamera& tie = Virtual("Tie", 30, {4, 0, 0});
  struct Case {
    const char* what;
    std::function<void()> change;
    platform::VirtualCamera* expected;
  };
  // The changes add up and are not undone, so the order of the cases matters. Priorities 5, 30, 10
  // and 30 give High, then Tie once High is disabled, then Middle with 10 and at last Low with 5.
  const Case cases[] = {
      {"highest, the first of a tie", [] {}, &high},
      {"highest disabled", [&] { high.SetEnabled(false); }, &tie},
      {"highest's object inactive", [&] { tie.gameObject().SetActive(false); }, &middle},
      {"only the lowest left", [&] { middle.SetEnabled(false); }, &low},
  };
  for (const Case& c : cases) {
    c.change();
    EXPECT_EQ(brain->PickLive(), c.expected) << c.what;
  }
  driver.Step();
  EXPECT_EQ(brain->live(), &low);
  EXPECT_EQ(CameraPosition(), glm::vec3(1, 0, 0)) << "the first live camera is taken at once";
}

TEST_F(CameraBrainTest, SwitchingBlendsPoseAndLensWithAnEaseInOutAndEndsOnTheNewCamera) {
  Virtual("Near", 10, {0, 0, 0}, 40.0f);
  platform::VirtualCamera& far = Virtual("Far", 20, {10, 0, 0}, 80.0f);
  far.transform().SetEulerAngles({90.0f, 0.0f, 0.0f});
  // Off before the first step, so that Near goes live first and enabling Far later is a real
  // switch. Otherwise Far would be the first live camera and be taken without a blend.
  far.SetEnabled(false);
  driver.Step();
  ASSERT_EQ(CameraPosition(), glm::vec3(0.0f));
  EXPECT_FLOAT_EQ(camera->fieldOfView, 40.0f);

  far.SetEnabled(true);
  // A quarter of the way in time the eased blend has covered less than a quarter of the way;
  // at the midpoint, exactly half of it.
  const int frames = static_cast<int>(platform::VirtualCamera::kDefaultBlendSeconds / kStep + 0.5f);
  // With 30 steps, for instance, the quarter is 7 and the half 15. A remainder of 2 also makes the
  // count even, so frames / 2 is exactly the midpoint.
  ASSERT_EQ(frames % 4, 2) << "the quarter below rounds down";
  const int quarter = frames / 4;
  driver.Step(quarter);
  EXPECT_TRUE(brain->blending());
  EXPECT_GT(CameraPosition().x, 0.0f);
  EXPECT_LT(CameraPosition().x, 2.5f);
  driver.Step(frames / 2 - quarter);
  EXPECT_NEAR(CameraPosition().x, 5.0f, 0.05f);
  EXPECT_NEAR(camera->fieldOfView, 60.0f, 0.2f);
  // The near camera is unrotated, so the angle of this rotation is the turn made so far: half of
  // Far's 90 degrees.
  const float halfTurn = glm::degrees(glm::angle(camera->transform().rotation()));
  EXPECT_NEAR(halfTurn, 45.0f, 0.5f);

  // The other half and one step to spare, after which the position must equal Far's exactly, with
  // nothing left over from the blend.
  driver.Step(frames / 2 + 1);
  EXPECT_FALSE(brain->blending());
  EXPECT_EQ(CameraPosition(), glm::vec3(10, 0, 0));
  EXPECT_FLOAT_EQ(camera->fieldOfView, 80.0f);
  const glm::vec3 forward = camera->transform().forward();
  EXPECT_NEAR(forward.y, -1.0f, 1e-4f) << "looking straight down like the overview camera";
}

// While less motion is asked for, a switch of views blends in half the time, to the same end.
TEST_F(CameraBrainTest, WhileMotionIsReducedTheBlendTakesHalfTheTime) {
  Virtual("Near", 10, {0, 0, 0});
  platform::VirtualCamera& far = Virtual("Far", 20, {10, 0, 0});
  far.SetEnabled(false);
  driver.Step();
  // Set through a static call, not on this world, and ahead of the switch so that the blend is a
  // reduced one from its first step.
  platform::MotionPreference::SetReduced(true);
  far.SetEnabled(true);
  const int frames = static_cast<int>(platform::VirtualCamera::kDefaultBlendSeconds / kStep + 0.5f);
  // The checks close in on half the full blend from both sides: of 30 steps, 13 must still be
  // blending and 16 must be done.
  driver.Step(frames / 2 - 2);
  EXPECT_TRUE(brain->blending());
  driver.Step(3);
  EXPECT_FALSE(brain->blending());
  EXPECT_EQ(CameraPosition(), glm::vec3(10, 0, 0));
  // Put back so that later tests in the same process blend at full length. The checks above are
  // EXPECTs, which carry on after a failure, so this line is still reached.
  platform::MotionPreference::SetReduced(false);
}

// A cut asked for applies to the next change only: the one after blends again.
TEST_F(CameraBrainTest, ACutTakesTheNextCameraAtOnceAndOnlyThatOne) {
  platform::VirtualCamera& near = Virtual("Near", 10, {0, 0, 0});
  platform::VirtualCamera& far = Virtual("Far", 20, {10, 0, 0});
  far.SetEnabled(false);
  driver.Step();
  brain->CutToNext();
  driver.Step();
  EXPECT_EQ(CameraPosition(), glm::vec3(0.0f)) << "no change yet: the cut waits for one";
  far.SetEnabled(true);
  driver.Step();
  EXPECT_FALSE(brain->blending());
  EXPECT_EQ(CameraPosition(), glm::vec3(10, 0, 0));
  far.SetEnabled(false);
  driver.Step();
  EXPECT_TRUE(brain->blending()) << "back to the near camera with a blend";
  // One step into the way back from 10 to 0 the camera must still be nearer to Far; a cut would
  // have put it at 0.
  EXPECT_GT(CameraPosition().x, 5.0f);
  (void)near;
}

TEST_F(CameraBrainTest, AFollowCameraTrailsItsTargetSmoothlyAndLooksAtIt) {
  platform::GameObject& target = world.CreateObject("Target");
  platform::VirtualCamera& follow = Virtual("Follow", 10, {0, 0, 0});
  follow.follow = &target;
  follow.followOffset = {0.0f, 10.0f, 8.0f};
  driver.Step();
  EXPECT_EQ(CameraPosition(), glm::vec3(0.0f, 10.0f, 8.0f));
  // The offset is constant, so from its resting place the camera sees the target along the negated
  // offset. Both vectors have length 1, so a dot product of 1 means the same direction.
  const glm::vec3 toTarget = glm::normalize(-follow.followOffset);
  EXPECT_NEAR(glm::dot(camera->transform().forward(), toTarget), 1.0f, 1e-5f);

  // The target jumps: the camera moves toward it over a few frames, not at once, and never
  // overshoots; after a second and a half it has all but arrived.
  target.transform().SetPosition({5.0f, 0.0f, 0.0f});
  driver.Step();
  float previous = CameraPosition().x;
  EXPECT_GT(previous, 0.0f);
  EXPECT_LT(previous, 5.0f);
  for (int i = 0; i < 90; ++i) {
    driver.Step();
    EXPECT_GE(CameraPosition().x, previous);
    EXPECT_LE(CameraPosition().x, 5.0f);
    previous = CameraPosition().x;
  }
  EXPECT_NEAR(CameraPosition().x, 5.0f, 0.01f);
  EXPECT_NEAR(CameraPosition().y, 10.0f, 1e-4f);
  EXPECT_NEAR(glm::dot(camera->transform().forward(), toTarget), 1.0f, 1e-5f)
      << "the follow camera moves without turning";
}

TEST_F(CameraBrainTest, AProjectionOverrideKeepsTheLensWhileThePoseStillFollows) {
  platform::VirtualCamera& first = Virtual("First", 10, {0, 0, 0}, 40.0f);
  platform::VirtualCamera& second = Virtual("Second", 20, {3, 0, 0}, 90.0f);
  second.SetEnabled(false);
  driver.Step();
  const glm::mat4 ortho = glm::orthoRH_NO(-5.0f, 5.0f, -5.0f, 5.0f, 0.3f, 100.0f);
  camera->SetProjectionOverride(ortho);
  second.SetEnabled(true);
  driver.Step(120);
  EXPECT_EQ(CameraPosition(), glm::vec3(3, 0, 0));
  EXPECT_FLOAT_EQ(camera->fieldOfView, 40.0f) << "the lens stays the one before the override";
  EXPECT_EQ(camera->projectionMatrix(), ortho);
  (void)first;
}

TEST_F(CameraBrainTest, AVirtualCameraCreatedLaterIsFoundAtOnceAndDestroyedOnesAreLetGo) {
  Virtual("First", 10, {0, 0, 0});
  driver.Step();
  // The brain has already run once before this camera exists, so a list of cameras gathered only
  // on that first step would miss it.
  platform::VirtualCamera& later = Virtual("Later", 20, {6, 0, 0});
  driver.Step();
  EXPECT_EQ(brain->live(), &later);
  world.Destroy(later.gameObject());
  driver.Step(2);
  ASSERT_NE(brain->live(), nullptr);
  // Compared by name, as the test kept no reference to the first camera, and later refers to a
  // destroyed one by now.
  EXPECT_EQ(brain->live()->gameObject().name(), "First");
}

TEST_F(CameraBrainTest, NoLiveCameraLeavesTheCameraWhereItIs) {
  camera->transform().SetPosition({1.0f, 2.0f, 3.0f});
  platform::VirtualCamera& only = Virtual("Only", 10, {7, 7, 7});
  // Disabled before the first step, so no camera has ever been live. Its position differs from the
  // one set by hand, so using it anyway would show.
  only.SetEnabled(false);
  driver.Step(3);
  EXPECT_EQ(CameraPosition(), glm::vec3(1.0f, 2.0f, 3.0f));
  EXPECT_EQ(brain->live(), nullptr);
}

}  // namespace
