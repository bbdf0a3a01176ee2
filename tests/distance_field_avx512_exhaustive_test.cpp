// The AVX-512 distance lines against the distance field, on every one of
// the 2^32 singles, 32 consecutive bit patterns at a time: the lines must
// take a group exactly when every value in it is on the fast path (+0 up
// to the largest single below 10^6) and none has decimals that round up
// into its whole part, and the 32 lines of a group taken must be
// format_distance's fields, each with CR LF.  The boundaries of the fast
// path fall on multiples of 32, so every value on it goes through the
// vector lines once, or is in a group they decline.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "distance_field.hpp"
#include "distance_field_avx512.hpp"
#include "pair_loop_avx512.hpp"
#include "reports.hpp"

namespace {

// Whether the decimals of d, below 10^6, rounded half up to five places,
// reach 10^5 and so carry into the whole part.  Exact: the fraction of a
// single has at most 24 bits, its product by 10^5 at most 41.
bool carries(float d) {
  const double x = d;
  const double frac = x - std::floor(x);
  return std::floor(frac * 100000.0 + 0.5) >= 100000.0;
}

TEST(DistanceFieldAvx512Exhaustive, EqualsTheDistanceFieldOnEveryFloat) {
  if (!dmatrix::avx512_pair_loop_supported()) GTEST_SKIP() << "this processor has no AVX-512 lines to check";
  constexpr std::uint32_t fast_end = 0x49742400u;  // 10^6
  const unsigned workers = dmatrix::testgen::worker_count();
  std::vector<std::uint64_t> mismatches(workers), written(workers), declined(workers);
  std::vector<std::uint32_t> first(workers);
  dmatrix::testgen::on_workers(workers, [&](unsigned w) {
    float d[32];
    char got[448 + 64];
    char want[32 * 64];
    for (std::uint64_t g = std::uint64_t{w} * 32; g <= 0xFFFFFFFFu;
         g += std::uint64_t{workers} * 32) {
      for (int k = 0; k < 32; ++k) d[k] = std::bit_cast<float>(static_cast<std::uint32_t>(g + k));
      const bool on_fast_path = g < fast_end;
      const bool taken = on_fast_path && std::none_of(d, d + 32, carries);
      char* end = dmatrix::distance_lines32_avx512(got, d);
      bool ok = (end != nullptr) == taken;
      if (!taken) {
        if (on_fast_path) declined[w] += 32;
      } else if (ok) {
        char* p = want;
        for (int k = 0; k < 32; ++k) {
          p = dmatrix::format_distance(p, d[k]);
          *p++ = '\r';
          *p++ = '\n';
        }
        ok = end - got == p - want &&
             std::memcmp(got, want, static_cast<std::size_t>(p - want)) == 0;
        written[w] += 32;
      }
      if (!ok && mismatches[w]++ == 0) first[w] = static_cast<std::uint32_t>(g);
    }
  });
  std::uint64_t all_written = 0;
  std::uint64_t all_declined = 0;
  for (unsigned w = 0; w < workers; ++w) {
    EXPECT_EQ(mismatches[w], 0u) << "first in the group at bits 0x" << std::hex << first[w];
    all_written += written[w];
    all_declined += declined[w];
  }
  EXPECT_EQ(all_written + all_declined, std::uint64_t{fast_end});
  std::printf("%llu values on the fast path written, %llu in groups declined for a carry\n",
              static_cast<unsigned long long>(all_written),
              static_cast<unsigned long long>(all_declined));
}

}  // namespace
