#include "sqrt_lanes.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

#include "newton_sqrt.hpp"

namespace {

using dmatrix::newton_sqrt;

float bits(std::uint32_t b) { return std::bit_cast<float>(b); }

}  // namespace

namespace {

// The vector lanes settle what the fast path settles and leave the rest
// (-1) to the iteration; a seeded sample here, every float in the
// exhaustive suite.
TEST(NewtonSqrtLanes, SettleOrLeaveEveryLane) {
  std::vector<float> xs = {0.0f,
                           -0.0f,
                           1.0f,
                           25.0f,
                           27365.0f,
                           -4.0f,
                           std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::denorm_min(),
                           std::numeric_limits<float>::min(),
                           std::numeric_limits<float>::max()};
  std::uint64_t state = 12345;
  for (int i = 0; i < 200000; ++i) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    xs.push_back(bits(static_cast<std::uint32_t>(state >> 32)));
    xs.push_back(static_cast<float>((state >> 11) % 200000000u));
  }
  std::vector<float> roots(xs.size());
  // An odd count exercises the tail after the last group of four.
  dmatrix::newton_sqrt_fast_lanes(xs.data(), roots.data(), static_cast<int>(xs.size()) - 1);
  for (std::size_t k = 0; k + 1 < xs.size(); ++k) {
    const float x = xs[k];
    const std::uint32_t b = std::bit_cast<std::uint32_t>(x);
    const bool normal_positive = b >= 0x00800000u && b < 0x7F800000u;
    if (!normal_positive) {
      EXPECT_EQ(roots[k], -1.0f) << "bits 0x" << std::hex << b;
    } else if (roots[k] != -1.0f) {
      EXPECT_EQ(std::bit_cast<std::uint32_t>(roots[k]), std::bit_cast<std::uint32_t>(newton_sqrt(x)))
          << "bits 0x" << std::hex << b;
    }
  }
  EXPECT_EQ(roots[4], -1.0f);  // 27365: its root is too near a midpoint
}

}  // namespace
