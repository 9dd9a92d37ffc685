// Process-wide seedable random numbers. The same seed gives the same sequence on every
// platform (the engine and the mapping to ranges are fixed, not library-defined).
#pragma once

#include <cstdint>

namespace platform::random {

void Seed(std::uint64_t seed);
// A float in [minInclusive, maxInclusive]; the bounds may come in either order.
float Range(float minInclusive, float maxInclusive);
// An int in [minInclusive, maxExclusive); minInclusive when maxExclusive <= minInclusive.
int Range(int minInclusive, int maxExclusive);
float Value();  // in [0, 1], both ends included

}  // namespace platform::random
