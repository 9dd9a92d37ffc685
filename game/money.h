// Sums of money (coins, level earnings, rewards, prices): they saturate at the limits of the
// 32-bit counts the save record stores, so a sum near the limit stops there instead of wrapping
// to a large negative number.
#pragma once

#include <climits>

namespace money {

/// value clamped into the range of a stored count.
constexpr int Clamp(long long value) {
  return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
}

/// a + b, saturated.
constexpr int Add(int a, long long b) {
  // Both terms fit in 33 bits when b is itself a clamped count; clamp b first for any other.
  const long long term = b > INT_MAX ? INT_MAX : b < INT_MIN ? INT_MIN : b;
  return Clamp(static_cast<long long>(a) + term);
}

/// a * factor, saturated.
constexpr int Times(int a, int factor) {
  return Clamp(static_cast<long long>(a) * static_cast<long long>(factor));
}

}  // namespace money
