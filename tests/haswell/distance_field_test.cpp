// The AVX2 distance lines on what the exhaustive check, 32 consecutive bit
// patterns at a time, never puts together: hand-picked values in every
// one of a group's 32 places among other values, a single value off the
// fast path in any place, and the bytes written past the lines.

#include "dmatrix_file.hpp"
#include "haswell/adapters.hpp"
#include "haswell/pair_loop.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

constexpr float filler = 1234.5f;
constexpr std::size_t lines_size = 32 * dmatrix::shortest_line;
constexpr const char* filler_text = "  1234.50000";

// Rounding ties at the fifth decimal (fractions of odd 64ths) go away from
// zero; decimals rounding up to 10^5 carry into the whole part, which can
// grow a digit and lose a blank.
struct field_case {
  float v;
  const char* text;
};
const field_case cases[] = {
    {0.0f, "     0.00000"},
    {std::bit_cast<float>(0x00000001u), "     0.00000"},  // the smallest subnormal
    {std::bit_cast<float>(0x36A7C5ACu), "     0.00000"},  // the single just below 5e-6
    {std::bit_cast<float>(0x36A7C5ADu), "     0.00001"},  // and just above
    {0.015625f, "     0.01563"},
    {1.5f, "     1.50000"},
    {std::bit_cast<float>(0x3F7FFFACu), "     0.99999"},
    {std::bit_cast<float>(0x3F7FFFADu), "     1.00000"},
    {std::bit_cast<float>(0x411FFFFBu), "    10.00000"},  // 9.9999952...
    {std::bit_cast<float>(0x427FFFFFu), "    64.00000"},  // 63.9999961..., the last to carry
    {std::bit_cast<float>(0x42C7FFFFu), "    99.99999"},
    {100.0f, "   100.00000"},
    {1000.046875f, "  1000.04688"},
    {65535.984375f, " 65535.98438"},
    {std::bit_cast<float>(0x47C34FFFu), " 99999.99219"},
    {123456.0f, "123456.00000"},
    {262143.984375f, "262143.98438"},
    {999999.9375f, "999999.93750"},  // the largest single below 10^6
};

TEST(DistanceLinesHaswell, WriteEachValueInEveryPlaceOfTheGroup) {
  if (!dmatrix::haswell::supported()) GTEST_SKIP() << "this processor cannot run the haswell path";
  for (const field_case& c : cases) {
    for (int at = 0; at < 32; ++at) {
      alignas(64) float d[32];
      std::string want;
      for (int k = 0; k < 32; ++k) {
        d[k] = k == at ? c.v : filler;
        want += k == at ? c.text : filler_text;
        want += "\r\n";
      }
      char out[512];
      std::memset(out, '#', sizeof out);
      const char* end = dmatrix::haswell::lines32(out, d);
      ASSERT_EQ(end, out + lines_size) << c.text << " at " << at;
      EXPECT_EQ(std::string(out, lines_size), want) << c.text << " at " << at;
      // The two bytes past the lines may be written, nothing after them.
      EXPECT_EQ(std::string(out + lines_size + 2, out + sizeof out),
                std::string(sizeof out - lines_size - 2, '#'))
          << c.text << " at " << at;
    }
  }
}

TEST(DistanceLinesHaswell, DeclineAGroupWithOneValueOffTheFastPath) {
  if (!dmatrix::haswell::supported()) GTEST_SKIP() << "this processor cannot run the haswell path";
  const std::uint32_t off[] = {
      0x80000000u,  // -0
      0x80000001u,  // the negative subnormal nearest to zero
      0xBF800000u,  // -1
      0x49742400u,  // 10^6
      0x7F800000u,  // infinity
      0xFF800000u,  // -infinity
      0x7FC00000u,  // a not-a-number
      0xFFFFFFFFu,  // a negative not-a-number
  };
  for (const std::uint32_t bits : off) {
    for (int at = 0; at < 32; ++at) {
      alignas(64) float d[32];
      for (int k = 0; k < 32; ++k) d[k] = k == at ? std::bit_cast<float>(bits) : filler;
      char out[512];
      EXPECT_EQ(dmatrix::haswell::lines32(out, d), nullptr)
          << "bits 0x" << std::hex << bits << " at " << std::dec << at;
    }
  }
}

}  // namespace
