// The rating prompt as the map carries it: built by its layout, shown, answered with a star
// tap, the store's review flow for four or five stars, the answer stored under "Rated" and kept
// across runs, and the player held while it is open.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "app/rate_layout.h"
#include "game/game_manager.h"
#include "platform/core/frame.h"
#include "platform/core/log.h"
#include "platform/core/review_flow.h"
#include "platform/core/world.h"
#include "platform/motion/tween.h"
#include "platform/storage/storage.h"
#include "platform/ui/ui.h"
#include "services/rate_screen.h"
#include "support/level_fixture.h"

using platform::ReviewFlow;

namespace {

// An absent key reads as 0, the same as not answered. Tests compare this with the screen's own
// `voted` to see that the answer reached the store and not just the object.
int StoredRated() {
  return platform::Store().GetInt(RateScreen::kRatedKey, 0);
}

// The prompt's parts as a test reaches them.
struct RatePrompt {
  // The world is held by reference, so it must outlive the prompt. It is declared before `driver`,
  // whose initializer uses it.
  platform::World& world;
  platform::FixedStepDriver driver{world};

  explicit RatePrompt(platform::World& w) : world(w) { app::BuildRateScreen(world); }

  // Found through the static instance, not through `world`, so the helpers below act on whichever
  // prompt currently holds that instance.
  RateScreen& screen() const { return *RateScreen::instance; }
  bool Open() const { return screen().RateUI && screen().RateUI->activeSelf(); }
  // `k` counts from 0, and `at` throws for an index outside the list instead of reading past it.
  platform::Transform& Star(int k) const { return screen().stars.at(size_t(k))->transform(); }
  // Reads the image on the star's first child, from 0 (unlit) to 1 (fully lit). The layout has to
  // keep the fill image as child 0 for this to work.
  float Fill(int k) const {
    return Star(k).GetChild(0)->gameObject().GetComponent<platform::UIImage>()->fillAmount;
  }
  /// Taps the star of count `stars` (1 to 5) as a finger would.
  bool Tap(int stars) const {
    // Star counts start at 1 and indices at 0: `Tap(3)` presses the button at index 2.
    return Star(stars - 1).gameObject().GetComponent<platform::UIButton>()->Press();
  }
  /// Steps frames until the panel is hidden (at most `seconds`); true if it was.
  bool RunUntilHidden(float seconds = 5.0f) {
    return driver.RunUntil([this] { return !Open(); }, seconds);
  }
};

// A plain world (the map with no level loaded), a fresh store and review flow.
struct RateScreenTest : testing::Test {
  // The store and the review flow are shared by the whole process, so both are cleared before a
  // prompt exists. Building is left to `Build()`, which lets a test first set a stored answer, a
  // delay or a failure that the prompt meets in its first frame.
  RateScreenTest() {
    platform::Store().DeleteAll();
    ReviewFlow::Instance().ResetForTesting();
  }
  // Runs while the world and prompt still exist, and keeps a delay or simulated failure from
  // leaking into the next test.
  ~RateScreenTest() override { ReviewFlow::Instance().ResetForTesting(); }
  void Build() {
    prompt.emplace(world);
    prompt->driver.Step();  // the first frame starts everything
  }
  platform::LogCapture log;
  platform::World world;
  // Declared after `world`, so it is destroyed before the world it refers to.
  std::optional<RatePrompt> prompt;
};

}  // namespace

