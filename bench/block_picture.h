// The benchmarks' generated picture: eight colours in 8 x 8 blocks picked at random (seeded by
// the side), so levels of every size have clusters of one to a few blocks.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/random.h"
#include "platform/image/image.h"

inline platform::Image BlockPicture(int side) {
  platform::random::Seed(static_cast<std::uint64_t>(side) * 7919u);
  platform::Image image(side, side);
  const int blocks = (side + 7) / 8;
  std::vector<int> pick(static_cast<size_t>(blocks * blocks));
  for (size_t i = 0; i < pick.size(); ++i)
    pick[i] = i < 8 ? static_cast<int>(i) : platform::random::Range(0, 8);  // all 8 appear
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const int k = pick[static_cast<size_t>((y / 8) * blocks + x / 8)];
      image.SetPixel(x, y,
                     platform::Rgba8{static_cast<std::uint8_t>(60 + 60 * (k % 4)),
                                     static_cast<std::uint8_t>(40 + 150 * (k / 4)),
                                     static_cast<std::uint8_t>(230 - 50 * (k % 4)), 255});
    }
  return image;
}
