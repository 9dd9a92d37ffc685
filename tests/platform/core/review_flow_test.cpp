// The stand-in review flow: tickets, failures, completion at once or after frames, launches
// recorded, and the wait a routine uses.
#include <gtest/gtest.h>

#include <memory>

#include "platform/core/log.h"
#include "platform/core/review_flow.h"
#include "platform/core/routine.h"
#include "platform/core/world.h"

using platform::ReviewClient;
using platform::ReviewFlow;
using platform::ReviewInfo;
using platform::World;

namespace {

struct ReviewFlowTest : testing::Test {
  // The flow is one shared instance, so simulated failures, frame delays and counts would carry
  // over from one test to the next without a reset on both sides.
  void SetUp() override { ReviewFlow::Instance().ResetForTesting(); }
  void TearDown() override { ReviewFlow::Instance().ResetForTesting(); }
  World world;
  platform::LogCapture log;
};

// Waits for an operation and counts the frames it took.
class ReviewFlowWaiter : public platform::Behaviour {
 public:
  bool done = false;
  int resumedAtFrame = -1;
  // Takes the shared pointer by value, so the routine's own frame keeps the operation alive while
  // it is suspended.
  Routine Wait(std::shared_ptr<const platform::ReviewOperation> operation) {
    co_await platform::WaitForReview(operation);
    done = true;
    resumedAtFrame = world().time().frameCount;
  }
};

}  // namespace

TEST_F(ReviewFlowTest, ARequestYieldsATicketThatLaunchesAtOnceByDefault) {
  ReviewClient client(world);
  EXPECT_EQ(ReviewFlow::Instance().clientsMade(), 1);
  auto request = client.RequestReviewFlow();
  // An assertion that stops the test, as is the one on the result, which is dereferenced further
  // down.
  ASSERT_TRUE(request->IsDone());
  EXPECT_TRUE(request->Error().empty());
  ASSERT_TRUE(request->Result().has_value());
  EXPECT_EQ(ReviewFlow::Instance().requests(), 1);

  auto launch = client.LaunchReviewFlow(*request->Result());
  EXPECT_TRUE(launch->IsDone());
  EXPECT_TRUE(launch->Error().empty());
  EXPECT_FALSE(launch->Result().has_value()) << "a launch hands out nothing";
  EXPECT_EQ(ReviewFlow::Instance().launches(), std::vector<int>{request->Result()->id});
  EXPECT_TRUE(log.Contains("Review flow: launched"));
}

TEST_F(ReviewFlowTest, AFailedRequestGivesAnErrorAndNoTicket) {
  ReviewFlow::Instance().SimulateRequestFailures(true);
  ReviewClient client(world);
  auto request = client.RequestReviewFlow();
  EXPECT_TRUE(request->IsDone());
  EXPECT_FALSE(request->Error().empty());
  EXPECT_FALSE(request->Result().has_value());
  // A failed request still counts as a request.
  EXPECT_EQ(ReviewFlow::Instance().requests(), 1);
}

TEST_F(ReviewFlowTest, ALaunchWithATicketNeverHandedOutFailsAndIsNotRecorded) {
  ReviewClient client(world);
  // The ticket is made by hand instead of coming from a request, so the flow does not know its id.
  // The launch completes at once, but with an error.
  auto launch = client.LaunchReviewFlow(ReviewInfo{42});
  EXPECT_TRUE(launch->IsDone());
  EXPECT_FALSE(launch->Error().empty());
  EXPECT_TRUE(ReviewFlow::Instance().launches().empty());
  EXPECT_TRUE(log.Contains(platform::LogLevel::Error, "ticket 42"));
}

TEST_F(ReviewFlowTest, OperationsCompleteTheSetNumberOfFramesAfterTheyBegan) {
  ReviewFlow::Instance().CompleteAfterFrames(3);
  ReviewClient client(world);
  // Moves the frame count to 1 first, so the frames are counted from when the operation began and
  // not from the start of the world.
  world.RunFrame(1.0f / 60.0f);
  auto request = client.RequestReviewFlow();
  EXPECT_FALSE(request->IsDone());
  EXPECT_FALSE(request->Result().has_value()) << "no ticket while it runs";
  auto& waiter = world.CreateObject("Waiter").AddComponent<ReviewFlowWaiter>();
  waiter.StartRoutine(waiter.Wait(request));
  const int began = world.time().frameCount;
  // Two of the three frames pass with the request still open.
  for (int frame = 1; frame <= 2; ++frame) {
    world.RunFrame(1.0f / 60.0f);
    EXPECT_FALSE(request->IsDone()) << frame;
  }
  world.RunFrame(1.0f / 60.0f);
  EXPECT_TRUE(request->IsDone());
  EXPECT_TRUE(request->Result().has_value());
  EXPECT_TRUE(waiter.done);
  // The request began at frame 1, so the waiter resumes in frame 4, the same frame in which the
  // operation completes.
  EXPECT_EQ(waiter.resumedAtFrame, began + 3);
}