TEST_F(RateScreenTest, ThreeStarsCloseAtOnceWhileTheStarsLightOneAfterTheOther) {
  Build();
  RatePrompt& p = *prompt;
  ASSERT_FALSE(p.Open()) << "hidden until shown";
  EXPECT_EQ(ReviewFlow::Instance().requests(), 1) << "the review flow is prepared at start";
  p.screen().ShowReview();
  EXPECT_TRUE(p.Open());
  EXPECT_TRUE(p.screen().WaitReview);
  p.driver.RunFor(0.2f);
  EXPECT_LT(p.Star(0).localScale().x, 1.0f) << "the stars pulse while the prompt waits";

  ASSERT_TRUE(p.Tap(3));
  EXPECT_TRUE(p.screen().voted);
  EXPECT_EQ(StoredRated(), 1);
  EXPECT_TRUE(ReviewFlow::Instance().launches().empty()) << "three stars open no review flow";
  EXPECT_TRUE(p.screen().animator->IsPlaying("Close"));
  EXPECT_FALSE(world.Get<platform::TweenManager>().IsTweening(p.Star(4))) << "pulse stopped";
  // Taken right after the tap, wherever the pulse left the star. The loop below compares each
  // later frame with it, so any further pulsing would show.
  const float unlitScale = p.Star(4).localScale().x;

  // The frame in which each star's fill begins, and the panel's state while they light.
  std::vector<double> litAt(5, -1.0);
  // The five-second bound ends the loop even if the panel never hides, leaving the `Open()` check
  // after it to fail.
  const double tapped = world.time().time;
  while (p.Open() && world.time().time - tapped < 5.0) {
    p.driver.Step();
    // -1 marks a star not yet seen lit. Only the first frame with some fill is recorded, and it is
    // sampled after the step, so a start can read up to a frame late.
    for (int k = 0; k < 5; ++k)
      if (litAt[size_t(k)] < 0.0 && p.Fill(k) > 0.0f) litAt[size_t(k)] = world.time().time - tapped;
    if (p.Open()) {
      EXPECT_FLOAT_EQ(p.Star(4).localScale().x, unlitScale) << "its pulse stopped";
    }
  }
  EXPECT_FALSE(p.Open()) << "the closing animation hides the panel at its end";
  EXPECT_TRUE(p.screen().finished);
  for (int k = 0; k < 3; ++k) {
    ASSERT_GE(litAt[size_t(k)], 0.0) << k;
    // Stars start 0.1 s apart: the third (k = 2) is expected at 0.2 s, with one and a half frames
    // of tolerance for the sampling.
    EXPECT_NEAR(litAt[size_t(k)], 0.1 * k, platform::Time::kFixedStep * 1.5) << k;
    EXPECT_FLOAT_EQ(p.Fill(k), 1.0f) << "fully lit before the panel went";
  }
  // Still at the -1 marker: the fourth and fifth stars never began to fill.
  EXPECT_LT(litAt[3], 0.0);
  EXPECT_LT(litAt[4], 0.0);
  EXPECT_FLOAT_EQ(p.Fill(3), 0.0f);
}

TEST_F(RateScreenTest, FiveStarsLaunchTheReviewFlowAndCloseOnlyWhenTheLaunchEnds) {
  ReviewFlow::Instance().CompleteAfterFrames(30);
  Build();
  RatePrompt& p = *prompt;
  // With the frame run by `Build()` this makes 31, enough for the 30-frame request to finish
  // before the tap.
  p.driver.Step(30);
  ASSERT_TRUE(p.screen().reviewInfo.has_value()) << "the request finished with a ticket";
  p.screen().ShowReview();
  ASSERT_TRUE(p.Tap(5));
  ASSERT_EQ(ReviewFlow::Instance().launches().size(), 1u);
  EXPECT_EQ(ReviewFlow::Instance().launches()[0], p.screen().reviewInfo->id);

  // The launch takes 30 frames of its own. Checks after 29 and then 31 frames bracket its end:
  // nothing is stored or closing before it, and both happen after it.
  p.driver.Step(29);
  EXPECT_FALSE(p.screen().voted) << "the prompt waits for the launch";
  EXPECT_EQ(StoredRated(), 0);
  EXPECT_TRUE(p.Open());
  EXPECT_FALSE(p.screen().animator->IsPlaying());
  EXPECT_FLOAT_EQ(p.Fill(2), 1.0f) << "the stars light while the review flow shows";

  p.driver.Step(2);
  EXPECT_TRUE(p.screen().voted);
  EXPECT_EQ(StoredRated(), 1);
  // The ticket is used up by the launch.
  EXPECT_FALSE(p.screen().reviewInfo.has_value());
  EXPECT_TRUE(p.screen().animator->IsPlaying("Close"));
  EXPECT_TRUE(p.RunUntilHidden());
  EXPECT_EQ(ReviewFlow::Instance().launches().size(), 1u);
}

