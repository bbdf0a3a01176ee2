#include "coord_notice.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "fail.hpp"

namespace {

using namespace std::string_view_literals;

// The notice of a text read whole from memory, its places given as byte
// numbers.
std::string notice_of(const std::string& text) {
  static dmatrix::coord_file f;  // large buffer: kept off the stack
  const auto* data = reinterpret_cast<const unsigned char*>(text.data());
  f.in = dmatrix::source{data, data + text.size(), nullptr, nullptr, text.size()};
  f.end = dmatrix::data_end::open;
  dmatrix::reading_report r;
  std::int32_t n = 0, aux_int = 0;
  float aux_real = 0;
  dmatrix::read_header(f, r, n, aux_int, aux_real);
  static float cx[8], cy[8];
  dmatrix::read_points(f, r, n < 0 || n > 8 ? 0 : n, cx, cy);
  if (!dmatrix::slipped(r)) return {};
  static dmatrix::notice_text out;
  dmatrix::compose_notice(r, dmatrix::place_finder{}, out);
  return std::string(out.text, out.size);
}

TEST(CoordNotice, HintsTellLookalikeSlipsApart) {
  // Texts that differ in one thing the hint turns on; an empty hint is
  // none at all.
  struct hint_case {
    const char* text;
    std::string_view hint;
  };
  const hint_case cases[] = {
      // A word where the count goes is a title, unless it is nan or inf
      // alone before numbers, or a real that begins with its exponent.
      {"East North\n0 0\n", dmatrix::hint_names},
      {"Infos\n0 0\n", dmatrix::hint_names},
      {"NaN values\n0 0\n", dmatrix::hint_names},
      {"nan 5.0\n", dmatrix::hint_nan_inf},
      {"NaN NaN\n", dmatrix::hint_nan_inf},
      {"Infinity 5\n", dmatrix::hint_nan_inf},
      {"e5 0 0\n", dmatrix::hint_header_ints},
      {"\xC3\x81rea\n", dmatrix::hint_names},
      // Quotes and commas before names, and before numbers.
      {"\"x\",\"y\"\n", dmatrix::hint_names},
      {"\"\",\"x\",\"y\"\n", dmatrix::hint_names},
      {",x,y\n0,1.5,2.5\n", dmatrix::hint_names},
      {"\"2\" \"0\" \"0\"\n", dmatrix::hint_quote},
      {",1,2\n", dmatrix::hint_comma},
      // A comma in an integer of the header, or commas between values.
      {"1,000 0 0\n", dmatrix::hint_header_ints},
      {"1,000,000 0 0\n", dmatrix::hint_header_ints},
      {"3 1,000 0\n", dmatrix::hint_header_ints},
      {"2,0,0\n0,0\n", dmatrix::hint_comma},
      {"2, 0, 0\n0, 0\n", dmatrix::hint_comma},
      // Where the first point's x goes, and elsewhere.
      {"2 0 0\nx y\n", dmatrix::hint_names_after},
      {"2 0 0\nEast North\n", dmatrix::hint_names_after},
      {"2 0 0\nnan nan\n", dmatrix::hint_nan_inf},
      {"2 0 0\ne5 1\n", dmatrix::hint_exponent},
      {"2 0 0\n1 x\n", ""},
      // Exponents written with D, and what is no exponent.
      {"2 0 0\n5.1D+01 1\n", dmatrix::hint_fortran},
      {"2 0 0\n5.1d3 1\n", dmatrix::hint_fortran},
      {"2 0 0\n5.1D 1\n", ""},
      {"2 0 0\n5.1D-x 1\n", ""},
      // Dashes, and brackets or parentheses on either side of a number.
      {"2 0 0\n\xE2\x80\x93" "3 1\n", dmatrix::hint_dash},
      {"2 0 0\n3\xE2\x80\x94" "1 1\n", dmatrix::hint_dash},
      {"2 0 0\n[1.0, 2.0]\n", dmatrix::hint_brackets},
      {"2 0 0\n(1.0 2.0)\n", dmatrix::hint_brackets},
      {"2 0 0\n1 2\n3 4)\n", dmatrix::hint_brackets},
      {"2 0 0\n{1.0 2.0}\n", ""},
      // The first line: a point's two values, or a header of three.
      {"1.5 2\n4.5 6\n", dmatrix::hint_no_header},
      {"3 4.5\n1.5 2\n", dmatrix::hint_no_header},
      {"3e1 4\n1.5 2\n", dmatrix::hint_no_header},
      {"1.5 2 3\n4.5 6\n", dmatrix::hint_header_ints},
      {"1.5 2 x\n", dmatrix::hint_header_ints},
      // A header short of its values, shown by a point's two values on the
      // next line, and not by a value a line.
      {"4\n1.5 2\n", dmatrix::hint_header_three},
      {"2\n0 0\n3 4\n", dmatrix::hint_header_three},
      {"2 0\n0.5 0.5\n3 4\n", dmatrix::hint_header_three},
      {"4\n1.5\n2\n", dmatrix::hint_header_ints},
      {"2\n0\n0\n3 4\n", ""},
      // Numbers after the last point: lines of three, an index counting
      // from 0 or 1, lines of two; and lines that show nothing.
      {"2 0 0\n1 2 5\n3 4 5\n", dmatrix::hint_xyz},
      {"2 0 0\n0 1 2\n1 3 4\n", dmatrix::hint_index},
      {"2 0 0\n1 1 2\n2 3 4\n", dmatrix::hint_index},
      {"2 0 0\n2 1 2\n3 3 4\n", dmatrix::hint_xyz},
      {"1 0 0\n0 1 2\n", dmatrix::hint_xyz},
      {"2 0 0\n1 2\n3 4\n5 6\n", dmatrix::hint_count_small},
      {"2 0 0\n1 2\n3 4 5\n", ""},
      {"2 0 0\n1 2\n3 4 5 6\n", ""},
      {"2 0 0 1 2 3 4 5\n", ""},
      {"2 0 0\n1 2 5\n3 4\n5 6\n", ""},
  };
  for (const auto& c : cases) {
    const std::string text = notice_of(c.text);
    ASSERT_FALSE(text.empty()) << c.text;
    if (c.hint.empty()) {
      EXPECT_EQ(text.find(" ("), std::string::npos) << c.text << text;
    } else {
      EXPECT_NE(text.find(c.hint), std::string::npos) << c.text << text;
    }
  }
}

TEST(CoordNotice, NumbersAfterThePointsAreToldWithTheirOwnWords) {
  // Every value was read: the last words say the numbers after the last
  // point are not used, not that values not read are 0.
  const std::string text = notice_of("2 0 0\n1 2\n3 4\n5 6\n");
  EXPECT_EQ(text,
            "\nArquivo de dados [coord.txt] mal formado: n = 2, 2 de 2 pontos lidos; o arquivo tem mais numeros que "
            "os 2 pontos pedem; o primeiro a mais esta no byte numero 15 do arquivo, em '5' (n e menor que o numero "
            "de pontos?). Os numeros apos o ultimo ponto nao sao usados.\n");
  EXPECT_EQ(text.find(dmatrix::note_unread), std::string::npos);
}

}  // namespace
