// The fixed-point formatter against the slow reference expansion, over
// seeded random floats.  Short enough for the default run; every float is
// checked in fixed_point_exhaustive_test.cpp.
#include "fixed_point.hpp"
#include "reference.hpp"
#include "token_gen.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>

namespace {

namespace tg = dmatrix::testgen;

// Reinterprets the 32 bits as a float with no conversion, so any pattern, including those of
// infinities and not-a-numbers, can reach the formatter.
float from_bits(std::uint32_t b) { return std::bit_cast<float>(b); }

TEST(FixedPointDiff, FormatterAgreesWithTheReferenceOnRandomFloats) {
  // A fixed seed makes every run test the same floats, so a failure can be reproduced.
  tg::rng g(42);
  int failures = 0;
  // specials and boundaries first
  const std::uint32_t special[] = {0x00000000u, 0x80000000u, 0x00000001u, 0x807FFFFFu, 0x00800000u, 0x7F7FFFFFu,
                                   0xFF7FFFFFu, 0x7F800000u, 0xFF800000u, 0xFFC00000u, 0x7FC00000u, 0x7F800001u,
                                   0xFFBFFFFFu, 0x7FFFFFFFu, 0xFFFFFFFFu, 0x3F800000u, 0x4B800000u, 0x4B7FFFFFu,
                                   0x5A000000u, 0x5E000000u, 0x3C800000u, 0x3D800000u};
  // Each pattern is tried at both of the program's fields, 3 decimals in a width of 11 and 5 in a
  // width of 12; failures here are reported but not counted toward the cap of 20.
  for (const std::uint32_t b : special) {
    for (const int p : {3, 5}) {
      const std::string bad = tg::check_format(from_bits(b), p == 3 ? 11 : 12, p);
      if (!bad.empty()) ADD_FAILURE() << bad;
    }
  }
  // Stops once 20 mismatches are counted; the counter is shared with the next loop, which then
  // does not run at all.
  for (int i = 0; i < 1500000 && failures < 20; ++i) {
    const auto b = static_cast<std::uint32_t>(g());
    for (const int p : {3, 5}) {
      const std::string bad = tg::check_format(from_bits(b), p == 3 ? 11 : 12, p);
      if (!bad.empty()) {
        ADD_FAILURE() << bad;
        ++failures;
      }
    }
  }
  // values of moderate size, where the decimals matter
  for (int i = 0; i < 1000000 && failures < 20; ++i) {
    // The biased exponent field 100..159 (when below(g, n) yields 0..n-1), with a random sign and
    // mantissa, gives magnitudes from 2^-27 up to just under 2^33.
    const std::uint32_t field = 100 + static_cast<std::uint32_t>(tg::below(g, 60));
    const std::uint32_t b = (static_cast<std::uint32_t>(g() & 1) << 31) | (field << 23) |
                            static_cast<std::uint32_t>(tg::below(g, 0x800000u));
    for (const int p : {3, 5}) {
      const std::string bad = tg::check_format(from_bits(b), p == 3 ? 11 : 12, p);
      if (!bad.empty()) {
        ADD_FAILURE() << bad;
        ++failures;
      }
    }
  }
}

// The interface promises 0..9 decimals and widths up to 16; the program
// uses only (11,3) and (12,5).
TEST(FixedPointDiff, FormatterAgreesForOtherWidthsAndDecimals) {
  tg::rng g(99);
  int failures = 0;
  for (int i = 0; i < 1000000 && failures < 20; ++i) {
    std::uint32_t b = static_cast<std::uint32_t>(g());
    // On these draws the exponent field is replaced by 90..159 while the sign and mantissa stay,
    // so many values land where the decimals show instead of among huge or tiny ones.
    if (tg::coin(g, 70)) {
      const std::uint32_t field = 90 + static_cast<std::uint32_t>(tg::below(g, 70));
      b = (b & 0x807FFFFFu) | (field << 23);
    }
    const int p = static_cast<int>(tg::below(g, 10));
    const int w = static_cast<int>(tg::below(g, 17));
    const std::string bad = tg::check_format(from_bits(b), w, p);
    if (!bad.empty()) {
      ADD_FAILURE() << bad;
      ++failures;
    }
  }
}

}  // namespace