TEST_F(RateScreenTest, AFailedReviewRequestClosesAtOnceWithoutALaunch) {
  // Set before `Build()`, because the request is made in the prompt's first frame.
  ReviewFlow::Instance().SimulateRequestFailures(true);
  Build();
  RatePrompt& p = *prompt;
  EXPECT_FALSE(p.screen().reviewInfo.has_value());
  p.screen().ShowReview();
  ASSERT_TRUE(p.Tap(4));
  EXPECT_TRUE(p.screen().voted) << "nothing to launch: the prompt closes at once";
  EXPECT_EQ(StoredRated(), 1);
  EXPECT_TRUE(ReviewFlow::Instance().launches().empty());
  EXPECT_FALSE(log.Contains(platform::LogLevel::Error, "Review flow"))
      << "no launch was tried without a ticket";
  EXPECT_TRUE(p.RunUntilHidden());
}

TEST_F(RateScreenTest, AHighRatingBeforeThePreparedRequestEndsWaitsForItsTicket) {
  ReviewFlow::Instance().CompleteAfterFrames(20);
  Build();
  RatePrompt& p = *prompt;
  p.screen().ShowReview();
  ASSERT_TRUE(p.Tap(5));
  EXPECT_TRUE(ReviewFlow::Instance().launches().empty());
  EXPECT_FALSE(p.screen().voted);
  // The request's 20 frames end within this step, and the waiting rating then launches. The launch
  // needs another 20 frames, so `voted` stays false until the next 21 have run.
  p.driver.Step(20);
  ASSERT_EQ(ReviewFlow::Instance().launches().size(), 1u)
      << "launched with the ticket once it came";
  EXPECT_FALSE(p.screen().voted);
  p.driver.Step(21);
  EXPECT_TRUE(p.screen().voted);
  EXPECT_TRUE(p.RunUntilHidden());
}

TEST_F(RateScreenTest, OnlyTheFirstStarTapCounts) {
  struct Case {
    int first, second;
    size_t launches;
  };
  // A low first tap must not be raised to a launch by a later five, a low second tap must not
  // cancel a launch already running, and a repeated high tap must not launch twice.
  const Case cases[] = {{2, 5, 0u}, {5, 1, 1u}, {4, 4, 1u}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << " then " << c.second);
    // Each case starts clean, since the answer stored by the one before would keep the next prompt
    // from opening.
    platform::Store().DeleteAll();
    ReviewFlow::Instance().ResetForTesting();
    ReviewFlow::Instance().CompleteAfterFrames(10);
    platform::World w;
    RatePrompt p(w);
    p.driver.Step(11);
    p.screen().ShowReview();
    p.Tap(c.first);
    // Three frames into a ten-frame launch, so in the high-rating cases the second tap lands while
    // the review flow is still running.
    p.driver.Step(3);
    p.Tap(c.second);
    EXPECT_TRUE(p.RunUntilHidden());
    EXPECT_EQ(ReviewFlow::Instance().launches().size(), c.launches);
    // The fill follows the first tap alone: for 2 then 5, stars 0 and 1 are full and the other
    // three stay empty.
    for (int k = 0; k < 5; ++k) EXPECT_FLOAT_EQ(p.Fill(k), k < c.first ? 1.0f : 0.0f) << k;
  }
}

TEST_F(RateScreenTest, AnAnswerFromAnEarlierRunMakesNoClientAndShowsNothing) {
  // Stored before `Build()`, so the prompt finds the answer as it starts and skips preparing a
  // review request.
  platform::Store().SetInt(RateScreen::kRatedKey, 1);
  Build();
  RatePrompt& p = *prompt;
  EXPECT_TRUE(p.screen().voted);
  EXPECT_EQ(p.screen()._reviewManager, nullptr);
  EXPECT_EQ(ReviewFlow::Instance().clientsMade(), 0);
  EXPECT_EQ(ReviewFlow::Instance().requests(), 0);
  p.screen().ShowReview();
  EXPECT_FALSE(p.Open());
  EXPECT_FALSE(p.screen().WaitReview);
}

TEST_F(RateScreenTest, TheAnswerSurvivesARestart) {
  {
    // The inner scope ends this world before the second prompt is built, while the store and the
    // review flow's counters carry over as they would not be reset by hand here.
    platform::World first;
    RatePrompt p(first);
    p.driver.Step();
    p.screen().ShowReview();
    p.Tap(1);
    EXPECT_TRUE(p.RunUntilHidden());
  }
  ASSERT_EQ(ReviewFlow::Instance().clientsMade(), 1);
  Build();
  EXPECT_TRUE(prompt->screen().voted);
  EXPECT_EQ(ReviewFlow::Instance().clientsMade(), 1) << "no second client";
  prompt->screen().ShowReview();
  EXPECT_FALSE(prompt->Open());
}

