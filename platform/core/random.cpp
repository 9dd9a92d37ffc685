// The process-wide generator: std::mt19937_64, seeded from the system at start.
#include "platform/core/random.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <random>

namespace platform::random {
namespace {

struct Generator {
  std::mutex mutex;
  std::mt19937_64 engine{std::random_device{}()};
};

Generator& State() {
  static Generator generator;
  return generator;
}

std::uint64_t Next() {
  Generator& generator = State();
  std::lock_guard<std::mutex> lock(generator.mutex);
  return generator.engine();
}

}  // namespace

void Seed(std::uint64_t seed) {
  Generator& generator = State();
  std::lock_guard<std::mutex> lock(generator.mutex);
  generator.engine.seed(seed);
}

float Value() {
  // 24 random bits over 2^24 - 1 steps: exact floats, and both 0 and 1 can come out.
  constexpr std::uint64_t kSteps = (std::uint64_t{1} << 24) - 1;
  return static_cast<float>(Next() >> 40) / static_cast<float>(kSteps);
}

float Range(float minInclusive, float maxInclusive) {
  float t = Value();
  float value = minInclusive + (maxInclusive - minInclusive) * t;
  // Rounding may step just past an end.
  return std::clamp(value, std::min(minInclusive, maxInclusive),
                    std::max(minInclusive, maxInclusive));
}

int Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) -
                                                  static_cast<std::int64_t>(minInclusive));
  // Draws above the last whole multiple of span are redrawn, so every value is equally likely.
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t limit = kMax - (kMax % span + 1) % span;
  std::uint64_t draw = Next();
  while (draw > limit) draw = Next();
  return static_cast<int>(static_cast<std::int64_t>(minInclusive) +
                          static_cast<std::int64_t>(draw % span));
}

}  // namespace platform::random
