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
