// ParallelFor: every index is worked on exactly once, however many threads are asked for.
#include "platform/core/parallel_for.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace platform {
namespace {

TEST(ParallelForTest, WorksOnEveryIndexExactlyOnce) {
  struct Case {
    std::size_t count;
    unsigned threads;
  };
  for (const Case c :
       {Case{0, 4}, Case{1, 4}, Case{3, 8}, Case{1000, 4}, Case{50, 0}, Case{50, 1}}) {
    SCOPED_TRACE(testing::Message() << c.count << " on " << c.threads);
    std::vector<std::atomic<int>> calls(c.count);
    ParallelFor(
        c.count, [&](std::size_t i) { ++calls[i]; }, c.threads);
    for (std::size_t i = 0; i < c.count; ++i) EXPECT_EQ(calls[i].load(), 1) << i;
  }
}

}  // namespace
}  // namespace platform
