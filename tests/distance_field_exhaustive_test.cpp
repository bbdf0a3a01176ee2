// The distance field's fast path against the general formatter, on every
// one of the 2^32 singles.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "distance_field.hpp"

namespace {

TEST(FormatDistanceExhaustive, EqualsTheGeneralFormatterOnEveryFloat) {
  const unsigned workers = std::max(2u, std::thread::hardware_concurrency());
  std::vector<std::uint64_t> mismatches(workers, 0);
  std::vector<std::uint32_t> first(workers, 0);
  std::vector<std::thread> threads;
  for (unsigned w = 0; w < workers; ++w) {
    threads.emplace_back([&, w] {
      char fast[dmatrix::max_number_text];
      char slow[dmatrix::max_number_text];
      for (std::uint64_t b = w; b <= 0xFFFFFFFFu; b += workers) {
        const float v = std::bit_cast<float>(static_cast<std::uint32_t>(b));
        const char* fe = dmatrix::format_distance(fast, v);
        const char* se = dmatrix::format_fixed(slow, v, 12, 5);
        if (fe - fast != se - slow || std::memcmp(fast, slow, static_cast<std::size_t>(se - slow)) != 0) {
          if (mismatches[w]++ == 0) first[w] = static_cast<std::uint32_t>(b);
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  for (unsigned w = 0; w < workers; ++w) {
    EXPECT_EQ(mismatches[w], 0u) << "first at bits 0x" << std::hex << first[w];
  }
}

}  // namespace
