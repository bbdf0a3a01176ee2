#include "sqrt_lanes.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <vector>

#include "newton_sqrt.hpp"
#if defined(DMATRIX_ICELAKE) || defined(DMATRIX_HASWELL)
#include "families.hpp"
#endif

namespace {

using dmatrix::newton_sqrt;

float bits(std::uint32_t b) { return std::bit_cast<float>(b); }
std::uint32_t bits_of(float f) { return std::bit_cast<std::uint32_t>(f); }

// A seeded sample: the special values, random bit patterns and whole
// squared distances; every float in the exhaustive suite.
std::vector<float> sample() {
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
  return xs;
}

// Whether x is positive, normal and finite: the arguments the fast roots
// may settle (the others must be left, the negative ones and the
// not-a-numbers above all, so that the run fails on them in order).
bool settleable(float x) { return bits_of(x) - 0x00800000u < 0x7F000000u; }

// From 2^-100 up to the largest finite single: where the fast roots leave
// a lane only near a rounding midpoint, about one in 512 (the band of
// sqrt_midpoint_band), which is what the pair loop counts on.
bool in_band_domain(float x) { return x >= 0x1p-100f && bits_of(x) < 0x7F800000u; }

// The most lanes of the sample's band domain a fast root may leave: one
// in 450.  Measured: 569 of 289 101 (one in 508) on every path; a band
// twice as wide, or a root that settles nothing, fails.
void expect_few_left(std::uint64_t left, std::uint64_t domain) {
  std::printf("lanes left in the band domain: %llu of %llu\n", static_cast<unsigned long long>(left),
              static_cast<unsigned long long>(domain));
  EXPECT_LE(left * 450, domain);
  EXPECT_GT(left, 0u);
}

// The baseline's lanes settle what the fast path settles and leave the
// rest (-1) to the iteration.
TEST(NewtonSqrtLanes, SettleOrLeaveEveryLane) {
  const std::vector<float> xs = sample();
  std::vector<float> roots(xs.size());
  // An odd count exercises the tail after the last group of four.
  dmatrix::newton_sqrt_fast_lanes(xs.data(), roots.data(), static_cast<int>(xs.size()) - 1);
  std::uint64_t left = 0, domain = 0;
  for (std::size_t k = 0; k + 1 < xs.size(); ++k) {
    const float x = xs[k];
    if (!settleable(x)) {
      EXPECT_EQ(roots[k], -1.0f) << "bits 0x" << std::hex << bits_of(x);
    } else if (roots[k] != -1.0f) {
      EXPECT_EQ(bits_of(roots[k]), bits_of(newton_sqrt(x))) << "bits 0x" << std::hex << bits_of(x);
    }
    if (in_band_domain(x)) {
      ++domain;
      left += roots[k] == -1.0f;
    }
  }
  expect_few_left(left, domain);
  EXPECT_EQ(roots[4], -1.0f);  // 27365: its root is too near a midpoint
}

#if defined(DMATRIX_ICELAKE) || defined(DMATRIX_HASWELL)

class FamilySqrtLanes : public dmatrix::testgen::each_family {};

// A family's fast root, sixteen lanes at a time as the pair loop takes
// them: a lane it settles holds newton_sqrt's result; the others are
// left, every one that is not positive, normal and finite among them.
TEST_P(FamilySqrtLanes, FastRootsSettleOrLeaveEveryLane) {
  const std::vector<float> xs = sample();
  const std::size_t count = (xs.size() + 15) / 16 * 16;
  struct alignas(64) lanes {
    float v[16];
  };
  std::vector<lanes> x(count / 16), r(count / 16);
  for (std::size_t k = 0; k < count; ++k) x[k / 16].v[k % 16] = k < xs.size() ? xs[k] : 1.0f;
  std::uint64_t left = 0, domain = 0;
  for (std::size_t g = 0; g < x.size(); ++g) {
    const unsigned settled = GetParam().roots16(x[g].v, r[g].v);
    for (int m = 0; m < 16; ++m) {
      const float v = x[g].v[m];
      const bool done = (settled >> m & 1u) != 0;
      if (done) {
        EXPECT_TRUE(settleable(v)) << "bits 0x" << std::hex << bits_of(v);
        EXPECT_EQ(bits_of(r[g].v[m]), bits_of(newton_sqrt(v))) << "bits 0x" << std::hex << bits_of(v);
      }
      if (16 * g + m < xs.size() && in_band_domain(v)) {
        ++domain;
        left += !done;
      }
    }
  }
  expect_few_left(left, domain);
}

// A family's iteration on the lanes the fast root leaves, at the places
// given, in an order of their own: every non-negative value of the sample
// (its infinities and zeros among them) against the plain iteration, and
// nothing written elsewhere.
TEST_P(FamilySqrtLanes, SettleEveryNonNegativeLaneAtItsPlace) {
  const std::vector<float> xs = sample();
  std::vector<int> at;
  for (int k = static_cast<int>(xs.size()) - 1; k >= 0; --k) {
    if (xs[k] >= 0.0f) at.push_back(k);
  }
  std::vector<float> roots(xs.size(), -2.0f);
  // A count that is not a multiple of eight: the last call's short tail.
  ASSERT_NE(at.size() % 8, 0u);
  GetParam().settle(xs.data(), roots.data(), at.data(), static_cast<int>(at.size()));
  for (std::size_t k = 0; k < xs.size(); ++k) {
    if (xs[k] >= 0.0f) {
      ASSERT_EQ(bits_of(roots[k]), bits_of(dmatrix::newton_sqrt_plain(xs[k])))
          << "bits 0x" << std::hex << bits_of(xs[k]);
    } else {
      ASSERT_EQ(roots[k], -2.0f) << "written at " << k;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Families, FamilySqrtLanes, testing::ValuesIn(dmatrix::testgen::families),
                         dmatrix::testgen::family_name);

#endif

}  // namespace
