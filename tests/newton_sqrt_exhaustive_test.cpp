// Every non-negative single through the fast square root, the vector lanes
// and the plain iteration: they must agree bit for bit.  Also reports how
// close to a midpoint the iteration's departures from correct rounding
// come, which is what the fast path's band must cover.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "newton_sqrt.hpp"
#include "reports.hpp"
#include "sqrt_lanes.hpp"

namespace {

struct tally {
  std::uint64_t mismatches = 0;
  std::uint32_t first_mismatch = 0;
  std::uint64_t departures = 0;   // plain result != correctly rounded root
  std::uint64_t widest = 0;       // farthest such departure from a midpoint
  std::uint64_t plain_calls = 0;  // normal inputs the fast path hands on
  std::uint64_t lanes_left = 0;   // normal inputs the lanes leave
};

void check_range(std::uint32_t lo, std::uint32_t hi, tally& t) {
  // The vector lanes see the same arguments in blocks; a lane they settle
  // must hold the plain result, one they leave holds -1.
  constexpr int block = 1024;
  float xs[block];
  float lanes[block];
  for (std::uint64_t b0 = lo; b0 < hi; b0 += block) {
    const int len = static_cast<int>(std::min<std::uint64_t>(block, hi - b0));
    for (int k = 0; k < len; ++k) xs[k] = std::bit_cast<float>(static_cast<std::uint32_t>(b0 + k));
    dmatrix::newton_sqrt_fast_lanes(xs, lanes, len);
    for (int k = 0; k < len; ++k) {
      const std::uint64_t b = b0 + k;
      const float x = xs[k];
      const float plain = dmatrix::newton_sqrt_plain(x);
      const float fast = dmatrix::newton_sqrt(x);
      const bool lane_ok = lanes[k] == -1.0f || std::bit_cast<std::uint32_t>(lanes[k]) ==
                                                    std::bit_cast<std::uint32_t>(plain);
      if (std::bit_cast<std::uint32_t>(plain) != std::bit_cast<std::uint32_t>(fast) || !lane_ok) {
        if (t.mismatches++ == 0) t.first_mismatch = static_cast<std::uint32_t>(b);
      }
      if (b >= 0x00800000u && b < 0x7F800000u) {
        const double root = std::sqrt(static_cast<double>(x));
        const std::uint64_t low = std::bit_cast<std::uint64_t>(root) & 0x1FFFFFFFu;
        const std::uint64_t off = low > 0x10000000u ? low - 0x10000000u : 0x10000000u - low;
        if (off < dmatrix::sqrt_midpoint_band) ++t.plain_calls;
        if (lanes[k] == -1.0f) ++t.lanes_left;
        if (static_cast<float>(root) != plain) {
          ++t.departures;
          t.widest = std::max(t.widest, off);
        }
      }
    }
  }
}

TEST(NewtonSqrtExhaustive, FastEqualsPlainOnEveryNonNegativeFloat) {
  // +0 up to +infinity; the not-a-numbers above it end the process on both
  // paths and are covered by the unit tests.
  constexpr std::uint32_t end = 0x7F800001u;
  const unsigned workers = dmatrix::testgen::worker_count();
  std::vector<tally> tallies(workers);
  // Interleaved slices, so that the slow large and small arguments spread
  // evenly over the threads.
  constexpr std::uint32_t slice = 1u << 20;
  dmatrix::testgen::on_workers(workers, [&](unsigned w) {
    for (std::uint64_t lo = std::uint64_t{w} * slice; lo < end;
         lo += std::uint64_t{workers} * slice) {
      const auto hi = static_cast<std::uint32_t>(std::min<std::uint64_t>(lo + slice, end));
      check_range(static_cast<std::uint32_t>(lo), hi, tallies[w]);
    }
  });
  tally all;
  for (const auto& t : tallies) {
    if (t.mismatches != 0 && all.mismatches == 0) all.first_mismatch = t.first_mismatch;
    all.mismatches += t.mismatches;
    all.departures += t.departures;
    all.widest = std::max(all.widest, t.widest);
    all.plain_calls += t.plain_calls;
    all.lanes_left += t.lanes_left;
  }
  std::printf(
      "departures from correct rounding: %llu, farthest %llu units from a midpoint"
      " (band %llu); normal arguments left to the iteration: %llu by the fast root, %llu by"
      " the lanes\n",
      static_cast<unsigned long long>(all.departures), static_cast<unsigned long long>(all.widest),
      static_cast<unsigned long long>(dmatrix::sqrt_midpoint_band),
      static_cast<unsigned long long>(all.plain_calls),
      static_cast<unsigned long long>(all.lanes_left));
  EXPECT_EQ(all.mismatches, 0u) << "first at bits 0x" << std::hex << all.first_mismatch;
  EXPECT_LT(all.widest, dmatrix::sqrt_midpoint_band);
  // Both leave only the arguments near a midpoint, about one normal in
  // 512 (the band's share of the last place), at most one in 450: a band
  // twice as wide, or a fast path that settles nothing, fails.
  constexpr std::uint64_t normals = 0x7F800000u - 0x00800000u;
  EXPECT_LE(all.plain_calls * 450, normals);
  EXPECT_LE(all.lanes_left * 450, normals);
  EXPECT_GT(all.plain_calls, 0u);
  EXPECT_GT(all.lanes_left, 0u);
  // -0 takes the zero path of both.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(dmatrix::newton_sqrt(-0.0f)), 0u);
}

}  // namespace
