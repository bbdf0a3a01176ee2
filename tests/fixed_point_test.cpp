/*
 * Fixed cases pin down the text of format_fixed and format_int: exact halves rounded away from
 * zero, a sign kept on a negative value that rounds to zero but not on negative zero, the width as
 * a minimum that longer numbers exceed, the float's exact value rather than its literal, zeros
 * past 17 significant digits, and special texts that change with the decimals. Each helper formats
 * into a stack buffer and builds the string from the end pointer it gets back.
 */
#include "fixed_point.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

namespace {

float from_bits(std::uint32_t b) { return std::bit_cast<float>(b); }

// format_fixed returns the end of what it wrote; the string is taken from buf up to that pointer,
// so no terminator is needed.
std::string fixed(float v, int width, int decimals) {
  char buf[dmatrix::max_number_text];
  return std::string(buf, dmatrix::format_fixed(buf, v, width, decimals));
}

TEST(FormatFixed, TheRulesOfTheTwoFields) {
  struct fixed_case {
    float v;
    int width;
    int decimals;
    const char* text;
  };
  // 1234.5678f prints 1234.56775 because the nearest float lies slightly below the literal;
  // 16777218.000 at width 11 shows the field growing past its width.
  const fixed_case cases[] = {
      {0.015625f, 12, 5, "     0.01563"},  // exact half: away from zero
      {0.0625f, 11, 3, "      0.063"},
      {-0.0625f, 11, 3, "     -0.063"},
      {2.7f, 11, 3, "      2.700"},
      {-0.0f, 11, 3, "      0.000"},
      {0.0f, 12, 5, "     0.00000"},
      {-0.0001f, 11, 3, "     -0.000"},
      {16777218.0f, 11, 3, "16777218.000"},
      {1234.5678f, 12, 5, "  1234.56775"},
      {165.4237060546875f, 12, 5, "   165.42371"},
      {5.0f, 12, 5, "     5.00000"},
      {0.9999995f, 12, 5, "     1.00000"},
      {1e6f, 12, 5, "1000000.00000"},
      {std::numeric_limits<float>::denorm_min(), 12, 5, "     0.00000"},
      {-std::numeric_limits<float>::denorm_min(), 11, 3, "     -0.000"},
      // past 17 significant digits every digit prints as 0
      {1e20f, 11, 3, "100000002004087730000.000"},
      {std::numeric_limits<float>::max(), 12, 5, "340282346638528860000000000000000000000.00000"},
      {-std::numeric_limits<float>::max(), 11, 3, "-340282346638528860000000000000000000000.000"},
      {99999999999999999999.0f, 11, 3, "100000002004087730000.000"},
      {1.44115188e17f, 12, 5, "144115188075855870.00000"},
      // infinities and not-a-numbers
      {std::numeric_limits<float>::infinity(), 12, 5, "     1.#INF0"},
      {std::numeric_limits<float>::infinity(), 11, 3, "      1.#IO"},
      {-std::numeric_limits<float>::infinity(), 12, 5, "    -1.#INF0"},
      {from_bits(0xFFC00000u), 12, 5, "    -1.#IND0"},
      {from_bits(0xFFC00000u), 11, 3, "     -1.#IO"},
      {from_bits(0x7FC00000u), 12, 5, "     1.#QNAN"},
      {from_bits(0x7FC00000u), 11, 3, "      1.#QO"},
      {from_bits(0x7F800001u), 12, 5, "     1.#SNAN"},
      {from_bits(0xFF800001u), 11, 3, "     -1.#SO"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fixed(c.v, c.width, c.decimals), c.text) << c.v;
  }
}

TEST(FormatInt, PlainDecimal) {
  const std::pair<std::int32_t, const char*> cases[] = {
      {0, "0"}, {7, "7"}, {-5, "-5"}, {2147483647, "2147483647"}, {-2147483647 - 1, "-2147483648"}};
  for (const auto& [v, text] : cases) {
    char buf[dmatrix::max_number_text];
    EXPECT_EQ(std::string(buf, dmatrix::format_int(buf, v)), text);
  }
}

}  // namespace
