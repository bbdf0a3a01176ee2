#include "coord_hint.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

using dmatrix::hint;

// The text handed over in two reads, the first of `cut` bytes, then in
// reads of `piece` bytes.
struct split {
  std::string text;
  std::size_t cut = 0;
  std::size_t piece = 0;
  std::size_t pos = 0;
};

std::ptrdiff_t pull_split(void* ctx, unsigned char* to, std::size_t room) {
  auto& s = *static_cast<split*>(ctx);
  std::size_t want = s.pos < s.cut ? s.cut - s.pos : s.piece == 0 ? s.text.size() - s.pos : s.piece;
  want = std::min({want, room, s.text.size() - s.pos});
  std::memcpy(to, s.text.data() + s.pos, want);
  s.pos += want;
  return static_cast<std::ptrdiff_t>(want);
}

// The report of a text, read whole from memory (`cut` 0) or from reads
// that end after `cut` bytes and then every `piece` bytes.
const dmatrix::reading_report& report_of(const std::string& text, std::size_t cut = 0, std::size_t piece = 0) {
  static dmatrix::coord_file f;  // large buffer: kept off the stack
  static dmatrix::reading_report r;
  static split s;
  if (cut == 0 && piece == 0) {
    const auto* data = reinterpret_cast<const unsigned char*>(text.data());
    f.in = dmatrix::source{data, data + text.size(), nullptr, nullptr, text.size()};
    f.end = dmatrix::data_end::open;
  } else {
    s = split{text, cut, piece, 0};
    dmatrix::open_pulled(f, pull_split, &s);
  }
  r = dmatrix::reading_report{};
  std::int32_t n = 0, aux_int = 0;
  float aux_real = 0;
  dmatrix::read_header(f, r, n, aux_int, aux_real);
  static float cx[20000], cy[20000];
  dmatrix::read_points(f, r, n < 0 || n > 20000 ? 0 : n, cx, cy);
  return r;
}

struct hint_case {
  std::string text;
  dmatrix::hint hint;
};

// `count` copies of `line`.
std::string lines_of(const char* line, std::size_t count) {
  std::string s;
  for (std::size_t k = 0; k < count; ++k) s += line;
  return s;
}

