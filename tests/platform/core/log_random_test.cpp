// Log lines and their capture; the seedable process-wide random numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/random.h"

namespace {

using platform::LogCapture;
using platform::LogLevel;

TEST(Log, CaptureRecordsLinesWithTheirLevel) {
  // Lines are recorded from here on, in the order they are logged; the indexes below depend on
  // that.
  LogCapture capture;
  platform::LogInfo("Loaded map");
  platform::LogError("Faulty save or old save");
  ASSERT_EQ(capture.Lines().size(), 2u);
  EXPECT_EQ(capture.Lines()[0].level, LogLevel::Info);
  EXPECT_EQ(capture.Lines()[0].text, "Loaded map");
  EXPECT_EQ(capture.Lines()[1].level, LogLevel::Error);

  // Contains looks for a part of a line. Without a level it accepts any line; with one, text and
  // level must match on the same line, so "Faulty" is not found among the info lines.
  EXPECT_TRUE(capture.Contains("old save"));
  EXPECT_TRUE(capture.Contains(LogLevel::Error, "Faulty"));
  EXPECT_FALSE(capture.Contains(LogLevel::Info, "Faulty"));
  EXPECT_FALSE(capture.Contains(LogLevel::Error, "Loaded"));
  EXPECT_FALSE(capture.Contains("absent"));

  capture.Clear();
  EXPECT_TRUE(capture.Lines().empty());
  EXPECT_FALSE(capture.Contains("old save"));
}

TEST(Log, NestedCapturesEachRecordWhileAlive) {
  LogCapture outer;
  platform::LogInfo("a");
  {
    // A second capture doesn't take lines away from the first: "b" goes to both, while inner never
    // sees the "a" logged before it existed.
    LogCapture inner;
    platform::LogInfo("b");
    ASSERT_EQ(inner.Lines().size(), 1u);
    EXPECT_EQ(inner.Lines()[0].text, "b");
  }
  platform::LogInfo("c");
  // Three lines show that outer got "b" as well, and that the end of inner left it recording.
  ASSERT_EQ(outer.Lines().size(), 3u);
  EXPECT_EQ(outer.Lines()[2].text, "c");
}

TEST(Log, StderrGetsPrefixedLinesUnlessASilentCaptureLives) {
  // Begins before the first line, so that the text compared at the end covers every step below.
  testing::internal::CaptureStderr();
  platform::LogInfo("plain");
  {
    LogCapture silent;
    platform::LogInfo("quiet");
  }
  {
    // The argument makes this capture pass lines on to stderr while recording them. Once a silent
    // capture joins it, the silent one decides: "hidden" stays off stderr but is still recorded
    // here.
    LogCapture echoing(true);
    platform::LogError("shown");
    LogCapture silent;
    platform::LogInfo("hidden");
    EXPECT_TRUE(echoing.Contains("hidden"));
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[info] plain\n[error] shown\n");
}

// A player's terminal: with info lines off only errors reach stderr, while captures still
// record everything.
TEST(Log, InfoLinesCanBeKeptOffStderr) {
  // The switch is process-wide, so the test first makes sure of the default, before it changes
  // anything.
  ASSERT_TRUE(platform::InfoLinesShown());
  // Has to be an echoing capture: a silent one would keep the error off stderr too, and the switch
  // would have no visible effect.
  LogCapture echoing(true);
  testing::internal::CaptureStderr();
  platform::ShowInfoLines(false);
  platform::LogInfo("chatter");
  platform::LogError("a problem");
  // Also restores the default for the tests that run after this one.
  platform::ShowInfoLines(true);
  platform::LogInfo("verbose again");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[error] a problem\n[info] verbose again\n");
  EXPECT_TRUE(echoing.Contains(platform::LogLevel::Info, "chatter"));
}

TEST(Log, LinesFromSeveralThreadsAreAllRecorded) {
  LogCapture capture;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // Takes t by value, since the loop goes on changing it while the threads run.
    threads.emplace_back([t] {
      for (int i = 0; i < 100; ++i) platform::LogInfo("thread " + std::to_string(t));
    });
  }
  // All threads must be done before the lines are read; until then they are still adding to them.
  // 4 * 100 gives the 400.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(capture.Lines().size(), 400u);
}

// Mixes the three kinds of draw, so the test also notices if one of them doesn't follow the seed.
// Their results fit a double exactly, which lets two runs be compared with plain equality.
std::vector<double> Draws() {
  std::vector<double> values;
  for (int i = 0; i < 20; ++i) {
    values.push_back(platform::random::Value());
    values.push_back(platform::random::Range(-10, 10));
    values.push_back(platform::random::Range(-1.0f, 1.0f));
  }
  return values;
}

TEST(Random, SameSeedRepeatsTheSequence) {
  platform::random::Seed(1234);
  auto first = Draws();
  platform::random::Seed(1234);
  EXPECT_EQ(Draws(), first);
  // A neighbouring seed must already give another sequence.
  platform::random::Seed(1235);
  EXPECT_NE(Draws(), first);
}

TEST(Random, IntRangeIsHalfOpenAndEven) {
  platform::random::Seed(7);
  int counts[6] = {};
  for (int i = 0; i < 6000; ++i) {
    int value = platform::random::Range(-2, 4);
    // ASSERT and not EXPECT, because a value out of range would index outside counts two lines on.
    ASSERT_GE(value, -2);
    ASSERT_LT(value, 4);
    // Shifts -2..3 to 0..5. Six values share 6000 draws, about 1000 each with a spread near 29, so
    // the bounds of 800 and 1200 leave ample room for chance.
    ++counts[value + 2];
  }
  for (int count : counts) {
    EXPECT_GT(count, 800);
    EXPECT_LT(count, 1200);
  }
}

TEST(Random, IntRangeEdges) {
  platform::random::Seed(3);
  // An empty or reversed range gives min, as {5, 4} gives 5, and a range of width one has a single
  // result. Repeated draws make sure that this is no accident.
  const struct {
    int min, max, expected;
  } fixed[] = {
      {5, 5, 5},
      {5, 4, 5},
      {0, 1, 0},
      {INT_MAX - 1, INT_MAX, INT_MAX - 1},
      {INT_MAX, INT_MIN, INT_MAX},
  };
  for (const auto& c : fixed) {
    SCOPED_TRACE(testing::Message() << c.min << ".." << c.max);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(platform::random::Range(c.min, c.max), c.expected);
  }
  bool sawNegative = false, sawPositive = false;
  for (int i = 0; i < 100; ++i) {
    // The span is 2^32 - 1, too large for an int, so max - min can't be computed in that type.
    // Seeing both signs shows that the range didn't collapse.
    int value = platform::random::Range(INT_MIN, INT_MAX);  // the widest span must not overflow
    EXPECT_LT(value, INT_MAX);
    sawNegative = sawNegative || value < 0;
    sawPositive = sawPositive || value > 0;
  }
  EXPECT_TRUE(sawNegative && sawPositive);
}

TEST(Random, FloatRangeIsClosedAndSpread) {
  platform::random::Seed(11);
  double sum = 0;
  // Start at the opposite ends, so the first draw replaces whichever it passes.
  float low = 1, high = 0;
  for (int i = 0; i < 10000; ++i) {
    float value = platform::random::Value();
    ASSERT_GE(value, 0.0f);
    ASSERT_LE(value, 1.0f);
    sum += value;
    low = std::min(low, value);
    high = std::max(high, value);
  }
  // The mean of 10000 even draws strays by about 0.003, so 0.02 allows for chance yet catches a
  // lopsided spread.
  EXPECT_NEAR(sum / 10000, 0.5, 0.02);
  EXPECT_LT(low, 0.01f);
  EXPECT_GT(high, 0.99f);

  for (int i = 0; i < 1000; ++i) {
    float value = platform::random::Range(-1.5f, 2.5f);
    ASSERT_GE(value, -1.5f);
    ASSERT_LE(value, 2.5f);
    // Swapped float bounds still give a value between them, unlike swapped int bounds, which
    // always give min.
    float swapped = platform::random::Range(3.0f, 1.0f);
    ASSERT_GE(swapped, 1.0f);
    ASSERT_LE(swapped, 3.0f);
  }
  EXPECT_EQ(platform::random::Range(2.0f, 2.0f), 2.0f);
}

}  // namespace
