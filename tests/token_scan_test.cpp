#include "token_scan.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using dmatrix::source;

// A source given all its data up front: the bytes it has delivered
// reach the end of that data.
source over(const std::string& s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  return source{p, p + s.size(), nullptr, nullptr, s.size()};
}

std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

constexpr float untouched = 12345.0f;

constexpr std::size_t whole = ~std::size_t{0};  // the whole text

// `head`, `count` zeros, then `tail`: the long tokens of the cut.
std::string zeros(const char* head, std::size_t count, const char* tail) {
  std::string s = head;
  s.append(count, '0');
  s += tail;
  return s;
}

struct real_case {
  const char* text;
  bool ok;
  float value;       // expected bits when ok
  std::size_t used;  // bytes taken, white space included
};

TEST(ScanReal, SyntaxValuesAndWhatIsUsedUp) {
  const float inf = std::numeric_limits<float>::infinity();
  const float max = std::numeric_limits<float>::max();
  const float tiny = std::numeric_limits<float>::denorm_min();
  const std::string long_ones(350, '1');
  const real_case cases[] = {
      {"1.5-2.5", true, 1.5f, 3},
      {" \t\n\v\f\r7", true, 7.0f, 7},
      {"1234.5678", true, 1234.5677490234375f, 9},
      {".5", true, 0.5f, 2},
      {"5.", true, 5.0f, 2},
      {"-0", true, -0.0f, 2},
      {"+2.7", true, 2.7f, 4},
      {"1e5", true, 1e5f, 3},
      {"1E+2", true, 100.0f, 4},
      {"12e-1", true, 1.2f, 5},
      {"1e", true, 1.0f, 2},
      {"1e+", true, 1.0f, 3},
      {"1e+x", true, 1.0f, 3},
      {"0x10", true, 0.0f, 1},
      {"0.000244140625", true, 0.000244140625f, 14},
      // an exact tie takes the smaller magnitude, not the even neighbour
      {"16777219", true, 16777218.0f, 8},
      {"-16777219", true, -16777218.0f, 9},
      {"16777219.0", true, 16777218.0f, 10},
      {"1.6777219e7", true, 16777218.0f, 11},
      {"16777219.000000001", true, 16777220.0f, 18},
      // the overflow boundary: the midpoint between the largest single and
      // 2^128 is 3.40282356779733661637539395458142568448e38
      {"3.40282357e38", true, inf, 13},
      {"-3.40282357e38", true, -inf, 14},
      {"3.40282356e38", true, max, 13},
      {"340282356779733661637539395458142568448", true, max, 39},
      {"340282356779733661637539395458142568449", true, inf, 39},
      {"1e39", true, inf, 4},
      {"1e99999999999999", true, inf, 16},
      {"1e-99999999999999", true, 0.0f, 17},
      // below the normal range: nearest, ties to the smaller magnitude
      {"1e-45", true, tiny, 5},
      {"2.2e-45", true, 2 * tiny, 7},
      {"7.00649232162408535461864791644958065640130970938257885878534141944895541342930300743319094181060791015625e-46",
       true, 0.0f, whole},
      {"7.00649232162408535461864791644958065640130970938257885878534141944895541342930300743319094181060791015626e-46",
       true, tiny, whole},
      {"0.00000000000000000000000000000000000001175494350822287507968736537222245677818665556772087521508751706278417259454727172851560500000000000000000001",
       true, 1.17549435e-38f, whole},
      // 349 characters at most; the rest begins the next token
      {long_ones.c_str(), true, inf, 349},
      // not numbers: what was taken stays used up, the stopping byte stays
      {".", false, 0, 1},
      {"-.", false, 0, 2},
      {"+-1", false, 0, 1},
      {"-", false, 0, 1},
      {"e5", false, 0, 0},
      {"inf", false, 0, 0},
      {"nan", false, 0, 0},
      {"\x80" "1", false, 0, 0},
      {"  x", false, 0, 2},
      {"", false, 0, 0},
  };
  for (const auto& c : cases) {
    const std::string text = c.text;
    source in = over(text);
    float v = untouched;
    const bool ok = dmatrix::scan_real(in, v);
    EXPECT_EQ(ok, c.ok) << text;
    EXPECT_EQ(dmatrix::offset_of(in), c.used == whole ? text.size() : c.used) << text;
    if (c.ok) {
      EXPECT_EQ(bits(v), bits(c.value)) << text << " read as " << v;
    } else {
      EXPECT_EQ(bits(v), bits(untouched)) << text;
    }
  }
}

