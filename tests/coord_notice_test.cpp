#include "coord_notice.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <string_view>

namespace {

using dmatrix::layout;
using dmatrix::reading_report;
using dmatrix::slip;

// The text the places are found in: lines end at LF, CR LF or CR alone.
std::string_view located;

bool find_in_text(void*, std::uint64_t offset, dmatrix::text_place& at) {
  if (offset >= located.size()) return false;
  at = {1, 1};
  for (std::uint64_t k = 0; k < offset; ++k) {
    const char c = located[k];
    if (c == '\n' || (c == '\r' && (k + 1 >= located.size() || located[k + 1] != '\n'))) {
      ++at.line;
      at.column = 1;
    } else if (c != '\r') {
      ++at.column;
    }
  }
  return true;
}

std::string composed(const reading_report& r, std::string_view text = {}) {
  located = text;
  static dmatrix::notice_text out;
  const dmatrix::place_finder places{text.empty() ? nullptr : find_in_text, nullptr};
  dmatrix::compose_notice(r, places, out);
  return std::string(out.text, out.size);
}

// The notice of a text read whole from memory, its places found in it.
std::string notice_of(const std::string& text) {
  static dmatrix::coord_file f;  // large buffer: kept off the stack
  const auto* data = reinterpret_cast<const unsigned char*>(text.data());
  f.in = dmatrix::source{data, data + text.size(), nullptr, nullptr, text.size()};
  f.end = dmatrix::data_end::open;
  reading_report r;
  std::int32_t n = 0, aux_int = 0;
  float aux_real = 0;
  dmatrix::read_header(f, r, n, aux_int, aux_real);
  static float cx[8], cy[8];
  dmatrix::read_points(f, r, n < 0 || n > 8 ? 0 : n, cx, cy);
  return composed(r, text);
}

const std::string malformed = "\nArquivo de dados [coord.txt] mal formado: ";
const std::string out_of_range = "\nArquivo de dados [coord.txt] com valor fora do alcance: ";
const std::string layout_head = "\nArquivo de dados [coord.txt] com linhas fora do padrao: ";
const std::string paired = "Os valores sao lidos dois a dois, em ordem, quaisquer que sejam as linhas.";
const std::string unread = " Os valores nao lidos valem 0.\n";

// Each row a slip with the notice it gets, and next to it its near miss:
// the words that must change with it (number agreement, the last words,
// the question of a missing header line), or a file that gets none.
TEST(CoordNotice, TheNoticeOfWhatWasReadIsTrueOfIt) {
  const struct {
    const char* name;
    std::string coord;
    std::string notice;
  } cases[] = {
      {"a clean file", "2 0 0\n0 0\n3 4\n", ""},
      {"notes after the last point", "2 0 0\n0 0\n3 4\nmeasured in May\n", ""},
      {"one point: the noun agrees", "1 0 0\n1,5 2\n",
       malformed + "n = 1, 0 de 1 ponto lido. O x do ponto 0 termina sem espaco na linha 2, coluna 2, em ','. Use "
                   "ponto como separador decimal e espacos entre os valores. Nenhum valor seguinte foi lido." +
           unread},
      {"two points", "2 0 0\n1 1\n1,5 2\n",
       malformed + "n = 2, 1 de 2 pontos lidos. O x do ponto 1 termina sem espaco na linha 3, coluna 2, em ','. Use "
                   "ponto como separador decimal e espacos entre os valores. Nenhum valor seguinte foi lido." +
           unread},
      // Every value read, though out of place: nothing is 0 for want of
      // a read.
      {"every value read", "2 0.5 1\n0 0\n3 4\n",
       malformed + "n = 2, 2 de 2 pontos lidos. O inteiro do cabecalho termina sem espaco na linha 1, coluna 4, em "
                   "'.'. Os dois primeiros valores do cabecalho sao inteiros. A leitura seguiu, e os valores "
                   "seguintes podem estar fora do lugar.\n"},
      {"numbers after the points", "2 0 0\n1 2\n3 4\n5 6\n",
       malformed + "n = 2, 2 de 2 pontos lidos. O arquivo tem mais numeros que os 2 pontos pedem; o primeiro a mais "
                   "esta na linha 4, coluna 1, em '5'. n e menor que o numero de pontos? Os numeros apos o ultimo "
                   "ponto nao sao usados.\n"},
      {"a number after the one point", "1 0 0\n1 2\n3 4\n",
       malformed + "n = 1, 1 de 1 ponto lido. O arquivo tem mais numeros que o 1 ponto pede; o primeiro a mais "
                   "esta na linha 3, coluna 1, em '3'. n e menor que o numero de pontos? Os numeros apos o ultimo "
                   "ponto nao sao usados.\n"},
      // A count of 0 on a first line of three values was written so; on a
      // line of two, the header line is most likely missing.
      {"a count of 0 in a header of three", "0 0 0\n1 2\n",
       malformed + "n = 0, mas ha dados apos o cabecalho. Os dados seguem na linha 2, coluna 1, em '1'. Os dados "
                   "apos o cabecalho nao sao usados.\n"},
      {"a count of 0 with no header line", "0 0\n1 2\n",
       malformed + "n = 0, mas ha dados apos o cabecalho. Os dados seguem na linha 2, coluna 3, em '2'. Falta a "
                   "linha do cabecalho? Os dados apos o cabecalho nao sao usados.\n"},
      // Data that ends short names the line where a point lost a value,
      // not only where the data ends.
      {"a point missing its y", "3 0 0\n0 0\n5\n6 8\n",
       "\nArquivo de dados [coord.txt] incompleto: n = 3, 2 de 3 pontos lidos. O y do ponto 2 nao pode ser lido: os "
       "dados terminam na linha 4. Falta um valor de um ponto na linha 3, ou um campo esta vazio?" +
           unread},
      {"a point short at the end", "3 0 0\n0 0\n5 6\n",
       "\nArquivo de dados [coord.txt] incompleto: n = 3, 2 de 3 pontos lidos. O x do ponto 2 nao pode ser lido: os "
       "dados terminam na linha 3." +
           unread},
      {"an empty file", "",
       "\nArquivo de dados [coord.txt] incompleto: nenhum valor do cabecalho lido. O arquivo esta vazio." + unread},
      {"a control byte is shown by its value", "1 0 0\n3\x07 4\n",
       malformed + "n = 1, 0 de 1 ponto lido. O x do ponto 0 termina sem espaco na linha 2, coluna 2, no byte 0x07. "
                   "Nenhum valor seguinte foi lido." +
           unread},
  };
  for (const auto& c : cases) EXPECT_EQ(notice_of(c.coord), c.notice) << c.name;
}

// Reports planted for what the reads record apart from the text: a
// wrapped integer, the layout of the lines, the values counted where the
// arrays cannot be had, the last value before blank lines.
reading_report read_whole(std::int32_t n) {
  reading_report r;
  r.header_values = 3;
  r.n = n;
  r.points_read = true;
  r.points = n;
  return r;
}

void plant_text(dmatrix::slip_place& first, std::string_view line, std::uint32_t at, std::uint64_t length) {
  std::memcpy(first.text, line.data(), line.size());
  first.text_size = static_cast<std::uint32_t>(line.size());
  first.text_whole = true;
  first.at = at;
  first.length = length;
}

TEST(CoordNotice, PlantedReportsAreToldInWholeSentences) {
  const struct {
    const char* name;
    std::function<reading_report()> report;
    std::string coord;  // the text the places are found in
    std::string notice;
  } cases[] = {
      {"a count that wraps",
       [] {
         reading_report r = read_whole(3);
         r.first.kind = slip::wrapped;
         r.first.value = dmatrix::count_value;
         r.first.became_int = 3;
         plant_text(r.first, "4294967299 0 0", 0, 10);
         return r;
       },
       "4294967299 0 0\n0 0\n1 1\n2 2\n",
       out_of_range + "n = 3, 3 de 3 pontos lidos. n (4294967299) nao cabe em 32 bits na linha 1, coluna 1, e foi "
                      "lido como 3.\n"},
      {"a header integer that wraps to a negative",
       [] {
         reading_report r = read_whole(1);
         r.first.kind = slip::wrapped;
         r.first.value = dmatrix::aux_int_value;
         r.first.offset = 2;
         r.first.became_int = INT32_MIN;
         plant_text(r.first, "2147483648 0", 0, 10);
         r.later = true;
         r.next_took = true;
         r.went_on = true;
         return r;
       },
       "1 2147483648 0\n5 5\n",
       out_of_range + "n = 1, 1 de 1 ponto lido. O inteiro do cabecalho (2147483648) nao cabe em 32 bits na linha 1, "
                      "coluna 3, e foi lido como -2147483648.\n"},
      {"the last value before blank lines",
       [] {
         reading_report r = read_whole(3);
         r.points = 2;
         r.first.kind = slip::ended;
         r.first.value = dmatrix::x_value(2);
         r.first.end = dmatrix::data_end::file_end;
         r.first.offset = 16;
         r.first.last_value_end = 13;
         return r;
       },
       "3 0 0\n0 0\n3 4\n\n\n\n",
       "\nArquivo de dados [coord.txt] incompleto: n = 3, 2 de 3 pontos lidos. O x do ponto 2 nao pode ser lido: os "
       "dados terminam na linha 3." +
           unread},
      {"a count far beyond the values",
       [] {
         reading_report r = read_whole(2000000000);
         r.points_read = false;
         r.points = 0;
         r.values_counted = true;
         r.values_after_header = 4;
         return r;
       },
       "",
       "\nArquivo de dados [coord.txt] com n alem dos dados: n = 2000000000, mas o arquivo tem 4 valores apos o "
       "cabecalho.\n"},
      {"a count beyond one value",
       [] {
         reading_report r = read_whole(1500000000);
         r.points_read = false;
         r.values_counted = true;
         r.values_after_header = 1;
         return r;
       },
       "",
       "\nArquivo de dados [coord.txt] com n alem dos dados: n = 1500000000, mas o arquivo tem 1 valor apos o "
       "cabecalho.\n"},
      // A slip told already carries the values; the memory message
      // follows it, and nothing is 0 in a run that ends there.
      {"a negative count, the values counted",
       [] {
         reading_report r = read_whole(-5);
         r.points_read = false;
         r.first.kind = slip::negative_count;
         r.first.value = dmatrix::count_value;
         r.values_counted = true;
         r.values_after_header = 6;
         return r;
       },
       "-5 0 0\n1 2\n3 4\n5 6\n",
       out_of_range + "n = -5. n e negativo na linha 1, coluna 1. O arquivo tem 6 valores apos o cabecalho.\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(composed(c.report(), c.coord), c.notice) << c.name;
}

TEST(CoordNotice, ALayoutOtherThanAPointALineIsToldWithItsHint) {
  const struct {
    layout kind;
    std::uint64_t line;
    std::uint64_t values;
    std::string hint;
  } cases[] = {
      {layout::five, 2, 5,
       "O write() do R grava uma matriz por colunas, cinco valores por linha: grave-a com write.table, ou com "
       "write(t(m), ncolumns = 2)."},
      {layout::transposed, 2, 200,
       "Uma linha longa para cada coordenada: um array transposto? Grave um ponto por linha, x e y."},
      {layout::three, 2, 3, "Linhas de tres valores, x y z? Cada linha deve ter so x e y."},
      {layout::index, 2, 3, "A primeira coluna parece ser um indice: cada linha deve ter so x e y."},
      {layout::other, 4, 4,
       "A primeira linha deve ter os tres valores do cabecalho, e cada linha seguinte um ponto, x e y."},
  };
  for (const auto& c : cases) {
    reading_report r = read_whole(4);
    r.lines_layout = {c.kind, c.line, c.values, 0};
    EXPECT_EQ(composed(r), layout_head + "a linha " + std::to_string(c.line) + " tem " + std::to_string(c.values) +
                               " valores. " + paired + " " + c.hint + "\n");
  }
  // A point missing a value: its own line is named, and the noun agrees.
  reading_report r = read_whole(4);
  r.lines_layout = {layout::lone, 3, 1, 10};
  EXPECT_EQ(composed(r), layout_head + "a linha 3 tem 1 valor. " + paired +
                             " Falta um valor de um ponto na linha 3, ou um campo esta vazio?\n");
  // A slip told anyway gets no second notice; a usual layout, none.
  r.first.kind = slip::surplus;
  r.first.byte = '5';
  EXPECT_EQ(composed(r).find(paired), std::string::npos);
  EXPECT_EQ(composed(read_whole(4)), "");
}

TEST(CoordNotice, AFarOriginIsToldWithHowFinelyThePointsAreHeld) {
  dmatrix::origin_report o;
  o.far = true;
  o.step_now = 0.5f;
  o.step_after = 0.0009765625f;
  o.min_x = 500805.125f;
  o.min_y = 4649869.0f;
  dmatrix::notice_text out;
  dmatrix::compose_origin_notice(o, out);
  EXPECT_EQ(std::string(out.text, out.size),
            "\nArquivo de dados [coord.txt] com pontos longe da origem: a precisao simples guarda as coordenadas a "
            "0.5, e as guardaria a 0.000977 apos subtrair de cada uma o seu minimo (x: 500805.125, y: "
            "4649869.000). O README diz como subtrair uma origem ao gravar coord.txt, em Making coord.txt.\n");
  o.far = false;
  dmatrix::compose_origin_notice(o, out);
  EXPECT_EQ(out.size, 0u);
}

}  // namespace
