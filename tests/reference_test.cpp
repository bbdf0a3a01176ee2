// The slow references themselves against the worked examples of the rules
// (and a few hand-derived values), so that a fault in a reference is not
// mistaken for agreement.
#include "reference.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>

namespace {

namespace ref = dmatrix::ref;

// Compare floats through their bit patterns, so that -0 and +0, and not-a-number patterns that
// float equality cannot tell apart, are told apart by EXPECT_EQ.
std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }
float from_bits(std::uint32_t b) { return std::bit_cast<float>(b); }

// rr and ri hand a std::string to the scanners as bytes and a length; the string's size is the end
// of the data, so a token that runs to the end stops there.
ref::real_result rr(const std::string& s) {
  return ref::scan_real(reinterpret_cast<const unsigned char*>(s.data()), s.size());
}
ref::int_result ri(const std::string& s) {
  return ref::scan_int(reinterpret_cast<const unsigned char*>(s.data()), s.size());
}

// Each case gives a width and a number of decimals; a result longer than the width is written
// whole, never cut (16777218.000 in an 11-wide field).
TEST(Reference, FormatterMatchesTheWorkedExamples) {
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(ref::format_fixed(0.015625f, 12, 5), "     0.01563");
  EXPECT_EQ(ref::format_fixed(0.0625f, 11, 3), "      0.063");
  EXPECT_EQ(ref::format_fixed(2.7f, 11, 3), "      2.700");
  // Together with the -0.0001f and -denorm_min cases this pins the sign rule: -0.0f prints with no
  // sign, but a nonzero negative value that rounds to zero keeps its minus.
  EXPECT_EQ(ref::format_fixed(-0.0f, 11, 3), "      0.000");
  EXPECT_EQ(ref::format_fixed(16777218.0f, 11, 3), "16777218.000");
  EXPECT_EQ(ref::format_fixed(1234.5678f, 12, 5), "  1234.56775");
  // 1e20f is exactly 100000002004087734272; the 17-significant-digit rule keeps 10000000200408773,
  // drops 4272 (the next digit 4 rounds down) and zero-fills the integer part.
  EXPECT_EQ(ref::format_fixed(1e20f, 11, 3), "100000002004087730000.000");
  EXPECT_EQ(ref::format_fixed(-0.0001f, 11, 3), "     -0.000");
  EXPECT_EQ(ref::format_fixed(inf, 12, 5), "     1.#INF0");
  // With 3 decimals the marker "1#INF" is rounded at the third character after the point: "1.#IN"
  // followed by 'F', which compares at or above '5', so 'N' is bumped to 'O'.
  EXPECT_EQ(ref::format_fixed(inf, 11, 3), "      1.#IO");
  EXPECT_EQ(ref::format_fixed(-inf, 11, 3), "     -1.#IO");
  EXPECT_EQ(ref::format_fixed(from_bits(0xFFC00000u), 12, 5), "    -1.#IND0");
  EXPECT_EQ(ref::format_fixed(from_bits(0xFFC00000u), 11, 3), "     -1.#IO");
  EXPECT_EQ(ref::format_fixed(from_bits(0x7FC00000u), 12, 5), "     1.#QNAN");
  // The same marker rounding: "1.#QN" followed by 'A' gives "1.#QO".
  EXPECT_EQ(ref::format_fixed(from_bits(0x7FC00000u), 11, 3), "      1.#QO");
  EXPECT_EQ(ref::format_fixed(from_bits(0x7F800001u), 12, 5), "     1.#SNAN");
  // FLT_MAX = 340282346638528859811704183484516925440
  EXPECT_EQ(ref::format_fixed(std::numeric_limits<float>::max(), 0, 3),
            "340282346638528860000000000000000000000.000");
  // Halves round up, not to even, and a zero-decimal result still ends with its point.
  EXPECT_EQ(ref::format_fixed(0.5f, 0, 0), "1.");
  EXPECT_EQ(ref::format_fixed(0.9999995f, 0, 6), "1.000000");  // 0.999999523... -> up
  EXPECT_EQ(ref::format_fixed(std::numeric_limits<float>::denorm_min(), 1, 3), "0.000");
  EXPECT_EQ(ref::format_fixed(-std::numeric_limits<float>::denorm_min(), 1, 3), "-0.000");
  // The carry from 9.5 adds a digit in front, giving "10." past the width of 1.
  EXPECT_EQ(ref::format_fixed(9.5f, 1, 0), "10.");
  EXPECT_EQ(ref::format_fixed(-999.9995f, 1, 3), "-1000.000");  // -999.99951171875
}

