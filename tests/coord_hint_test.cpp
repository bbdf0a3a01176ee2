#include "coord_hint.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using dmatrix::hint;

// The report of a text read whole from memory.
const dmatrix::reading_report& report_of(const std::string& text) {
  static dmatrix::coord_file f;  // large buffer: kept off the stack
  static dmatrix::reading_report r;
  const auto* data = reinterpret_cast<const unsigned char*>(text.data());
  f.in = dmatrix::source{data, data + text.size(), nullptr, nullptr, text.size()};
  f.end = dmatrix::data_end::open;
  r = dmatrix::reading_report{};
  std::int32_t n = 0, aux_int = 0;
  float aux_real = 0;
  dmatrix::read_header(f, r, n, aux_int, aux_real);
  static float cx[8], cy[8];
  dmatrix::read_points(f, r, n < 0 || n > 8 ? 0 : n, cx, cy);
  return r;
}

TEST(CoordHint, HintsTellLookalikeSlipsApart) {
  // Texts that differ in one thing the hint turns on; an empty hint is
  // none at all.
  struct hint_case {
    const char* text;
    dmatrix::hint hint;
  };
  const hint_case cases[] = {
      // A word where the count goes is a title, unless it is nan or inf
      // alone before numbers, or a real that begins with its exponent.
      {"East North\n0 0\n", hint::names},
      {"Infos\n0 0\n", hint::names},
      {"NaN values\n0 0\n", hint::names},
      {"nan 5.0\n", hint::nan_inf},
      {"NaN NaN\n", hint::nan_inf},
      {"Infinity 5\n", hint::nan_inf},
      {"e5 0 0\n", hint::header_ints},
      {"\xC3\x81rea\n", hint::names},
      // Quotes and commas before names, and before numbers.
      {"\"x\",\"y\"\n", hint::names},
      {"\"\",\"x\",\"y\"\n", hint::names},
      {",x,y\n0,1.5,2.5\n", hint::names},
      {"\"2\" \"0\" \"0\"\n", hint::quote},
      {",1,2\n", hint::comma},
      // A comma in an integer of the header, or commas between values.
      {"1,000 0 0\n", hint::header_ints},
      {"1,000,000 0 0\n", hint::header_ints},
      {"3 1,000 0\n", hint::header_ints},
      {"2,0,0\n0,0\n", hint::comma},
      {"2, 0, 0\n0, 0\n", hint::comma},
      // Where the first point's x goes, and elsewhere.
      {"2 0 0\nx y\n", hint::names_after},
      {"2 0 0\nEast North\n", hint::names_after},
      {"2 0 0\nnan nan\n", hint::nan_inf},
      {"2 0 0\ne5 1\n", hint::exponent},
      {"2 0 0\n1 x\n", hint::none},
      // Exponents written with D, and what is no exponent.
      {"2 0 0\n5.1D+01 1\n", hint::fortran},
      {"2 0 0\n5.1d3 1\n", hint::fortran},
      {"2 0 0\n5.1D 1\n", hint::none},
      {"2 0 0\n5.1D-x 1\n", hint::none},
      // Dashes, and brackets or parentheses on either side of a number.
      {"2 0 0\n\xE2\x80\x93" "3 1\n", hint::dash},
      {"2 0 0\n3\xE2\x80\x94" "1 1\n", hint::dash},
      {"2 0 0\n[1.0, 2.0]\n", hint::brackets},
      {"2 0 0\n(1.0 2.0)\n", hint::brackets},
      {"2 0 0\n1 2\n3 4)\n", hint::brackets},
      {"2 0 0\n{1.0 2.0}\n", hint::none},
      // The first line: a point's two values, or a header of three.
      {"1.5 2\n4.5 6\n", hint::no_header},
      {"3 4.5\n1.5 2\n", hint::no_header},
      {"3e1 4\n1.5 2\n", hint::no_header},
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
      {"2 0 0\n0 1 2\n1 3 4\n", hint::index},
      {"2 0 0\n1 1 2\n2 3 4\n", hint::index},
      {"2 0 0\n2 1 2\n3 3 4\n", hint::xyz},
      {"1 0 0\n0 1 2\n", hint::xyz},
      {"2 0 0\n1 2\n3 4\n5 6\n", hint::count_small},
      {"2 0 0\n1 2\n3 4 5\n", hint::none},
      {"2 0 0\n1 2\n3 4 5 6\n", hint::none},
      {"2 0 0 1 2 3 4 5\n", hint::none},
      {"2 0 0\n1 2 5\n3 4\n5 6\n", hint::none},
  };
  for (const auto& c : cases) {
    const dmatrix::reading_report& r = report_of(c.text);
    ASSERT_TRUE(dmatrix::slipped(r)) << c.text;
    EXPECT_EQ(dmatrix::choose_hint(r), c.hint) << c.text;
  }
}

}  // namespace