TEST(ScanReal, LongTokenIsCutAndTheRestIsTheNextToken) {
  // 340 digits, a point and more digits: the cut falls inside the
  // fraction; the rest reads as a token of its own.
  std::string text = std::string(1, '1') + std::string(339, '0') + "." + std::string(20, '0') + "25";
  ASSERT_EQ(text.size(), 363u);
  source in = over(text);
  float v = 0;
  ASSERT_TRUE(dmatrix::scan_real(in, v));
  EXPECT_EQ(v, std::numeric_limits<float>::infinity());
  ASSERT_TRUE(dmatrix::scan_real(in, v));  // "000000000000025": the 14 bytes past the cut
  EXPECT_EQ(v, 25.0f);
  // A cut just after the exponent marker: the digits after it start anew.
  std::string cut_e = "0." + std::string(345, '0') + "1e55";
  ASSERT_EQ(cut_e.size(), 351u);
  in = over(cut_e);
  ASSERT_TRUE(dmatrix::scan_real(in, v));
  EXPECT_EQ(v, 0.0f);  // 1e-346 with the exponent marker used up
  ASSERT_TRUE(dmatrix::scan_real(in, v));
  EXPECT_EQ(v, 55.0f);
}

TEST(ScanReal, TheTraceTellsACutWhereverItFalls) {
  // Each token is 349 characters long; the byte after it decides whether
  // it was cut (one the token would have taken) or simply ends there.  A
  // cut after the marker, or after the marker and its sign, is no bare
  // exponent: the exponent's digit is there.
  const std::string mantissa = zeros("0.", 346, "1");  // 349 characters
  const std::string before_e = zeros("0.", 345, "1");  // 348
  const std::string before_sign = zeros("0.", 344, "1");  // 347
  struct cut_case {
    const char* name;
    std::string text;
    bool cut, bare;
  };
  const cut_case cases[] = {
      {"in the digits", mantissa + '5', true, false},
      {"before a point", zeros("1", 348, "."), true, false},
      {"before a second point", zeros("1.", 347, "."), false, false},
      {"before the marker", mantissa + std::string("e5"), true, false},
      {"after the marker", before_e + std::string("e5"), true, false},
      {"after the marker, before a sign", before_e + std::string("e-5"), true, false},
      {"after the marker and its sign", before_sign + std::string("e+5"), true, false},
      {"in the exponent's digits", zeros("1.", 343, "e+155"), true, false},
      {"ending at white space", mantissa + std::string(" 5"), false, false},
      {"ending at the end of the data", mantissa, false, false},
      {"a marker with no digit at the limit", before_e + std::string("e x"), false, true},
      {"a marker and sign with no digit at the limit", before_sign + std::string("e+ 5"), false, true},
      {"a sign after the exponent's digits", zeros("1.", 342, "e+123+"), false, false},
  };
  for (const auto& c : cases) {
    source in = over(c.text);
    float v = 0;
    dmatrix::scan_trace t;
    ASSERT_TRUE(dmatrix::scan_real(in, v, t)) << c.name;
    EXPECT_EQ(dmatrix::offset_of(in), std::min<std::size_t>(c.text.size(), dmatrix::max_real_token)) << c.name;
    EXPECT_EQ(t.length, std::min<std::size_t>(c.text.size(), dmatrix::max_real_token)) << c.name;
    EXPECT_EQ(t.cut, c.cut) << c.name;
    EXPECT_EQ(t.bare_exponent, c.bare) << c.name;
  }
}

