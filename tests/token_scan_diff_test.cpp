// The scanner (with the decimal-to-single conversion behind it) against
// the slow reference scanner, over seeded random tokens.  Short enough for
// the default run; the long version is in token_scan_exhaustive_test.cpp.
#include "reference.hpp"
#include "token_gen.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

namespace tg = dmatrix::testgen;

TEST(TokenScanDiff, ScannerAgreesWithTheReferenceOnRandomTokens) {
  tg::rng g(20261215);
  std::uint64_t tokens = 0;
  int failures = 0;
  while (tokens < 200000) {
    const std::string t = tg::text(g);
    const std::string bad = tg::check_text(g, t, tokens);
    if (!bad.empty()) {
      ADD_FAILURE() << bad;
      if (++failures >= 20) break;
    }
  }
}

TEST(TokenScanDiff, ScannerAgreesOnNearTiesOfEveryBinade) {
  tg::rng g(7);
  std::uint64_t tokens = 0;
  int failures = 0;
  for (std::uint32_t field = 0; field < 255 && failures < 20; ++field) {
    for (int k = 0; k < 60; ++k) {
      const std::uint32_t b = (field << 23) | static_cast<std::uint32_t>(tg::below(g, 0x800000u));
      const std::string t = tg::midpoint_token(g, b, static_cast<int>(tg::below(g, 3)) - 1);
      const std::string bad = tg::check_text(g, t, tokens);
      if (!bad.empty()) {
        ADD_FAILURE() << bad;
        ++failures;
      }
    }
  }
}

}  // namespace
