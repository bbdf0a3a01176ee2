// Every non-negative single through the AVX-512 square-root lanes: a lane
// they settle must hold newton_sqrt's result, one they leave holds -1.
// newton_sqrt is held equal to the plain iteration on every one of these
// arguments by the square root's own exhaustive check, so this is the
// same proof against the iteration, at the cost of the fast root.  And
// the iteration's own lanes, which settle the rest, against the plain
// iteration on every one of them.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "newton_sqrt.hpp"
#include "pair_loop_avx512.hpp"
#include "reports.hpp"
#include "sqrt_lanes_avx512.hpp"

namespace {

constexpr std::uint32_t end = 0x7F800001u;  // +0 up to +infinity

// Every non-negative single through `lanes`, in calls of up to `block`
// consecutive bit patterns (a block that is not a whole number of
// registers exercises the masked tail), against `want` lane by lane.
// Slices of 2^20 patterns are interleaved over the threads, so that the
// slow large and small arguments spread evenly.  Counts the mismatches,
// naming the first, and returns the lanes left at -1 (unsettled).
template <int block>
std::uint64_t check_every_argument(void (*lanes)(const float*, float*, int), float (*want)(float),
                                   bool may_leave) {
  constexpr std::uint32_t slice = 1u << 20;
  const unsigned workers = dmatrix::testgen::worker_count();
  std::vector<std::uint64_t> mismatches(workers), left(workers);
  std::vector<std::uint32_t> first(workers);
  dmatrix::testgen::on_workers(workers, [&](unsigned w) {
    float xs[block];
    float roots[block];
    for (std::uint64_t lo = std::uint64_t{w} * slice; lo < end;
         lo += std::uint64_t{workers} * slice) {
      const std::uint64_t hi = std::min<std::uint64_t>(lo + slice, end);
      for (std::uint64_t b0 = lo; b0 < hi; b0 += block) {
        const int len = static_cast<int>(std::min<std::uint64_t>(block, hi - b0));
        for (int k = 0; k < len; ++k)
          xs[k] = std::bit_cast<float>(static_cast<std::uint32_t>(b0 + k));
        lanes(xs, roots, len);
        for (int k = 0; k < len; ++k) {
          if (may_leave && roots[k] == -1.0f) {
            ++left[w];
          } else if (std::bit_cast<std::uint32_t>(roots[k]) !=
                     std::bit_cast<std::uint32_t>(want(xs[k]))) {
            if (mismatches[w]++ == 0) first[w] = static_cast<std::uint32_t>(b0 + k);
          }
        }
      }
    }
  });
  std::uint64_t all_left = 0;
  for (unsigned w = 0; w < workers; ++w) {
    EXPECT_EQ(mismatches[w], 0u) << "first at bits 0x" << std::hex << first[w];
    all_left += left[w];
  }
  return all_left;
}

float fast_root(float x) { return dmatrix::newton_sqrt(x); }
float plain_root(float x) { return dmatrix::newton_sqrt_plain(x); }

TEST(SqrtLanesAvx512Exhaustive, SettledLanesEqualTheFastRootOnEveryNonNegativeFloat) {
  if (!dmatrix::avx512_pair_loop_supported()) GTEST_SKIP() << "this processor has no AVX-512 lanes to check";
  const std::uint64_t left = check_every_argument<1024>(dmatrix::newton_sqrt_fast_lanes_avx512, fast_root, true);
  std::printf("lanes left to the iteration: %llu of %llu\n", static_cast<unsigned long long>(left),
              static_cast<unsigned long long>(end));
  // The tail of a call shorter than a register.
  float x[3] = {4.0f, 9.0f, 2.0f};
  float r[3] = {0.0f, 0.0f, 0.0f};
  dmatrix::newton_sqrt_fast_lanes_avx512(x, r, 3);
  EXPECT_EQ(r[0], 2.0f);
  EXPECT_EQ(r[1], 3.0f);
  EXPECT_TRUE(r[2] == -1.0f || r[2] == dmatrix::newton_sqrt(2.0f));
}

// The iteration eight lanes at a time against the plain iteration, on
// every non-negative single.
TEST(SqrtLanesAvx512Exhaustive, PlainLanesEqualThePlainIterationOnEveryNonNegativeFloat) {
  if (!dmatrix::avx512_pair_loop_supported()) GTEST_SKIP() << "this processor has no AVX-512 lanes to check";
  // 1021 is not a multiple of eight: the masked tail.
  check_every_argument<1021>(dmatrix::newton_sqrt_plain_lanes_avx512, plain_root, false);
  // -0 takes the zero path, as in the plain iteration.
  float x = -0.0f;
  float r = 1.0f;
  dmatrix::newton_sqrt_plain_lanes_avx512(&x, &r, 1);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(r), 0u);
}

}  // namespace
