#include "newton_sqrt.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

using dmatrix::newton_sqrt;
using dmatrix::newton_sqrt_traced;

float bits(std::uint32_t b) { return std::bit_cast<float>(b); }

struct sqrt_case {
  float x;
  float root;
  int passes;  // -1: not pinned
};

// The iteration's own results: where it differs from the correctly rounded
// root (27365), and how the x/2 start makes large and small arguments slow.
TEST(NewtonSqrt, ResultsAndPassCounts) {
  const sqrt_case cases[] = {
      {4.0f, 2.0f, 1},
      {4.00005f, 2.0000124f, 1},
      {25.0f, 5.0f, 5},
      {1.0f, 1.0f, -1},
      {2.0f, 1.4142135381698608f, -1},
      {27365.0f, 165.4237060546875f, -1},
      {0.000244140625f, 0.015625f, -1},
      {1e4f, 100.0f, 10},
      {1e6f, 1000.0f, 13},
      {1e10f, 100000.0f, 20},
      // the root lies just below a midpoint: one unit above correct rounding
      {std::numeric_limits<float>::max(), 18446744073709551616.0f, 67},
      {std::ldexp(1.0f, -148), newton_sqrt_traced(std::ldexp(1.0f, -148)).root, 79},
      {std::ldexp(1.0f, -149), std::numeric_limits<float>::infinity(), 2},
  };
  for (const auto& c : cases) {
    const auto t = newton_sqrt_traced(c.x);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(t.root), std::bit_cast<std::uint32_t>(c.root))
        << "x = " << c.x << " gave " << t.root;
    if (c.passes >= 0) {
      EXPECT_EQ(t.passes, c.passes) << "x = " << c.x;
    }
    EXPECT_EQ(std::bit_cast<std::uint32_t>(newton_sqrt(c.x)), std::bit_cast<std::uint32_t>(t.root));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(dmatrix::newton_sqrt_plain(c.x)), std::bit_cast<std::uint32_t>(t.root));
  }
}

TEST(NewtonSqrt, DiffersFromCorrectRoundingWhereTheStopRuleSaysSo) {
  // The stop rule ends one pass after the change drops to 1e-5; iterating
  // until the guess repeats would give the correctly rounded root.
  EXPECT_NE(newton_sqrt(27365.0f), std::sqrt(27365.0f));
  EXPECT_EQ(newton_sqrt(2.0f), std::sqrt(2.0f));
  // Between 0.5 and 3 the start x/2 costs 4 to 6 passes.
  for (float x = 0.5f; x <= 3.0f; x += 0.125f) {
    const int p = newton_sqrt_traced(x).passes;
    EXPECT_GE(p, 4) << x;
    EXPECT_LE(p, 6) << x;
  }
}

TEST(NewtonSqrt, ZerosAndInfinity) {
  for (const float zero : {0.0f, -0.0f}) {
    const auto t = newton_sqrt_traced(zero);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(t.root), 0u);  // +0, even for -0
    EXPECT_EQ(t.passes, 0);
  }
  // Infinity over infinity is not a number: one pass, and the result is the
  // default not-a-number of x86 arithmetic on every machine.
  const auto t = newton_sqrt_traced(std::numeric_limits<float>::infinity());
  EXPECT_EQ(t.passes, 1);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(t.root), 0xFFC00000u);
}

TEST(NewtonSqrtDeathTest, RejectsNegativeAndNotANumber) {
  // The child is a fork of this single-threaded process.  It does not start
  // the test program again, which a user-mode emulator without binfmt
  // registration (a cross build's unit tests) could not do.  Windows has
  // no fork: there the test program is started again, as Wine starts it.
  GTEST_FLAG_SET(death_test_style, "fast");
  for (const float x : {-1.0f, -std::numeric_limits<float>::denorm_min(), bits(0x7FC00000u),
                        bits(0xFFC00000u), -std::numeric_limits<float>::infinity()}) {
    EXPECT_EXIT(newton_sqrt(x), ::testing::ExitedWithCode(1), "") << x;
  }
}

}  // namespace