TEST_F(RateScreenTest, OneLongLivedPromptAndChoicesOutsideOneToFiveIgnored) {
  Build();
  RateScreen& first = prompt->screen();
  app::BuildRateScreen(world);  // a later copy removes itself
  // Gives the copy a frame to go before the prompts are counted.
  prompt->driver.Step();
  EXPECT_EQ(RateScreen::instance.get(), &first);
  EXPECT_EQ(world.FindObjectsOfType<RateScreen>(true).size(), 1u);
  EXPECT_EQ(first.gameObject().sceneId(), platform::World::kPersistentScene);
  EXPECT_EQ(ReviewFlow::Instance().requests(), 1) << "the copy prepared nothing";

  first.ShowReview();
  // Just past both ends of the range, and a negative. `RateStar` is called directly because no
  // star button yields these values. `rated` must stay false, or the valid tap below would be
  // ignored as a second one.
  for (int bad : {0, 6, -1}) {
    first.RateStar(bad);
    EXPECT_FALSE(first.rated) << bad;
  }
  EXPECT_TRUE(log.Contains(platform::LogLevel::Error, "6 stars ignored"));
  EXPECT_TRUE(prompt->Open());
  EXPECT_TRUE(prompt->Tap(2));
  EXPECT_TRUE(first.voted);
}

TEST_F(RateScreenTest, WithNoLevelLoadedThePromptRunsWithoutAGameManager) {
  Build();
  // Confirms the premise: opening and closing the prompt must cope without a manager whose
  // `CanMove` it could switch.
  ASSERT_FALSE(GameManager::instance);
  prompt->screen().ShowReview();
  EXPECT_TRUE(prompt->Tap(3));
  EXPECT_TRUE(prompt->RunUntilHidden());
  EXPECT_EQ(StoredRated(), 1);
}

// On the map, a level waiting hidden behind it stays still after the prompt closes: the map lets
// it move when it comes back.
TEST(RateScreenInLevel, ALevelHiddenBehindTheMapIsNotLetMove) {
  ReviewFlow::Instance().ResetForTesting();
  platform::LogCapture log;
  LevelFixture level;
  RatePrompt p(level.world);
  p.driver.Step(2);
  // Both are set before the prompt opens, giving the state of a level waiting behind the map. Two
  // stars need no launch, so the answer is complete as soon as `Tap` returns and `CanMove` can be
  // checked at once.
  GameManager::instance->CanMove = false;
  GameManager::instance->GameScene->SetActive(false);
  p.screen().ShowReview();
  p.Tap(2);
  EXPECT_TRUE(p.screen().voted);
  EXPECT_FALSE(GameManager::instance->CanMove);
  ReviewFlow::Instance().ResetForTesting();
}

TEST(RateScreenInLevel, ThePlayerIsHeldWhileThePromptIsOpen) {
  ReviewFlow::Instance().ResetForTesting();
  ReviewFlow::Instance().CompleteAfterFrames(10);
  platform::LogCapture log;
  LevelFixture level;  // starts from an empty store
  ASSERT_TRUE(GameManager::instance);
  RatePrompt p(level.world);
  p.driver.Step(11);
  GameManager::instance->CanMove = true;
  p.screen().ShowReview();
  EXPECT_FALSE(GameManager::instance->CanMove);
  p.Tap(5);
  // Five frames into the ten-frame launch the player is still held; six more take it past its end.
  p.driver.Step(5);
  EXPECT_FALSE(GameManager::instance->CanMove) << "held through the review flow";
  p.driver.Step(6);
  EXPECT_TRUE(p.screen().voted);
  // Movement returns with the vote, before the panel has finished closing, and the check after
  // hiding shows that closing does not take it away again.
  EXPECT_TRUE(GameManager::instance->CanMove);
  EXPECT_TRUE(p.RunUntilHidden());
  EXPECT_TRUE(GameManager::instance->CanMove);
  ReviewFlow::Instance().ResetForTesting();
}