TEST(CoordHint, EachRuleTellsItsSlipFromItsNearMiss) {
  // For each rule, the slip it names and a near miss that must not get
  // its hint (an empty hint is none at all).  Each text gives the same
  // hint read whole, with a read ending after every one of its bytes, and
  // a byte a read.
  const std::string cut = std::string("1 0 0\n0.") + std::string(346, '0');
  const hint_case cases[] = {
      // A real longer than a token holds, its rest read as the next value
      // or not.
      {cut + "15 2\n", hint::long_rest},
      {cut + "1e5 2\n", hint::long_token},
      // The first line: a point's two values, or a header of three.
      {"1.5 2\n4.5 6\n", hint::no_header},
      {"3 4.5\n1.5 2\n", hint::no_header},
      {"3e1 4\n1.5 2\n", hint::no_header},
      {"1,5 2,5\n3,5 4,5\n", hint::no_header},
      {"1.5 2 3\n4.5 6\n", hint::header_ints},
      {"1.5 2 x\n", hint::header_ints},
      // A header short of its values, shown by a point's two values on the
      // next line, and not by a value a line.
      {"4\n1.5 2\n", hint::header_three},
      {"2\n0 0\n3 4\n", hint::header_three},
      {"2 0\n0.5 0.5\n3 4\n", hint::header_three},
      {"4\n1.5\n2\n", hint::header_ints},
      {"2\n0\n0\n3 4\n", hint::none},
      // Numbers after the last point: lines of three, an index counting
      // from 0 or 1, lines of two; and lines that show nothing.
      {"2 0 0\n1 2 5\n3 4 5\n", hint::xyz},
      {"1 0 0\n0 1 2\n", hint::xyz},
      {"2 0 0\n1 2\n3 4 5\n", hint::none},
      {"2 0 0\n0 1 2\n1 3 4\n", hint::index},
      {"2 0 0\n1 1 2\n2 3 4\n", hint::index},
      {"2 0 0\n2 1 2\n3 3 4\n", hint::xyz},
      {"2 0 0\n1 2\n3 4\n5 6\n", hint::count_small},
      {"2 0 0\n1 2\n3 4 5 6\n", hint::none},
      {"2 0 0 1 2 3 4 5\n", hint::none},
      {"2 0 0\n1 2 5\n3 4\n5 6\n", hint::none},
      // Byte-order marks and UTF-16, and their lookalikes elsewhere.
      {"\xEF\xBB\xBF" "2 0 0\n", hint::utf8_bom},
      {"2 0 0\n\xEF\xBB\xBF" "1 2\n", hint::none},
      {"\xFF\xFE" "2\x00 \x00", hint::utf16_bom},
      {"2 0 0\n\xFF\xFE" "1 2\n", hint::none},
      {std::string("\x00" "2\x00 \x00" "0\x00", 7), hint::utf16},
      {std::string("\x00" "2 0", 4), hint::none},
      // Unicode spaces, minus signs, dashes and digits.
      {"2 0 0\n1\xC2\xA0" "2\n", hint::nbsp},
      {"2 0 0\n1\xC2\xA1" "2\n", hint::none},
      {"2 0 0\n\xE2\x88\x92" "1 2\n", hint::minus},
      {"2 0 0\n\xE2\x88\x93" "1 2\n", hint::none},
      {"2 0 0\n\xE2\x80\x93" "3 1\n", hint::dash},
      {"2 0 0\n3\xE2\x80\x94" "1 1\n", hint::dash},
      {"2 0 0\n\xE2\x80\x95" "3 1\n", hint::none},
      {"2 0 0\n\xEF\xBC\x91 2\n", hint::wide_digit},
      {"2 0 0\n\xEF\xBC\x8F 2\n", hint::none},
      // A word where the count goes is a title, whatever it begins with:
      // unless it is nan, inf or NA before numbers, or a real that begins
      // with its exponent.
      {"East North\n0 0\n", hint::names},
      {"Infos\n0 0\n", hint::names},
      {"NaN values\n0 0\n", hint::names},
      {"Infinity Pool survey\n1 2\n", hint::names},
      {"E1 survey\n", hint::names},
      {"E-3 grid\n", hint::names},
      {"-Survey 2024-\n", hint::names},
      {"\xC3\x81rea\n", hint::names},
      {"\"x\",\"y\"\n", hint::names},
      {"\"\",\"x\",\"y\"\n", hint::names},
      {",x,y\n0,1.5,2.5\n", hint::names},
      {"nan 5.0\n", hint::nan_inf},
      {"NaN NaN\n", hint::nan_inf},
      {"Infinity 5\n", hint::nan_inf},
      {"e5 0 0\n", hint::header_ints},
      // Column names after the header, and a word among the points.
      {"2 0 0\nx y\n", hint::names_after},
      {"2 0 0\nEast North\n", hint::names_after},
      {"2 0 0\n1 x\n", hint::none},
      // Brackets or parentheses on either side of a number.
      {"2 0 0\n[1.0, 2.0]\n", hint::brackets},
      {"2 0 0\n(1.0 2.0)\n", hint::brackets},
      {"2 0 0\n1 2\n3 4)\n", hint::brackets},
      {"2 0 0\n{1.0 2.0}\n", hint::none},
      // A comma in an integer of the header, that groups thousands or is a
      // decimal comma; commas between values.
      {"1,000 0 0\n", hint::header_ints},
      {"1,000,000 0 0\n", hint::header_ints},
      {"3 1,000 0\n", hint::header_ints},
      {"2,0,0\n0,0\n", hint::comma},
      {"2, 0, 0\n0, 0\n", hint::comma},
      {"3 1,5 0\n", hint::comma},
      // A comma that groups thousands in a real, and a decimal comma.
      {"2 0 0\n1,234.5 2\n", hint::thousands},
      {"2 0 0\n12,345,678 2\n", hint::thousands},
      {"2 0 0\n1,5 2\n", hint::comma},
      {"2 0 0\n1,2345 2\n", hint::comma},
      {",1,2\n", hint::comma},
      // Semicolons, quotes and comments, and what is none of them.
      {"2 0 0\n1;2\n", hint::semicolon},
      {"2 0 0\n1:2\n", hint::none},
      {"\"2\" \"0\" \"0\"\n", hint::quote},
      {"2 0 0\n'1' '2'\n", hint::quote},
      {"# x y\n2 0 0\n", hint::comment},
      {"2 0 0\n1 2 # first\n", hint::comment},
      // nan, inf and R's NA for a value, a sign before it or not.
      {"2 0 0\nnan nan\n", hint::nan_inf},
      {"2 0 0\n1 NA\n", hint::nan_inf},
      {"2 0 0\n-inf 1\n", hint::nan_inf},
      {"2 0 0\n1 Na\n", hint::none},
      {"2 0 0\n1 nab\n", hint::none},
      // A sign or point with no digit after it.
      {"2 0 0\n- 1\n", hint::lone_sign},
      {"2 0 0\n. 1\n", hint::lone_sign},
      {"2 0 0\n-. 1\n", hint::lone_sign},
      // Exponents written with D, and what is no exponent.
      {"2 0 0\n5.1D+01 1\n", hint::fortran},
      {"2 0 0\n5.1d3 1\n", hint::fortran},
      {"2 0 0\n5.1D 1\n", hint::none},
      {"2 0 0\n5.1D-x 1\n", hint::none},
      // A header integer written as a real, and a real that begins with
      // its exponent.
      {"3.0 0 0\n", hint::header_ints},
      {"3 2e1 0\n", hint::header_ints},
      {"3 2 1x\n", hint::none},
      {"2 0 0\ne5 1\n", hint::exponent},
      {"2 0 0\n1 ex\n", hint::none},
      {"2 0 0\nex 1\n", hint::names_after},
  };
  for (const auto& c : cases) {
    const dmatrix::reading_report& r = report_of(c.text);
    ASSERT_TRUE(dmatrix::slipped(r)) << c.text;
    EXPECT_EQ(dmatrix::choose_hint(r), c.hint) << c.text;
    for (std::size_t at = 1; at <= c.text.size(); ++at) {
      EXPECT_EQ(dmatrix::choose_hint(report_of(c.text, at)), c.hint) << c.text << ", a read ending at " << at;
    }
    EXPECT_EQ(dmatrix::choose_hint(report_of(c.text, 1, 1)), c.hint) << c.text << ", a byte a read";
  }
}

TEST(CoordHint, TheSameLineGetsTheSameHintPastTheFirstRead) {
  // The slip on a line that begins before the end of the first 64 KiB
  // read and ends after it.
  const std::string head = "16384 0 0\n" + lines_of("1 2\n", 16381);  // the next line begins at 65534
  const hint_case cases[] = {
      {head + "1,234.5 6\n", hint::thousands},
      {head + "1,5 6\n", hint::comma},
      {head + "-inf 6\n", hint::nan_inf},
      {head + "5.1D+01 1\n", hint::fortran},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dmatrix::choose_hint(report_of(c.text)), c.hint) << c.text.substr(head.size());
    EXPECT_EQ(dmatrix::choose_hint(report_of(c.text, 65536, 65536)), c.hint) << c.text.substr(head.size());
    EXPECT_EQ(dmatrix::choose_hint(report_of(c.text, 65535, 3)), c.hint) << c.text.substr(head.size());
  }
}

}  // namespace