TEST(ScanReal, EachTracedScanSetsTheWholeTrace) {
  // One trace through scans that set each of its parts, then a scan that
  // sets none: nothing of the earlier ones is left in it.
  const std::string cut = zeros("0.", 347, "1");
  const std::string text = std::string("1e -+.x ") + cut + std::string(" 2.5 7");
  source in = over(text);
  dmatrix::scan_trace t;
  float v = 0;
  ASSERT_TRUE(dmatrix::scan_real(in, v, t));  // "1e": a bare marker
  EXPECT_TRUE(t.bare_exponent);
  ASSERT_FALSE(dmatrix::scan_real(in, v, t));  // "-+": the sign used up
  EXPECT_FALSE(t.bare_exponent);
  EXPECT_EQ(t.used, 1);
  ASSERT_FALSE(dmatrix::scan_real(in, v, t));  // "+.x": a sign and a point used up
  EXPECT_EQ(t.used, 2);
  EXPECT_EQ(t.first, '+');
  ++in.cur;  // past the x
  ASSERT_TRUE(dmatrix::scan_real(in, v, t));  // 349 characters and a digit: cut
  EXPECT_TRUE(t.cut);
  ASSERT_TRUE(dmatrix::scan_real(in, v, t));  // the digit after the cut
  EXPECT_EQ(v, 1.0f);
  const dmatrix::scan_trace fresh;
  ASSERT_TRUE(dmatrix::scan_real(in, v, t));
  EXPECT_EQ(v, 2.5f);
  EXPECT_EQ(t.used, fresh.used);
  EXPECT_EQ(t.first, fresh.first);
  EXPECT_EQ(t.length, 3u);
  EXPECT_FALSE(t.bare_exponent);
  EXPECT_FALSE(t.cut);
  std::int32_t k = 0;
  ASSERT_TRUE(dmatrix::scan_int(in, k, t));
  EXPECT_EQ(k, 7);
  EXPECT_EQ(t.length, 1u);
  EXPECT_FALSE(t.bare_exponent || t.cut);
}

TEST(ScanInt, WrapsModulo2To32WithTheSignLast) {
  // The traced scan reads the same and tells whether the text overflows a
  // 32-bit signed integer.
  struct int_case {
    const char* text;
    bool ok;
    std::int32_t value;
    std::size_t used;
    bool overflow;
  };
  const int_case cases[] = {
      {"42", true, 42, 2, false},
      {"  -17x", true, -17, 5, false},
      {"+5", true, 5, 2, false},
      {"2147483647", true, std::numeric_limits<std::int32_t>::max(), 10, false},
      {"-2147483648", true, std::numeric_limits<std::int32_t>::min(), 11, false},
      {"0000000000002147483647", true, std::numeric_limits<std::int32_t>::max(), 22, false},
      {"4294967297", true, 1, 10, true},
      {"2147483648", true, std::numeric_limits<std::int32_t>::min(), 10, true},
      {"-2147483649", true, std::numeric_limits<std::int32_t>::max(), 11, true},
      {"-4294967295", true, 1, 11, true},
      {"99999999999999999999", true, static_cast<std::int32_t>(1661992959), 20, true},
      {"1.5", true, 1, 1, false},
      {"-", false, 0, 1, false},
      {"- 1", false, 0, 1, false},
      {"x", false, 0, 0, false},
      {"\xEF\xBB\xBF" "3", false, 0, 0, false},
  };
  for (const auto& c : cases) {
    const std::string text = c.text;
    source in = over(text);
    std::int32_t v = 777;
    EXPECT_EQ(dmatrix::scan_int(in, v), c.ok) << text;
    EXPECT_EQ(v, c.ok ? c.value : 777) << text;
    EXPECT_EQ(dmatrix::offset_of(in), c.used) << text;
    source traced_in = over(text);
    std::int32_t traced = 777;
    dmatrix::scan_trace t;
    EXPECT_EQ(dmatrix::scan_int(traced_in, traced, t), c.ok) << text;
    EXPECT_EQ(traced, v) << text;
    EXPECT_EQ(t.overflow, c.overflow) << text;
  }
  // An integer token past 2^16 characters keeps its whole length.
  const std::string wide = std::string(70000, '0') + "12";
  source in = over(wide);
  std::int32_t v = 0;
  dmatrix::scan_trace t;
  ASSERT_TRUE(dmatrix::scan_int(in, v, t));
  EXPECT_EQ(v, 12);
  EXPECT_EQ(t.length, wide.size());
  EXPECT_FALSE(t.overflow);
}

}  // namespace