TEST(Reference, ExpansionIsExact) {
  ref::expansion x;
  ref::expand(std::numeric_limits<float>::denorm_min(), x);
  // 2^-149 = 5^149 / 10^149, 105 digits
  EXPECT_EQ(x.scale, 149);
  EXPECT_EQ(std::string(x.digits, static_cast<std::size_t>(x.ndigits)),
            "1401298464324817070923729583289916131280261941876515771757068283889791082685860601486638188362121582031"
            "25");
  // 1234.5678f is exactly 1234.5677490234375, so 17 digits and scale 13; rounded to 5 decimals,
  // the 9 after 1234.56774 lifts it to the 1234.56775 of the formatter case.
  ref::expand(1234.5678f, x);
  EXPECT_EQ(std::string(x.digits, static_cast<std::size_t>(x.ndigits)), "12345677490234375");
  EXPECT_EQ(x.scale, 13);
}

// Above 2^24 = 16777216 floats are 2 apart, so 16777219 lies exactly halfway between 16777218 and
// 16777220 and reads to the smaller magnitude.
TEST(Reference, ScannerMatchesTheWorkedExamples) {
  const float inf = std::numeric_limits<float>::infinity();
  const float max = std::numeric_limits<float>::max();
  auto r = rr("16777219");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.bits, bits(16777218.0f));
  EXPECT_EQ(rr("16777221").bits, bits(16777220.0f));  // tie, smaller magnitude (not even)
  EXPECT_EQ(rr("16777219.0").bits, bits(16777218.0f));
  EXPECT_EQ(rr("1.6777219e7").bits, bits(16777218.0f));
  EXPECT_EQ(rr("-16777219").bits, bits(-16777218.0f));
  // Any excess over the tie, however small, breaks it upward.
  EXPECT_EQ(rr("16777219.000000001").bits, bits(16777220.0f));
  // 3.40282357e38 is above the midpoint (2^25-1)*2^103 below and so reads as infinity;
  // 3.40282356e38 is below it and reads as FLT_MAX.
  EXPECT_EQ(rr("3.40282357e38").bits, bits(inf));
  EXPECT_EQ(rr("-3.40282357e38").bits, bits(-inf));
  EXPECT_EQ(rr("3.40282356e38").bits, bits(max));
  // the midpoint between FLT_MAX and 2^128: (2^25-1)*2^103
  EXPECT_EQ(rr("340282356779733661637539395458142568448").bits, bits(max));
  EXPECT_EQ(rr("340282356779733661637539395458142568449").bits, bits(inf));
  EXPECT_EQ(rr("1e39").bits, bits(inf));
  EXPECT_EQ(rr("1e-45").bits, 1u);    // nearest (0.71 of the smallest subnormal)
  EXPECT_EQ(rr("2.2e-45").bits, 2u);  // 1.57
  {
    // exactly 2^-150: a tie, the smaller magnitude; a unit more reads 2^-149
    const auto d = ref::decimal_of(1, -150);
    const std::string e = "e-" + std::to_string(d.scale);
    EXPECT_EQ(rr(d.digits + e).bits, 0u);
    EXPECT_EQ(rr(ref::add_small(d.digits, 1) + e).bits, 1u);
    EXPECT_EQ(rr(ref::add_small(d.digits, -1) + e).bits, 0u);
    EXPECT_EQ(rr("0.00000000000000000000000000000000000000000000070064923216240853546186479164495806564013097093825788587853414194489554134293030074331909418106079101562500").bits, 0u);
    // 3 * 2^-150: between 1 and 2 subnormal units, a tie -> 1 unit
    const auto t = ref::decimal_of(3, -150);
    EXPECT_EQ(rr(t.digits + "e-" + std::to_string(t.scale)).bits, 1u);
  }
  // A negative zero keeps its sign bit.
  EXPECT_EQ(rr("-0").bits, 0x80000000u);
  // Exponents far past any range saturate to infinity or zero, and a zero mantissa stays zero
  // whatever its exponent.
  EXPECT_EQ(rr("1e99999999999999999999999").bits, bits(inf));
  EXPECT_EQ(rr("1e-99999999999999999999999").bits, 0u);
  EXPECT_EQ(rr("0e99999999999999999999999").bits, 0u);
  EXPECT_EQ(rr("0.015625").bits, bits(0.015625f));
  EXPECT_EQ(rr("1234.5678").bits, bits(1234.5678f));
  // An exponent marker with no digits after it still gives an accepted read of the mantissa, and
  // the marker counts in consumed; with "1e+x" the sign counts too (3 bytes).
  r = rr("1e");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.bits, bits(1.0f));
  EXPECT_EQ(r.consumed, 2u);
  r = rr("1e+x");
  EXPECT_EQ(r.consumed, 3u);
  // Leading white space and the lone point are both consumed before the read fails, so consumed is
  // 2.
  r = rr(" .x");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.consumed, 2u);
  // Only the sign is consumed before the read fails on 'i'.
  r = rr("-inf");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.consumed, 1u);
  // The token stops at the '-', which is left to begin the next value.
  r = rr("1.5-2.5");
  EXPECT_EQ(r.consumed, 3u);
  EXPECT_EQ(r.bits, bits(1.5f));
  // A token is cut at 349 bytes: 349 ones already overflow to infinity, and the other 11 ones are
  // left unread.
  r = rr(std::string(360, '1'));
  EXPECT_EQ(r.consumed, 349u);
  EXPECT_EQ(r.bits, bits(inf));
  // The 349 bytes are the sign and 348 zeros; the 5 is never reached, so the value is -0.
  r = rr(std::string("-").append(400, '0').append("5"));
  EXPECT_EQ(r.consumed, 349u);
  EXPECT_EQ(r.bits, 0x80000000u);
  // Integers wrap modulo 2^32: 4294967297 = 2^32 + 1 reads as 1, 2147483648 as -2^31, and
  // -2147483649 as 2^31 - 1.
  auto i = ri("4294967297");
  EXPECT_TRUE(i.ok);
  EXPECT_EQ(i.value, 1);
  EXPECT_EQ(ri("2147483648").value, -2147483647 - 1);
  EXPECT_EQ(ri("-2147483649").value, 2147483647);
  EXPECT_EQ(ri("-1").value, -1);
  // The sign is consumed before the read fails on 'x'.
  i = ri("+x");
  EXPECT_FALSE(i.ok);
  EXPECT_EQ(i.consumed, 1u);
}

TEST(Reference, ScannerAgreesWithHandTies) {
  // every integer tie 2^24 + 2k + 1 rounds down to 2^24 + 2k
  for (std::uint32_t k = 0; k < 1000; ++k) {
    // v is odd and lies between 2^24 and 2^25, where floats are 2 apart, so v is a tie between v-1
    // and v+1, both exactly representable; v+1 must read to itself.
    const std::uint32_t v = (1u << 24) + 2 * k + 1;
    EXPECT_EQ(rr(std::to_string(v)).bits, bits(static_cast<float>(v - 1)));
    EXPECT_EQ(rr(std::to_string(v + 1)).bits, bits(static_cast<float>(v + 1)));
  }
}

}  // namespace
