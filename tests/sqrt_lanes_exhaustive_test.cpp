// The square-root lanes of every vector family this build has, on every
// non-negative single, through the code its pair loop runs: the fast root
// sixteen lanes at a time, where a lane it settles must hold newton_sqrt's
// result (newton_sqrt is held equal to the plain iteration on every one of
// these arguments by the square root's own exhaustive check, so this is
// the same proof against the iteration, at the cost of the fast root),
// with the lanes it leaves counted and bounded; and the iteration on the
// lanes the fast root leaves, which settles the rest, against the plain
// iteration.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "families.hpp"
#include "newton_sqrt.hpp"
#include "reports.hpp"

namespace {

using namespace dmatrix::testgen;

constexpr std::uint32_t lanes_end = 0x7F800001u;  // +0 up to +infinity
constexpr std::uint32_t band_from = 0x0D800000u;  // 2^-100
constexpr std::uint32_t band_end = 0x7F800000u;   // the largest finite single and below

// The roots of xs[0..len) (consecutive bit patterns) at roots, the lanes
// left at `left` (a byte each, 1 where left).
using roots_fn = void (*)(const family&, const float* xs, float* roots, unsigned char* left, int len);

struct counts {
  std::uint64_t left = 0;       // lanes left, of every argument
  std::uint64_t band_left = 0;  // of those from 2^-100 up to the largest finite
};

// Every non-negative single through `roots`, in calls of up to `block`
// consecutive bit patterns, against `want` on every lane not left.
// Slices of 2^20 patterns are interleaved over the threads, so that the
// slow large and small arguments spread evenly.  Counts the mismatches,
// naming the first.
template <int block>
counts check_every_argument(const family& f, roots_fn roots, float (*want)(float)) {
  constexpr std::uint32_t slice = 1u << 20;
  const unsigned workers = worker_count();
  std::vector<std::uint64_t> mismatches(workers);
  std::vector<counts> found(workers);
  std::vector<std::uint32_t> first(workers);
  on_workers(workers, [&](unsigned w) {
    alignas(64) float xs[block];
    alignas(64) float rs[block];
    unsigned char left[block];
    for (std::uint64_t lo = std::uint64_t{w} * slice; lo < lanes_end;
         lo += std::uint64_t{workers} * slice) {
      const std::uint64_t hi = std::min<std::uint64_t>(lo + slice, lanes_end);
      for (std::uint64_t b0 = lo; b0 < hi; b0 += block) {
        const int len = static_cast<int>(std::min<std::uint64_t>(block, hi - b0));
        for (int k = 0; k < len; ++k)
          xs[k] = std::bit_cast<float>(static_cast<std::uint32_t>(b0 + k));
        roots(f, xs, rs, left, len);
        for (int k = 0; k < len; ++k) {
          const std::uint64_t b = b0 + k;
          if (left[k] != 0) {
            ++found[w].left;
            found[w].band_left += b >= band_from && b < band_end;
          } else if (std::bit_cast<std::uint32_t>(rs[k]) !=
                     std::bit_cast<std::uint32_t>(want(xs[k]))) {
            if (mismatches[w]++ == 0) first[w] = static_cast<std::uint32_t>(b);
          }
        }
      }
    }
  });
  counts all;
  for (unsigned w = 0; w < workers; ++w) {
    EXPECT_EQ(mismatches[w], 0u) << "first at bits 0x" << std::hex << first[w];
    all.left += found[w].left;
    all.band_left += found[w].band_left;
  }
  return all;
}

float fast_root(float x) { return dmatrix::newton_sqrt(x); }
float plain_root(float x) { return dmatrix::newton_sqrt_plain(x); }

// The fast root, sixteen lanes a call (a short block padded with an
// argument it settles).
void fast_roots(const family& f, const float* xs, float* roots, unsigned char* left, int len) {
  for (int k = 0; k < len; k += 16) {
    alignas(64) float x[16];
    alignas(64) float r[16];
    for (int m = 0; m < 16; ++m) x[m] = k + m < len ? xs[k + m] : 1.0f;
    const unsigned settled = f.roots16(x, r);
    for (int m = 0; m < 16 && k + m < len; ++m) {
      roots[k + m] = r[m];
      left[k + m] = (settled >> m & 1u) == 0;
    }
  }
}

// The iteration, on every lane, at places given in reverse order.
void settled_roots(const family& f, const float* xs, float* roots, unsigned char* left, int len) {
  int at[1024];
  for (int k = 0; k < len; ++k) {
    at[k] = len - 1 - k;
    left[k] = 0;
  }
  f.settle(xs, roots, at, len);
}

class SqrtLanesExhaustive : public each_family {};

// The lanes left, from 2^-100 up to the largest finite single, are those
// near a rounding midpoint: about one in 512, and at most one in 450.
// Measured: 3 758 352 of 1 912 602 624 (one in 509), and 230 250 769 of
// every argument (those below 2^-100 and +infinity are all left).
TEST_P(SqrtLanesExhaustive, SettledLanesEqualTheFastRootOnEveryNonNegativeFloat) {
  const counts c = check_every_argument<1024>(GetParam(), fast_roots, fast_root);
  constexpr std::uint64_t band_domain = band_end - band_from;
  std::printf("lanes left to the iteration: %llu of %llu; from 2^-100 up to the largest finite, "
              "%llu of %llu\n",
              static_cast<unsigned long long>(c.left), static_cast<unsigned long long>(lanes_end),
              static_cast<unsigned long long>(c.band_left),
              static_cast<unsigned long long>(band_domain));
  EXPECT_LE(c.band_left * 450, band_domain);
  EXPECT_GT(c.band_left, 0u);
}

// Calls of 1021, not a multiple of eight: the short tail; -0 takes the
// zero path as in the plain iteration.
TEST_P(SqrtLanesExhaustive, PlainLanesEqualThePlainIterationOnEveryNonNegativeFloat) {
  check_every_argument<1021>(GetParam(), settled_roots, plain_root);
  const float x = -0.0f;
  float r = 1.0f;
  const int at = 0;
  GetParam().settle(&x, &r, &at, 1);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(r), 0u);
}

INSTANTIATE_TEST_SUITE_P(Families, SqrtLanesExhaustive, testing::ValuesIn(families), family_name);

}  // namespace
