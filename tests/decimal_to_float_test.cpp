#include "decimal_to_float.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>

namespace {

using dmatrix::decimal_to_float;
using dmatrix::decimal_to_float_exact;

// Significant digits of w: no leading or trailing zeros; the trailing zeros
// move into the exponent, as the scanner hands them over.
struct decimal {
  std::string digits;
  long exp10;
};

decimal of(std::uint64_t w, long exp10) {
  std::string s = w == 0 ? "" : std::to_string(w);
  while (!s.empty() && s.back() == '0') {
    s.pop_back();
    ++exp10;
  }
  return {s, exp10};
}

std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// The fast path against the exact one on the decimals it takes: up to 19
// digits, mantissas up to 2^53 and exponents within +-22, with the exact
// ties between singles (odd multiples of half a unit), their neighbours and
// the same values written with more digits and a smaller exponent.
TEST(DecimalToFloat, FastPathEqualsTheExactPath) {
  std::uint64_t state = 0x2545F4914F6CDD1Du;
  auto next = [&state] {
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 0x2545F4914F6CDD1Du;
  };
  int failures = 0;
  auto check = [&](std::uint64_t w, long exp10) {
    const decimal d = of(w, exp10);
    const int nd = static_cast<int>(d.digits.size());
    const std::uint32_t fast = decimal_to_float(d.digits.data(), nd, d.exp10);
    const std::uint32_t exact = decimal_to_float_exact(d.digits.data(), nd, d.exp10);
    if (fast != exact && ++failures <= 20) {
      ADD_FAILURE() << d.digits << "e" << d.exp10 << ": fast 0x" << std::hex << fast << " exact 0x" << exact;
    }
  };
  for (int s = 0; s <= 29; ++s) {
    for (std::uint64_t j = 0; j < 200; ++j) {
      const std::uint64_t tie = ((std::uint64_t{1} << 24) + 2 * j + 1) << s;
      for (const std::uint64_t w : {tie - 1, tie, tie + 1}) {
        check(w, 0);
        if (w < (std::uint64_t{1} << 53) / 1000) check(w * 1000, -3);
      }
    }
  }
  for (int i = 0; i < 300000; ++i) {
    const int nd = 1 + static_cast<int>(next() % 19);
    std::uint64_t w = next() % 10000000000000000000u;
    for (int k = nd; k < 19; ++k) w /= 10;
    w &= (std::uint64_t{1} << 53) - 1;
    check(w, static_cast<long>(next() % 45) - 22);
  }
  // 16777219 lies halfway between 16777218 and 16777220 and takes the
  // smaller magnitude; 0.1 is the nearest single to a tenth.
  EXPECT_EQ(decimal_to_float("16777219", 8, 0), bits(16777218.0f));
  EXPECT_EQ(decimal_to_float("1", 1, -1), bits(0.1f));
  EXPECT_EQ(decimal_to_float("", 0, 5), 0u);
}

}  // namespace
