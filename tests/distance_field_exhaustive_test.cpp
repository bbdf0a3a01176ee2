// The distance field's fast path against the general formatter, on every
// one of the 2^32 singles.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "distance_field.hpp"
#include "reports.hpp"

namespace {

TEST(FormatDistanceExhaustive, EqualsTheGeneralFormatterOnEveryFloat) {
  const unsigned workers = dmatrix::testgen::worker_count();
  std::vector<std::uint64_t> mismatches(workers, 0);
  std::vector<std::uint32_t> first(workers, 0);
  dmatrix::testgen::on_workers(workers, [&](unsigned w) {
    char fast[dmatrix::max_number_text];
    char slow[dmatrix::max_number_text];
    for (std::uint64_t b = w; b <= 0xFFFFFFFFu; b += workers) {
      const float v = std::bit_cast<float>(static_cast<std::uint32_t>(b));
      const char* fe = dmatrix::format_distance(fast, v);
      const char* se = dmatrix::format_fixed(slow, v, 12, 5);
      if (fe - fast != se - slow ||
          std::memcmp(fast, slow, static_cast<std::size_t>(se - slow)) != 0) {
        if (mismatches[w]++ == 0) first[w] = static_cast<std::uint32_t>(b);
      }
    }
  });
  for (unsigned w = 0; w < workers; ++w) {
    EXPECT_EQ(mismatches[w], 0u) << "first at bits 0x" << std::hex << first[w];
  }
}

// The form of the fast path this target does not run, against the one it
// does, which the test above holds to the general formatter: every single
// from 0 to 10^6, where either writes a field, and the rest declined.
TEST(FormatDistanceExhaustive, BothFormsOfTheFastPathAgreeOnEveryFloat) {
  const unsigned workers = dmatrix::testgen::worker_count();
  std::vector<std::uint64_t> mismatches(workers, 0);
  std::vector<std::uint32_t> first(workers, 0);
  dmatrix::testgen::on_workers(workers, [&](unsigned w) {
    char wide[32];
    char narrow[32];
    for (std::uint64_t b = w; b <= 0xFFFFFFFFu; b += workers) {
      const float v = std::bit_cast<float>(static_cast<std::uint32_t>(b));
      const char* we = dmatrix::format_distance_fast_wide(wide, v);
      const char* ne = dmatrix::format_distance_fast_narrow(narrow, v);
      if (we != nullptr
              ? ne == nullptr || ne - narrow != we - wide || std::memcmp(wide, narrow, 12) != 0
              : ne != nullptr) {
        if (mismatches[w]++ == 0) first[w] = static_cast<std::uint32_t>(b);
      }
    }
  });
  for (unsigned w = 0; w < workers; ++w) {
    EXPECT_EQ(mismatches[w], 0u) << "first at bits 0x" << std::hex << first[w];
  }
}

}  // namespace
