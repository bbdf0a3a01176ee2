// End to end: the built binary runs in a fresh folder on a fixture
// coord.txt; the test compares the bytes of dmatrix.txt, standard output
// and the exit status.

#include <sys/stat.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "e2e.hpp"

namespace {

using namespace e2e;
using namespace std::string_literals;

// One clean run: a name shown on failure, the whole coord.txt, and the exact bytes expected in
// dmatrix.txt.
struct run_case {
  const char* name;
  std::string coord;
  std::string dmatrix;
};

TEST(Run, WritesEveryPairInUpperTriangleOrder) {
  // The expected files show the layout: a header line "n int real" with the real 11 wide and 3
  // decimals, then one 12-wide, 5-decimal distance per pair i<j in row order, each line ended by
  // CR LF; three points (0,0), (3,4), (6,8) give the pairs 0-1, 0-2, 1-2 as 5, 10, 5.
  const run_case cases[] = {
      {"three points", "3 2 1.5\n0 0\n3 4\n6 8\n",
       "3 2       1.500\r\n     5.00000\r\n    10.00000\r\n     5.00000\r\n"},
      {"difference is point i minus point j; rows in order", "4 0 0\n0 0\n106 127\n0 0.015625\n1234.5678 0\n",
       "4 0       0.000\r\n   165.42371\r\n     0.01563\r\n  1234.56775\r\n   165.41170\r\n"
       "  1135.69104\r\n  1234.56775\r\n"},
      {"n = 0", "0 0 0\n", "0 0       0.000\r\n"},
      {"n = 1", "1 9 2.7\n5 5\n", "1 9       2.700\r\n"},
      {"text after the last point is never read", "2 0 0\n0 0\n3 4\nrubbish 100 100\n",
       "2 0       0.000\r\n     5.00000\r\n"},
      {"CR LF line ends", "2 0 0\r\n0 0\r\n3 4\r\n", "2 0       0.000\r\n     5.00000\r\n"},
      {"coincident and very close points", "3 0 0\n1 1\n1 1\n1.00001 1\n",
       "3 0       0.000\r\n     0.00000\r\n     0.00001\r\n     0.00001\r\n"},
      {"wide lines are not cut", "2 0 0\n0 0\n1000000 0\n", "2 0       0.000\r\n1000000.00000\r\n"},
      {"header reals", "1 -3 0.0625\n0 0\n", "1 -3       0.063\r\n"},
      {"negative zero header", "1 0 -0\n0 0\n", "1 0       0.000\r\n"},
      {"integer tie reads to the smaller magnitude", "1 0 16777219\n0 0\n", "1 0 16777218.000\r\n"},
      {"17 significant digits", "1 0 1e20\n0 0\n", "1 0 100000002004087730000.000\r\n"},
      // A squared distance rounding to the smallest subnormal has an infinite
      // root; one rounding to infinity has a root that is not a number.
      {"subnormal squared distance", "2 0 0\n0 0\n3e-23 0\n", "2 0       0.000\r\n     1.#INF0\r\n"},
      {"infinite squared distance", "2 0 0\n0 0\n2e19 0\n", "2 0       0.000\r\n    -1.#IND0\r\n"},
  };
  for (const auto& c : cases) {
    const outcome o = run_on(c.coord);
    // Every run that gets as far as reading coord.txt ends with status 1, even when dmatrix.txt is
    // written in full.
    EXPECT_EQ(o.status, 1) << c.name;
    EXPECT_EQ(o.out, "") << c.name;
    expect_quiet_stderr(o);
    // ASSERT stops this case before an absent file would be dereferenced.
    ASSERT_TRUE(o.dmatrix.has_value()) << c.name;
    EXPECT_EQ(*o.dmatrix, c.dmatrix) << c.name;
  }
}

// A coord.txt, the dmatrix.txt it gives (none where the run ends before
// creating it), what standard error says of it (nothing, where the notice
// is empty), and the failure message the run ends with, if any.
struct slip_case {
  // The name tags each EXPECT so that a failing case can be found among many.
  const char* name;
  std::string coord;
  // nullopt means the run must end before dmatrix.txt is created.
  std::optional<std::string> dmatrix;
  std::string notice;
  // Empty for most cases: only a run that fails with a message on standard output, such as the
  // memory ones, sets it.
  std::string out = "";
};

// Checks the four things a run gives, status, standard output, dmatrix.txt and standard error,
// with the expected texts passed through console as every expected message in these tests is.
void expect_told(const slip_case& c) {
  const outcome o = run_on(c.coord);
  EXPECT_EQ(o.status, 1) << c.name;
  EXPECT_EQ(o.out, console(c.out)) << c.name;
  EXPECT_EQ(o.dmatrix, c.dmatrix) << c.name;
  EXPECT_EQ(o.err, console(c.notice)) << c.name;
}

// A trace of "header real where an integer goes": the header integer stops at '.', so it is 0 and
// the real reads ".5"; the values after it shift by one, point 0 becomes (1, 0) and point 1 (0,
// 3), the 4 is left over, and the one distance is sqrt(1 + 9) = 3.16228.
TEST(Run, ShortOrMalformedInputIsToldOnStandardError) {
  // Common slips in coord.txt: each is told once on standard error, and
  // the run goes on with what was read, the values not read being 0.
  // dmatrix.txt, standard output and the status are what they would be
  // without the notice.  The notice names the value whose text is odd, the
  // byte where it begins to be, and whether later reads took values from
  // the text after it.
  const slip_case cases[] = {
      {"empty file", "",
       "0 0       0.000\r\n",
       "\nArquivo de dados [coord.txt] incompleto: nenhum valor do cabecalho lido. O arquivo esta vazio. Os valores nao lidos valem 0.\n"},
      {"UTF-8 byte-order mark", "\xEF\xBB\xBF" "2 0 0\n0 0\n3 4\n",
       "0 0       0.000\r\n",
       "\nArquivo de dados [coord.txt] mal formado: nenhum valor do cabecalho lido. n nao pode ser lido na linha 1, coluna 1, no byte 0xEF. Marca de ordem de bytes UTF-8: grave o arquivo sem ela. Os valores nao lidos valem 0.\n"},
      {"UTF-16 byte-order mark", "\xFF\xFE" "2\x00 \x00" "0\x00 \x00" "0\x00\n\x00" "0\x00 \x00" "0\x00\n\x00" "3\x00 \x00" "4\x00\n\x00"s,
       "0 0       0.000\r\n",
       "\nArquivo de dados [coord.txt] mal formado: nenhum valor do cabecalho lido. n nao pode ser lido na linha 1, coluna 1, no byte 0xFF. Marca de ordem de bytes UTF-16: grave o arquivo em ASCII ou UTF-8. Os valores nao lidos valem 0.\n"},
      {"header is text", "points 0 0\n0 0\n3 4\n",
       "0 0       0.000\r\n",
       "\nArquivo de dados [coord.txt] mal formado: nenhum valor do cabecalho lido. n nao pode ser lido na linha 1, coluna 1, em 'p'. Nomes de colunas ou um titulo? O arquivo comeca pelos tres numeros do cabecalho. Os valores nao lidos valem 0.\n"},
      {"header real where an integer goes", "2 0.5 1\n0 0\n3 4\n",
       "2 0       0.500\r\n     3.16228\r\n",
       "\nArquivo de dados [coord.txt] mal formado: n = 2, 2 de 2 pontos lidos. O inteiro do cabecalho termina sem espaco na linha 1, coluna 4, em '.'. Os dois primeiros valores do cabecalho sao inteiros. A leitura seguiu, e os valores seguintes podem estar fora do lugar.\n"},
      {"header cut short", "2 7",
       "2 7       0.000\r\n     0.00000\r\n",
       "\nArquivo de dados [coord.txt] incompleto: n = 2, 2 de 3 valores do cabecalho e 0 de 2 pontos lidos. O real do cabecalho nao pode ser lido: os dados terminam na linha 1. A primeira linha deve ter os tres valores do cabecalho, e cada linha seguinte um ponto, x e y. Os valores nao lidos valem 0.\n"},
      {"no header line", "1.5 2\n4.5 6\n",
       "1 0       0.000\r\n",
       "\nArquivo de dados [coord.txt] mal formado: n = 1, 1 de 3 valores do cabecalho e 1 de 1 ponto lido. n termina sem espaco na linha 1, coluna 2, em '.'. Falta a linha do cabecalho? A primeira linha deve ser o cabecalho: n, um inteiro e um real. A leitura seguiu, e os valores seguintes podem estar fora do lugar. Os valores nao lidos valem 0.\n"},
      {"no header line, first x 0", "0 0\n3 4\n6 8\n",
       "0 0       3.000\r\n",
       "\nArquivo de dados [coord.txt] mal formado: n = 0, mas ha dados apos o cabecalho. Os dados seguem na linha 2, coluna 3, em '4'. Falta a linha do cabecalho? Os dados apos o cabecalho nao sao usados.\n"},
      {"comma-separated", "2,0,0\n0,0\n3,4\n",
       "2 0       0.000\r\n     0.00000\r\n",
       "\nArquivo de dados [coord.txt] mal formado: n = 2, 1 de 3 valores do cabecalho e 0 de 2 pontos lidos. n termina sem espaco na linha 1, coluna 2, em ','. Use ponto como separador decimal e espacos entre os valores. Nenhum valor seguinte foi lido. Os valores nao lidos valem 0.\n"},
      {"semicolon-separated", "2;0;0\n0;0\n3;4\n",
       "2 0       0.000\r\n     0.00000\r\n",
       "\nArquivo de dados [coord.txt] mal formado: n = 2, 1 de 3 valores do cabecalho e 0 de 2 pontos lidos. n termina sem espaco na linha 1, coluna 2, em ';'. Separe os valores com espacos. Nenhum valor seguinte foi lido. Os valores nao lidos valem 0.\n"},
      {"decimal comma", "2 0 0\n0 0\n3,5 4\n",
       "2 0       0.000\r\n     3.00000\r\n",
       "\nArquivo de dados [coord.txt] mal formado: n = 2, 1 de 2 pontos lidos. O x do ponto 1 termina sem espaco na linha 3, coluna 2, em ','. Use ponto como separador decimal e espacos entre os valores. Nenhum valor seguinte foi lido. Os valores nao lidos valem 0.\n"},
      {"non-breaking space", "2 0 0\n0\xC2\xA0" "0\n3 4\n",
       "2 0       0.000\r\n     0.00000\r\n",
       "\nArquivo de dados [coord.txt] mal formado: n = 2, 0 de 2 pontos lidos. O x do ponto 0 termina sem espaco na linha 2, coluna 2, no byte 0xC2. Espaco nao separavel: separe os valores com espacos comuns. Nenhum valor seguinte foi lido. Os valores nao lidos valem 0.\n"},
      {"nan", "2 0 0\nnan 0\n3 4\n",
       "2 0       0.000\r\n     0.00000\r\n",
       "\nArquivo de dados [coord.txt] mal formado: n = 2, 0 de 2 pontos lidos. O x do ponto 0 nao pode ser lido na linha 2, coluna 1, em 'n'. nan, inf e NA nao sao numeros. Nenhum valor seguinte foi lido. Os valores nao lidos valem 0.\n"},
      {"inf", "2 0 0\n0 0\n-inf 4\n",
       "2 0       0.000\r\n     0.00000\r\n",
       "\nArquivo de dados [coord.txt] mal formado: n = 2, 1 de 2 pontos lidos. O x do ponto 1 nao pode ser lido na linha 3, coluna 1, em '-'. nan, inf e NA nao sao numeros. Os valores nao lidos valem 0.\n"},
      {"quoted numbers", "2 0 0\n\"0\" \"0\"\n\"3\" \"4\"\n",
       "2 0       0.000\r\n     0.00000\r\n",
       "\nArquivo de dados [coord.txt] mal formado: n = 2, 0 de 2 pontos lidos. O x do ponto 0 nao pode ser lido na linha 2, coluna 1, em '\"'. Aspas nao fazem parte de um numero. Nenhum valor seguinte foi lido. Os valores nao lidos valem 0.\n"},
      {"fewer points than the count", "3 0 0\n3 4\n",
       "3 0       0.000\r\n     5.00000\r\n     5.00000\r\n     0.00000\r\n",
       "\nArquivo de dados [coord.txt] incompleto: n = 3, 1 de 3 pontos lidos. O x do ponto 1 nao pode ser lido: os dados terminam na linha 2. Os valores nao lidos valem 0.\n"},
      {"a non-number stops every later read", "3 0 0\n3 4\nx 1\n6 8\n",
       "3 0       0.000\r\n     5.00000\r\n     5.00000\r\n     0.00000\r\n",
       "\nArquivo de dados [coord.txt] mal formado: n = 3, 1 de 3 pontos lidos. O x do ponto 1 nao pode ser lido na linha 3, coluna 1, em 'x'. Nenhum valor seguinte foi lido. Os valores nao lidos valem 0.\n"},
      {"Ctrl-Z ends the data", "2 0 0\n3 4\x1A 9 9\n",
       "2 0       0.000\r\n     5.00000\r\n",
       "\nArquivo de dados [coord.txt] incompleto: n = 2, 1 de 2 pontos lidos. O x do ponto 1 nao pode ser lido: os dados terminam no byte 0x1A (Ctrl-Z) da linha 2, coluna 4. Os valores nao lidos valem 0.\n"},
      {"Ctrl-Z inside a token", "2 0 0\n3 4\n1\x1A" "2 0\n",
       "2 0       0.000\r\n     4.47214\r\n",
       "\nArquivo de dados [coord.txt] incompleto: n = 2, 1 de 2 pontos lidos. O y do ponto 1 nao pode ser lido: os dados terminam no byte 0x1A (Ctrl-Z) da linha 3, coluna 2. Os valores nao lidos valem 0.\n"},
      {"control byte", "2 0 0\n0 0\n3\x07" "4\n",
       "2 0       0.000\r\n     3.00000\r\n",
       "\nArquivo de dados [coord.txt] mal formado: n = 2, 1 de 2 pontos lidos. O x do ponto 1 termina sem espaco na linha 3, coluna 2, no byte 0x07. Nenhum valor seguinte foi lido. Os valores nao lidos valem 0.\n"},
      {"CR LF lines", "3 0 0\r\n0 0\r\n3 4\r\n",
       "3 0       0.000\r\n     5.00000\r\n     0.00000\r\n     5.00000\r\n",
       "\nArquivo de dados [coord.txt] incompleto: n = 3, 2 de 3 pontos lidos. O x do ponto 2 nao pode ser lido: os dados terminam na linha 3. Os valores nao lidos valem 0.\n"},
      {"values read one place out of order", "5.0 7 2.5\n0 0\n3 4\n6 8\n1 1\n2 2\n",
       "5 0       0.000\r\n     7.43303\r\n     4.00000\r\n     4.12311\r\n    10.00000\r\n     3.90512\r\n     6.18466\r\n     5.59017\r\n     5.00000\r\n     8.24621\r\n     6.40312\r\n",
       "\nArquivo de dados [coord.txt] mal formado: n = 5, 1 de 3 valores do cabecalho e 5 de 5 pontos lidos. n termina sem espaco na linha 1, coluna 2, em '.'. Os dois primeiros valores do cabecalho sao inteiros. A leitura seguiu, e os valores seguintes podem estar fora do lugar. Os valores nao lidos valem 0.\n"},
      {"count written as a real", "3.0 2 1.5\n0 0\n3 4\n6 8\n",
       "3 0       0.000\r\n     2.50000\r\n     1.00000\r\n     3.35410\r\n",
       "\nArquivo de dados [coord.txt] mal formado: n = 3, 1 de 3 valores do cabecalho e 3 de 3 pontos lidos. n termina sem espaco na linha 1, coluna 2, em '.'. Os dois primeiros valores do cabecalho sao inteiros. A leitura seguiu, e os valores seguintes podem estar fora do lugar. Os valores nao lidos valem 0.\n"},
      {"header integer written as a real", "3 2.0 1.5\n0 0\n3 4\n6 8\n",
       "3 2       0.000\r\n     3.35410\r\n     6.50000\r\n     5.00000\r\n",
       "\nArquivo de dados [coord.txt] mal formado: n = 3, 3 de 3 pontos lidos. O inteiro do cabecalho termina sem espaco na linha 1, coluna 4, em '.'. Os dois primeiros valores do cabecalho sao inteiros. A leitura seguiu, e os valores seguintes podem estar fora do lugar.\n"},
      {"header real starting with its exponent", "3 2 e5\n0 0\n3 4\n6 8\n",
       "3 2       0.000\r\n     0.00000\r\n     0.00000\r\n     0.00000\r\n",
       "\nArquivo de dados [coord.txt] mal formado: n = 3, 2 de 3 valores do cabecalho e 0 de 3 pontos lidos. O real do cabecalho nao pode ser lido na linha 1, coluna 5, em 'e'. Um numero nao comeca pelo expoente. Nenhum valor seguinte foi lido. Os valores nao lidos valem 0.\n"},
      {"lone sign", "3 0 0\n0 0\n- 1\n2 2\n",
       "3 0       0.000\r\n     0.00000\r\n     2.23607\r\n     2.23607\r\n",
       "\nArquivo de dados [coord.txt] mal formado: n = 3, 2 de 3 pontos lidos. O x do ponto 1 nao pode ser lido na linha 3, coluna 1, em '-'. Sinal ou ponto sem algarismos. A leitura seguiu, e os valores seguintes podem estar fora do lugar. Os valores nao lidos valem 0.\n"},
      {"lone point", "3 0 0\n0 0\n. 1\n2 2\n",
       "3 0       0.000\r\n     0.00000\r\n     2.23607\r\n     2.23607\r\n",
       "\nArquivo de dados [coord.txt] mal formado: n = 3, 2 de 3 pontos lidos. O x do ponto 1 nao pode ser lido na linha 3, coluna 1, em '.'. Sinal ou ponto sem algarismos. A leitura seguiu, e os valores seguintes podem estar fora do lugar. Os valores nao lidos valem 0.\n"},
      {"sign at a line end", "2 0 0\n0 -\n1 1\n",
       "2 0       0.000\r\n     1.41421\r\n",
       "\nArquivo de dados [coord.txt] mal formado: n = 2, 1 de 2 pontos lidos. O y do ponto 0 nao pode ser lido na linha 2, coluna 3, em '-'. Sinal ou ponto sem algarismos. A leitura seguiu, e os valores seguintes podem estar fora do lugar. Os valores nao lidos valem 0.\n"},
      {"two signs", "2 0 0\n--3 1\n0 0\n",
       "2 0       0.000\r\n     3.16228\r\n",
       "\nArquivo de dados [coord.txt] mal formado: n = 2, 1 de 2 pontos lidos. O x do ponto 0 nao pode ser lido na linha 2, coluna 1, em '-'. Sinal ou ponto sem algarismos. A leitura seguiu, e os valores seguintes podem estar fora do lugar. Os valores nao lidos valem 0.\n"},
      {"sign after a number", "3 0 0\n0 2- 1\n3 4\n5 5\n",
       "3 0       0.000\r\n     2.00000\r\n     1.41421\r\n     3.16228\r\n",
       "\nArquivo de dados [coord.txt] mal formado: n = 3, 2 de 3 pontos lidos. O y do ponto 0 termina sem espaco na linha 2, coluna 4, em '-'. A leitura seguiu, e os valores seguintes podem estar fora do lugar. Os valores nao lidos valem 0.\n"},
      {"two points in a number", "2 0 0\n1.5.5 1\n0 0\n",
       "2 0       0.000\r\n     0.70711\r\n",
       "\nArquivo de dados [coord.txt] mal formado: n = 2, 2 de 2 pontos lidos. O x do ponto 0 termina sem espaco na linha 2, coluna 4, em '.'. A leitura seguiu, e os valores seguintes podem estar fora do lugar.\n"},
      {"exponent without digits", "2 0 0\n1.5e 4\n0 0\n",
       "2 0       0.000\r\n     4.27200\r\n",
       "\nArquivo de dados [coord.txt] mal formado: n = 2, 2 de 2 pontos lidos. O x do ponto 0 tem um expoente sem algarismos na linha 2, coluna 4, em 'e'. A leitura seguiu, e os valores seguintes podem estar fora do lugar.\n"},
      {"a sign begins the next value", "2 0 0\n1.5-2.5\n3 4\n",
       "2 0       0.000\r\n     6.67083\r\n",
       "\nArquivo de dados [coord.txt] mal formado: n = 2, 2 de 2 pontos lidos. O x do ponto 0 termina sem espaco na linha 2, coluna 4, em '-'. A leitura seguiu, e os valores seguintes podem estar fora do lugar.\n"},
      {"the last value runs on", "2 0 0\n0 0\n3 4x\n",
       "2 0       0.000\r\n     5.00000\r\n",
       "\nArquivo de dados [coord.txt] mal formado: n = 2, 2 de 2 pontos lidos. O y do ponto 1 termina sem espaco na linha 3, coluna 4, em 'x'.\n"},
      {"column names", "x,y\n0,0\n3,4\n",
       "0 0       0.000\r\n",
       "\nArquivo de dados [coord.txt] mal formado: nenhum valor do cabecalho lido. n nao pode ser lido na linha 1, coluna 1, em 'x'. Nomes de colunas ou um titulo? O arquivo comeca pelos tres numeros do cabecalho. Os valores nao lidos valem 0.\n"},
      {"comment line", "# pontos\n2 0 0\n0 0\n3 4\n",
       "0 0       0.000\r\n",
       "\nArquivo de dados [coord.txt] mal formado: nenhum valor do cabecalho lido. n nao pode ser lido na linha 1, coluna 1, em '#'. Linhas de comentario com '#' nao sao aceitas. Os valores nao lidos valem 0.\n"},
      {"thousands separator", "2 0 0\n0 0\n1,234.5 0\n",
       "2 0       0.000\r\n     1.00000\r\n",
       "\nArquivo de dados [coord.txt] mal formado: n = 2, 1 de 2 pontos lidos. O x do ponto 1 termina sem espaco na linha 3, coluna 2, em ','. Separador de milhares: escreva os numeros sem ele. Nenhum valor seguinte foi lido. Os valores nao lidos valem 0.\n"},
      {"Unicode minus sign", "2 0 0\n0 0\n\xE2\x88\x92" "3 4\n",
       "2 0       0.000\r\n     0.00000\r\n",
       "\nArquivo de dados [coord.txt] mal formado: n = 2, 1 de 2 pontos lidos. O x do ponto 1 nao pode ser lido na linha 3, coluna 1, no byte 0xE2. Sinal de menos Unicode: use o hifen '-'. Os valores nao lidos valem 0.\n"},
      {"full-width digits", "2 0 0\n0 0\n\xEF\xBC\x93 4\n",
       "2 0       0.000\r\n     0.00000\r\n",
       "\nArquivo de dados [coord.txt] mal formado: n = 2, 1 de 2 pontos lidos. O x do ponto 1 nao pode ser lido na linha 3, coluna 1, no byte 0xEF. Algarismos de largura total: use os algarismos 0 a 9. Os valores nao lidos valem 0.\n"},
      {"UTF-16 without a byte-order mark", "2\x00 \x00" "0\x00 \x00" "0\x00\n\x00" "0\x00 \x00" "0\x00\n\x00" "3\x00 \x00" "4\x00\n\x00"s,
       "2 0       0.000\r\n     0.00000\r\n",
       "\nArquivo de dados [coord.txt] mal formado: n = 2, 1 de 3 valores do cabecalho e 0 de 2 pontos lidos. n termina sem espaco na linha 1, coluna 2, no byte 0x00. UTF-16 sem marca de ordem de bytes: grave o arquivo em ASCII ou UTF-8. Nenhum valor seguinte foi lido. Os valores nao lidos valem 0.\n"},
      {"UTF-16 big-endian without a byte-order mark", "\x00" "2\x00 \x00" "0\x00 \x00" "0\x00\n\x00" "0\x00 \x00" "0\x00\n\x00" "3\x00 \x00" "4\x00\n"s,
       "0 0       0.000\r\n",
       "\nArquivo de dados [coord.txt] mal formado: nenhum valor do cabecalho lido. n nao pode ser lido na linha 1, coluna 1, no byte 0x00. UTF-16 sem marca de ordem de bytes: grave o arquivo em ASCII ou UTF-8. Os valores nao lidos valem 0.\n"},
      {"Latin-1 non-breaking space", "2 0 0\n0\xA0" "0\n3 4\n",
       "2 0       0.000\r\n     0.00000\r\n",
       "\nArquivo de dados [coord.txt] mal formado: n = 2, 0 de 2 pontos lidos. O x do ponto 0 termina sem espaco na linha 2, coluna 2, no byte 0xA0. Espaco nao separavel: separe os valores com espacos comuns. Nenhum valor seguinte foi lido. Os valores nao lidos valem 0.\n"},
      {"CR line ends", "3 0 0\r0 0\r3,5 4\r",
       "3 0       0.000\r\n     3.00000\r\n     0.00000\r\n     3.00000\r\n",
       "\nArquivo de dados [coord.txt] mal formado: n = 3, 1 de 3 pontos lidos. O x do ponto 1 termina sem espaco na linha 3, coluna 2, em ','. Use ponto como separador decimal e espacos entre os valores. Nenhum valor seguinte foi lido. Os valores nao lidos valem 0.\n"},
      {"CR line ends, short", "3 0 0\r0 0\r3 4\r",
       "3 0       0.000\r\n     5.00000\r\n     0.00000\r\n     5.00000\r\n",
       "\nArquivo de dados [coord.txt] incompleto: n = 3, 2 de 3 pontos lidos. O x do ponto 2 nao pode ser lido: os dados terminam na linha 3. Os valores nao lidos valem 0.\n"},
      // A real cut at 349 characters, right after its exponent marker: the
      // exponent's digit was there, and began the next value.
      {"real cut right after its e", "2 0 0\n0." + std::string(345, '0') + "1e5 7\n3 4\n",
       "2 0       0.000\r\n     7.28011\r\n",
       "\nArquivo de dados [coord.txt] mal formado: n = 2, 2 de 2 pontos lidos. O x do ponto 0 foi cortado na linha 2, coluna 350, em '5'. Numero com mais de 349 caracteres: o resto foi lido como outro valor. A leitura seguiu, e os valores seguintes podem estar fora do lugar.\n"},
      // Cut as the last value read: nothing read the rest.
      {"real cut as the last value", "2 0 0\n3 4\n0 0." + std::string(347, '0') + "12\n",
       "2 0       0.000\r\n     5.00000\r\n",
       "\nArquivo de dados [coord.txt] mal formado: n = 2, 2 de 2 pontos lidos. O y do ponto 1 foi cortado na linha 3, coluna 352, em '1'. Numero com mais de 349 caracteres.\n"},
      // Finite text too large for single precision: the infinity it
      // becomes, with its sign, where its text begins.
      {"coordinate too large", "2 0 0\n0 0\n-7e50 4\n",
       "2 0       0.000\r\n    -1.#IND0\r\n",
       "\nArquivo de dados [coord.txt] com valor fora do alcance: n = 2, 2 de 2 pontos lidos. O x do ponto 1 e grande demais para a precisao simples na linha 3, coluna 1, e foi lido como -infinito.\n"},
      {"header real too large", "1 0 1e39\n0 0\n",
       "1 0       1.#IO\r\n",
       "\nArquivo de dados [coord.txt] com valor fora do alcance: n = 1, 1 de 1 ponto lido. O real do cabecalho e grande demais para a precisao simples na linha 1, coluna 5, e foi lido como +infinito.\n"},
      // A value too large after a slip is not looked at (it is read as
      // the y of point 1): the first slip is told.
      {"too large after a slip", "2 0 0\n1.5.5 0\n1e39 4\n",
       "2 0       0.000\r\n    -1.#IND0\r\n",
       "\nArquivo de dados [coord.txt] mal formado: n = 2, 2 de 2 pontos lidos. O x do ponto 0 termina sem espaco na linha 2, coluna 4, em '.'. A leitura seguiu, e os valores seguintes podem estar fora do lugar.\n"},
      // A negative count, also one that wrapped around 2^32, is told before
      // the memory message it leads to.
      {"negative count", "-3 0 0\n", std::nullopt,
       "\nArquivo de dados [coord.txt] com valor fora do alcance: n = -3. n e negativo na linha 1, coluna 1. O arquivo tem 0 valores apos o cabecalho.\n",
       "\n >>> Memoria insuficiente para cx[-3]."},
      // A count or header integer wraps modulo 2^32, as the reads have it,
      // and is told with the value it became.
      {"count past 2^31 - 1", "  2147483648 0 0\n", std::nullopt,
       "\nArquivo de dados [coord.txt] com valor fora do alcance: n = -2147483648. n (2147483648) nao cabe em 32 bits na linha 1, coluna 3, e foi lido como -2147483648. O arquivo tem 0 valores apos o cabecalho.\n",
       "\n >>> Memoria insuficiente para cx[-2147483648]."},
      {"n wraps modulo 2^32", "4294967297 1 1\n1 1\n", "1 1       1.000\r\n",
       "\nArquivo de dados [coord.txt] com valor fora do alcance: n = 1, 1 de 1 ponto lido. n (4294967297) nao cabe em 32 bits na linha 1, coluna 1, e foi lido como 1.\n"},
      {"a header integer below -2^31", "2 -2147483649 0\n0 0\n3 4\n", "2 2147483647       0.000\r\n     5.00000\r\n",
       "\nArquivo de dados [coord.txt] com valor fora do alcance: n = 2, 2 de 2 pontos lidos. O inteiro do cabecalho (-2147483649) nao cabe em 32 bits na linha 1, coluna 3, e foi lido como 2147483647.\n"},
      {"-2^31 fits", "2 -2147483648 0\n0 0\n3 4\n", "2 -2147483648       0.000\r\n     5.00000\r\n", ""},
  };
  // Each case gets a fresh run through expect_told, so no case sees the files of another.
  for (const auto& c : cases) expect_told(c);
}

// What the lines, the points and the count say of the file, though every
// value reads cleanly: the layout of R's write() and of a transposed
// array, a point missing its y (an empty last field), points far from
// their origin, a count far beyond the values; each beside a near miss
// that gets no notice.
TEST(Run, LayoutOriginAndCountAreToldOnStandardError) {
  const std::string layout = "\nArquivo de dados [coord.txt] com linhas fora do padrao: a linha 2 tem ";
  const std::string paired = " valores. Os valores sao lidos dois a dois, em ordem, quaisquer que sejam as linhas. ";
  // For the write() case the values 0 3 6 0 4 8, paired as they come, give the points (0,3),
  // (6,0), (4,8): distances sqrt(36+9) = 6.70820, sqrt(16+25) = 6.40312 and sqrt(4+64) = 8.24621,
  // the same as the one-point-a-line near miss beside it. In the transposed case, (0,3) and (6,9)
  // give sqrt(72) = 8.48528.
  const slip_case cases[] = {
      // write(m) of the points (0, 3), (6, 0), (4, 8): by columns, five a
      // line, paired as they come.
      {"R's write() of a matrix", "3 0 0\n0 3 6 0 4\n8\n",
       "3 0       0.000\r\n     6.70820\r\n     6.40312\r\n     8.24621\r\n",
       layout + "5" + paired +
           "O write() do R grava uma matriz por colunas, cinco valores por linha: grave-a com write.table, ou com "
           "write(t(m), ncolumns = 2).\n"},
      {"a point a line", "3 0 0\n0 3\n6 0\n4 8\n",
       "3 0       0.000\r\n     6.70820\r\n     6.40312\r\n     8.24621\r\n", ""},
      {"a transposed array", "4 0 0\n0 3 6 9\n0 4 8 12\n",
       "4 0       0.000\r\n     8.48528\r\n     1.00000\r\n    12.04159\r\n     7.81025\r\n     3.60555\r\n"
       "    11.31371\r\n",
       layout + "4" + paired + "Uma linha longa para cada coordenada: um array transposto? Grave um ponto por linha, x e y.\n"},
      {"an empty last field", "3 0 0\n0\t0\n5\t\n6\t8\n",
       "3 0       0.000\r\n     7.81025\r\n     8.00000\r\n     6.70820\r\n",
       "\nArquivo de dados [coord.txt] incompleto: n = 3, 2 de 3 pontos lidos. O y do ponto 2 nao pode ser lido: os "
       "dados terminam na linha 4. Falta um valor de um ponto na linha 3, ou um campo esta vazio? Os valores nao "
       "lidos valem 0.\n"},
      {"map coordinates", "3 0 0\n500805.126 4649869.235\n500810.5 4649875.25\n500820.75 4649860.5\n",
       "3 0       0.000\r\n     8.05547\r\n    17.78737\r\n    17.75704\r\n",
       "\nArquivo de dados [coord.txt] com pontos longe da origem: a precisao simples guarda as coordenadas a 0.5, e "
       "as guardaria a 0.000000954 apos subtrair de cada uma o seu minimo (x: 500805.125, y: 4649860.500). O "
       "README diz como subtrair uma origem ao gravar coord.txt, em Making coord.txt.\n"},
      {"coordinates within 0 to 1000", "3 0 0\n0.5 0.25\n700.125 999.5\n3 4\n",
       "3 0       0.000\r\n  1219.82617\r\n     4.50694\r\n  1215.32031\r\n", ""},
      {"coordinates over their whole range", "2 0 0\n-1e30 0\n1e30 0\n", "2 0       0.000\r\n    -1.#IND0\r\n", ""},
      // The memory message is as ever; the notice before it counts the
      // values.
      {"a count far beyond the points", "2000000000 0 0\n0 0\n3 4\n", std::nullopt,
       "\nArquivo de dados [coord.txt] com n alem dos dados: n = 2000000000, mas o arquivo tem 4 valores apos o "
       "cabecalho.\n",
       "\n >>> Memoria insuficiente para cx[2000000000]."},
  };
  // Cases with an empty notice check that a near miss gets no notice at all.
  for (const auto& c : cases) expect_told(c);
}

TEST(Run, NumbersAfterThePointsAndTheFileLayoutAreTold) {
  // A count smaller than the points, lines of three values and a header
  // line missing or short give a wrong matrix from text that reads
  // cleanly; the notice says where the numbers after the last point
  // begin, and why where the first lines show it.  Notes after the last
  // point, and anything after a Ctrl-Z, are no slip.  Then the hints of
  // the other slips that files exported from other programs show.
  const slip_case cases[] = {
      {"a count smaller than the points", "2 0 0\n0 0\n3 4\n100 100\n",
       "2 0       0.000\r\n     5.00000\r\n",
       "\nArquivo de dados [coord.txt] mal formado: n = 2, 2 de 2 pontos lidos. O arquivo tem mais numeros que os 2 pontos pedem; o primeiro a mais esta na linha 4, coluna 1, em '1'. n e menor que o numero de pontos? Os numeros apos o ultimo ponto nao sao usados.\n"},
      {"three values a line: x y z", "2 0 0\n1 2 5\n3 4 5\n",
       "2 0       0.000\r\n     4.12311\r\n",
       "\nArquivo de dados [coord.txt] mal formado: n = 2, 2 de 2 pontos lidos. O arquivo tem mais numeros que os 2 pontos pedem; o primeiro a mais esta na linha 3, coluna 3, em '4'. Linhas de tres valores, x y z? Cada linha deve ter so x e y. Os numeros apos o ultimo ponto nao sao usados.\n"},
      {"an index column first", "2 0 0\n0 51.18 95.05\n1 14.42 94.86\n",
       "2 0       0.000\r\n   107.48272\r\n",
       "\nArquivo de dados [coord.txt] mal formado: n = 2, 2 de 2 pontos lidos. O arquivo tem mais numeros que os 2 pontos pedem; o primeiro a mais esta na linha 3, coluna 3, em '1'. A primeira coluna parece ser um indice: cada linha deve ter so x e y. Os numeros apos o ultimo ponto nao sao usados.\n"},
      {"numbers after the points, no line shows why", "2 0 0 0 0 3 4 5 5\n",
       "2 0       0.000\r\n     5.00000\r\n",
       "\nArquivo de dados [coord.txt] mal formado: n = 2, 2 de 2 pontos lidos. O arquivo tem mais numeros que os 2 pontos pedem; o primeiro a mais esta na linha 1, coluna 15, em '5'. Os numeros apos o ultimo ponto nao sao usados.\n"},
      {"numbers after the points, a short header", "2 3\n5 6\n7 8\n9 1\n",
       "2 3       5.000\r\n     2.82843\r\n",
       "\nArquivo de dados [coord.txt] mal formado: n = 2, 2 de 2 pontos lidos. O arquivo tem mais numeros que os 2 pontos pedem; o primeiro a mais esta na linha 4, coluna 3, em '1'. O cabecalho tem tres valores: n, um inteiro e um real. Os numeros apos o ultimo ponto nao sao usados.\n"},
      {"notes after the last point", "2 0 0\n0 0\n3 4\nmedido em 2024\n",
       "2 0       0.000\r\n     5.00000\r\n",
       ""},
      {"numbers after a Ctrl-Z", "2 0 0\n0 0\n3 4\n\x1A" "5 5\n",
       "2 0       0.000\r\n     5.00000\r\n",
       ""},
      {"no header line: a point on line 1", "2.5 1.25\n3.5 4.75\n0 0\n",
       "2 0       0.000\r\n     4.60977\r\n",
       "\nArquivo de dados [coord.txt] mal formado: n = 2, 1 de 3 valores do cabecalho e 2 de 2 pontos lidos. n termina sem espaco na linha 1, coluna 2, em '.'. Falta a linha do cabecalho? A primeira linha deve ser o cabecalho: n, um inteiro e um real. A leitura seguiu, e os valores seguintes podem estar fora do lugar. Os valores nao lidos valem 0.\n"},
      {"no header line, numpy's default format", "2.500000000000000000e+00 1.250000000000000000e+00\n3.500000000000000000e+00 4.750000000000000000e+00\n",
       "2 0       0.000\r\n     4.60977\r\n",
       "\nArquivo de dados [coord.txt] mal formado: n = 2, 1 de 3 valores do cabecalho e 2 de 2 pontos lidos. n termina sem espaco na linha 1, coluna 2, em '.'. Falta a linha do cabecalho? A primeira linha deve ser o cabecalho: n, um inteiro e um real. A leitura seguiu, e os valores seguintes podem estar fora do lugar. Os valores nao lidos valem 0.\n"},
      {"no header line, the second value a real", "3 4.5\n1.5 2\n6 8\n",
       "3 4       0.500\r\n     7.50000\r\n     2.50000\r\n    10.00000\r\n",
       "\nArquivo de dados [coord.txt] mal formado: n = 3, 2 de 3 pontos lidos. O inteiro do cabecalho termina sem espaco na linha 1, coluna 4, em '.'. Falta a linha do cabecalho? A primeira linha deve ser o cabecalho: n, um inteiro e um real. A leitura seguiu, e os valores seguintes podem estar fora do lugar. Os valores nao lidos valem 0.\n"},
      {"only the count on line 1", "3\n0 0\n3 4\n6 8\n",
       "3 0       0.000\r\n     5.00000\r\n     5.00000\r\n    10.00000\r\n",
       "\nArquivo de dados [coord.txt] incompleto: n = 3, 2 de 3 pontos lidos. O x do ponto 2 nao pode ser lido: os dados terminam na linha 4. O cabecalho tem tres valores: n, um inteiro e um real. Os valores nao lidos valem 0.\n"},
      {"only the count on line 1, real points", "2\n1.5 2.5\n3 4\n",
       "2 1       0.500\r\n     3.35410\r\n",
       "\nArquivo de dados [coord.txt] mal formado: n = 2, 1 de 2 pontos lidos. O inteiro do cabecalho termina sem espaco na linha 2, coluna 2, em '.'. O cabecalho tem tres valores: n, um inteiro e um real. A leitura seguiu, e os valores seguintes podem estar fora do lugar. Os valores nao lidos valem 0.\n"},
      {"a header of two values", "2 0\n0.5 0.5\n3 4\n",
       "2 0       0.500\r\n     4.60977\r\n",
       "\nArquivo de dados [coord.txt] incompleto: n = 2, 1 de 2 pontos lidos. O y do ponto 1 nao pode ser lido: os dados terminam na linha 3. O cabecalho tem tres valores: n, um inteiro e um real. Os valores nao lidos valem 0.\n"},
      {"a title beginning with E", "East North\n0 0\n3 4\n",
       "0 0       0.000\r\n",
       "\nArquivo de dados [coord.txt] mal formado: nenhum valor do cabecalho lido. n nao pode ser lido na linha 1, coluna 1, em 'E'. Nomes de colunas ou um titulo? O arquivo comeca pelos tres numeros do cabecalho. Os valores nao lidos valem 0.\n"},
      {"a title beginning with inf", "Infos\n2 0 0\n0 0\n3 4\n",
       "0 0       0.000\r\n",
       "\nArquivo de dados [coord.txt] mal formado: nenhum valor do cabecalho lido. n nao pode ser lido na linha 1, coluna 1, em 'I'. Nomes de colunas ou um titulo? O arquivo comeca pelos tres numeros do cabecalho. Os valores nao lidos valem 0.\n"},
      {"a title beginning with nan", "NaN values\n0 0\n3 4\n",
       "0 0       0.000\r\n",
       "\nArquivo de dados [coord.txt] mal formado: nenhum valor do cabecalho lido. n nao pode ser lido na linha 1, coluna 1, em 'N'. Nomes de colunas ou um titulo? O arquivo comeca pelos tres numeros do cabecalho. Os valores nao lidos valem 0.\n"},
      {"a count with a comma", "1,000 0 0\n0 0\n",
       "1 0       0.000\r\n",
       "\nArquivo de dados [coord.txt] mal formado: n = 1, 1 de 3 valores do cabecalho e 0 de 1 ponto lido. n termina sem espaco na linha 1, coluna 2, em ','. Os dois primeiros valores do cabecalho sao inteiros. Nenhum valor seguinte foi lido. Os valores nao lidos valem 0.\n"},
      {"a pandas header", ",x,y\n0,1.5,2.5\n",
       "0 0       0.000\r\n",
       "\nArquivo de dados [coord.txt] mal formado: nenhum valor do cabecalho lido. n nao pode ser lido na linha 1, coluna 1, em ','. Nomes de colunas ou um titulo? O arquivo comeca pelos tres numeros do cabecalho. Os valores nao lidos valem 0.\n"},
      {"a Fortran exponent", "2 0 0\n5.1D+01 2\n1 1\n",
       "2 0       0.000\r\n     5.10000\r\n",
       "\nArquivo de dados [coord.txt] mal formado: n = 2, 0 de 2 pontos lidos. O x do ponto 0 termina sem espaco na linha 2, coluna 4, em 'D'. Expoente com D, do Fortran: use E, como em 5.1E+01. Nenhum valor seguinte foi lido. Os valores nao lidos valem 0.\n"},
      {"an en dash for a minus sign", "2 0 0\n\xE2\x80\x93" "3 2\n1 1\n",
       "2 0       0.000\r\n     0.00000\r\n",
       "\nArquivo de dados [coord.txt] mal formado: n = 2, 0 de 2 pontos lidos. O x do ponto 0 nao pode ser lido na linha 2, coluna 1, no byte 0xE2. Meia-risca ou travessao no lugar do sinal de menos: use o hifen '-'. Nenhum valor seguinte foi lido. Os valores nao lidos valem 0.\n"},
      {"an em dash for a minus sign", "2 0 0\n0 0\n\xE2\x80\x94" "3 2\n",
       "2 0       0.000\r\n     0.00000\r\n",
       "\nArquivo de dados [coord.txt] mal formado: n = 2, 1 de 2 pontos lidos. O x do ponto 1 nao pode ser lido na linha 3, coluna 1, no byte 0xE2. Meia-risca ou travessao no lugar do sinal de menos: use o hifen '-'. Os valores nao lidos valem 0.\n"},
      {"brackets around a point", "2 0 0\n[1.0, 2.0]\n[3.0, 4.0]\n",
       "2 0       0.000\r\n     0.00000\r\n",
       "\nArquivo de dados [coord.txt] mal formado: n = 2, 0 de 2 pontos lidos. O x do ponto 0 nao pode ser lido na linha 2, coluna 1, em '['. Colchetes e parenteses nao fazem parte de um numero: escreva x e y separados por espacos. Nenhum valor seguinte foi lido. Os valores nao lidos valem 0.\n"},
      {"parentheses around a point", "2 0 0\n(1.0, 2.0)\n(3.0, 4.0)\n",
       "2 0       0.000\r\n     0.00000\r\n",
       "\nArquivo de dados [coord.txt] mal formado: n = 2, 0 de 2 pontos lidos. O x do ponto 0 nao pode ser lido na linha 2, coluna 1, em '('. Colchetes e parenteses nao fazem parte de um numero: escreva x e y separados por espacos. Nenhum valor seguinte foi lido. Os valores nao lidos valem 0.\n"},
      {"names after the header", "2 0 0\nx y\n0 0\n3 4\n",
       "2 0       0.000\r\n     0.00000\r\n",
       "\nArquivo de dados [coord.txt] mal formado: n = 2, 0 de 2 pontos lidos. O x do ponto 0 nao pode ser lido na linha 2, coluna 1, em 'x'. Nomes de colunas? Depois do cabecalho vem so os pontos, x e y. Nenhum valor seguinte foi lido. Os valores nao lidos valem 0.\n"},
  };
  // Each case gets a fresh run through expect_told.
  for (const auto& c : cases) expect_told(c);
}

TEST(Run, ArgumentsOtherThanALoneOptionAreIgnoredAndSaidToBe) {
  // A file dropped on the program, or an option among other arguments,
  // still gets a run, and hears once that its arguments were not used.
  for (const char* args : {"--help -x", "mypoints.txt", "--verbose", "-", "a b c"}) {
    folder f;
    spit(f.path / "coord.txt", "2 0 0\n0 0\n3 4\n");
    const outcome o = run_in(f.path, "", args);
    EXPECT_EQ(o.status, 1) << args;
    EXPECT_EQ(o.out, "") << args;
    EXPECT_EQ(o.dmatrix, "2 0       0.000\r\n     5.00000\r\n") << args;
    const std::string notice = console(
        "\nArgumentos da linha de comando nao sao usados: o programa le coord.txt e grava dmatrix.txt na pasta "
        "atual.\n");
    EXPECT_EQ(o.err, notice) << args;
  }
}

TEST(Run, HelpAndVersionTouchNoFile) {
  // Each option is paired with the text its output must begin with; the version text is built from
  // DMATRIX_VERSION.
  const std::pair<const char*, const char*> cases[] = {
      {"--help", "Usage: dmatrix"}, {"-h", "Usage: dmatrix"}, {"/?", "Usage: dmatrix"},
      {"--version", "dmatrix " DMATRIX_VERSION "\n"}};
  for (const auto& [arg, text] : cases) {
    // Beside an earlier result, and in a folder without coord.txt.
    folder f;
    spit(f.path / "coord.txt", "2 0 0\n0 0\n3 4\n");
    // An earlier dmatrix.txt that must come through byte for byte shows that help and version
    // never open it for writing.
    spit(f.path / "dmatrix.txt", "earlier result\n");
    const std::string quoted = std::string("'") + arg + "'";
    const outcome o = run_in(f.path, "", quoted);
    EXPECT_EQ(o.status, 0) << arg;
    // rfind with position 0 can only match at the start, so this is a prefix test on standard
    // output.
    EXPECT_EQ(o.out.rfind(console(text), 0), 0u) << arg << ": " << o.out;
    expect_quiet_stderr(o);
    EXPECT_EQ(o.dmatrix, "earlier result\n") << arg;
    // In a folder without coord.txt the option must still succeed and leave no dmatrix.txt behind.
    folder empty;
    const outcome none = run_in(empty.path, "", quoted);
    EXPECT_EQ(none.status, 0) << arg;
    EXPECT_FALSE(none.dmatrix.has_value()) << arg;
  }
  folder f;
  // The help text must name both files, standard error and the status rule, and point to exactly
  // one further document, chosen by the platform of the binary.
  const std::string help = run_in(f.path, "", "--help").out;
  // The manual page, or on Windows the page beside the program, and not
  // the other.
  for (const char* part : {"coord.txt", "dmatrix.txt", "standard error", "status of a run is 1",
                           windows_binary ? "README.txt" : "dmatrix(1)"})
    EXPECT_NE(help.find(part), std::string::npos) << part;
  EXPECT_EQ(help.find(windows_binary ? "dmatrix(1)" : "README.txt"), std::string::npos) << help;
}

// A caller that keeps the help or the version learns from the status
// that it has not got it.
TEST(Run, HelpAndVersionFailWhenTheirTextIsNotWritten) {
  for (const char* arg : {"--help", "--version"}) {
    // "> /dev/full" makes every write to standard output fail, ">&-" runs with standard output
    // closed; either way the text is lost and the status must be 1, with standard error sent to
    // .stderr.
    for (const char* streams : {"> /dev/full", ">&-"}) {
      // Platforms without /dev/full skip that stream setup only.
      if (std::string(streams) == "> /dev/full" && !fs::exists("/dev/full")) continue;
      folder f;
      EXPECT_EQ(run_with_streams(f.path, std::string(arg) + " " + streams + " 2> .stderr"), 1)
          << arg << " " << streams;
    }
  }
}

TEST(Run, MissingCoordFile) {
  folder f;
  // The earlier dmatrix.txt must be left as it was when coord.txt cannot be opened.
  spit(f.path / "dmatrix.txt", "earlier result\n");
  const outcome o = run_in(f.path);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, console("\nArquivo de dados [coord.txt] nao pode ser aberto.\n"));
  expect_quiet_stderr(o);
  EXPECT_EQ(o.dmatrix, "earlier result\n");

  folder empty;
  // With no coord.txt and no earlier result, the failed run must create no dmatrix.txt.
  const outcome none = run_in(empty.path);
  EXPECT_EQ(none.out, console("\nArquivo de dados [coord.txt] nao pode ser aberto.\n"));
  EXPECT_FALSE(none.dmatrix.has_value());

  // A folder of that name is no file to read.
  folder odd;
  // A directory named coord.txt exists but cannot be read as data, and gives the same message.
  fs::create_directory(odd.path / "coord.txt");
  const outcome dir = run_in(odd.path);
  EXPECT_EQ(dir.status, 1);
  EXPECT_EQ(dir.out, console("\nArquivo de dados [coord.txt] nao pode ser aberto.\n"));
  EXPECT_FALSE(dir.dmatrix.has_value());
}

// Standard output and standard error sent to one file in each way a
// shell can, or standard output refusing the message: the file of
// standard error holds it once, whether standard output took it (it is
// then never copied) or not (it is then copied on standard error).
TEST(Run, FailureMessageReachesTheLogOnce) {
  // Each setup sends both streams, or standard error alone, into the file log in a different way;
  // the message must appear in log exactly once.
  const std::pair<const char*, const char*> cases[] = {
      {"one descriptor for both", "> log 2>&1"},
      {"a descriptor each", "> log 2>> log"},
      {"standard output open on the file for reading only", "1< log 2>> log"},
      {"standard output closed", ">&- 2> log"},
      {"standard output a full device", "> /dev/full 2> log"},
  };
  for (const auto& [name, streams] : cases) {
    // The /dev/full setup is skipped where that device does not exist.
    if (std::string(streams).find("/dev/full") != std::string::npos && !fs::exists("/dev/full")) continue;
    // With no coord.txt the run fails at once, so log holds only the failure message.
    folder f;  // no coord.txt: the run fails at once
    spit(f.path / "log", "");
    EXPECT_EQ(run_with_streams(f.path, streams), 1) << name;
    EXPECT_EQ(without_wine_lines(slurp(f.path / "log")),
              console("\nArquivo de dados [coord.txt] nao pode ser aberto.\n"))
        << name;
  }
}

TEST(Run, OutOfMemoryForTheArrays) {
  // The arrays keep the 32-bit limits: a byte size past 2^32 - 1, every
  // negative count among them, is refused before dmatrix.txt is touched.
  const std::pair<const char*, const char*> cases[] = {
      {"-5 0 0\n", "\n >>> Memoria insuficiente para cx[-5]."},
      {"-1 0 0\n", "\n >>> Memoria insuficiente para cx[-1]."},
      {"1073741824 0 0\n", "\n >>> Memoria insuficiente para cx[1073741824]."},
      {"2147483648 0 0\n", "\n >>> Memoria insuficiente para cx[-2147483648]."},
  };
  for (const auto& [coord, message] : cases) {
    folder f;
    spit(f.path / "coord.txt", coord);
    // The earlier dmatrix.txt must survive, since the refusal comes before the file is created.
    spit(f.path / "dmatrix.txt", "earlier result\n");
    const outcome o = run_in(f.path);
    EXPECT_EQ(o.status, 1) << coord;
    EXPECT_EQ(o.out, console(message)) << coord;
    EXPECT_EQ(o.dmatrix, "earlier result\n") << coord;
  }
}

TEST(Run, OutOfMemoryForTheSecondArray) {
  if (!wrapper.empty()) GTEST_SKIP() << "address-space limits do not pass through the wrapper";
#ifdef DMATRIX_SANITIZED
  GTEST_SKIP() << "a sanitized binary reserves terabytes of shadow memory and cannot start under ulimit -v";
#endif
  // Two arrays of 400 MB under a 600 MB address-space limit: the first
  // fits, the second does not.
  folder f;
  spit(f.path / "coord.txt", "100000000 0 0\n");
  // 100000000 floats are 400 MB an array; ulimit -v 600000 sets the limit in KiB (about 614 MB),
  // so cx fits and cy does not, and the message names cy.
  const outcome o = run_in(f.path, "ulimit -v 600000;");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, console("\n >>> Memoria insuficiente para cy[100000000]."));
  EXPECT_FALSE(o.dmatrix.has_value());
}

TEST(Run, OutOfMemoryWithinTheWin32AddressSpace) {
  if (!win32_binary) GTEST_SKIP() << "only a 32-bit Windows build has these limits of its own";
  // Counts the rules allow but a 32-bit process cannot grant: 4 GiB - 4
  // bytes, past any 32-bit address space, and 2 GiB - 4 bytes, past the
  // 2 GiB user space of a program that is not large-address-aware.
  std::vector<std::pair<const char*, const char*>> cases = {
      {"1073741823 0 0\n", "\n >>> Memoria insuficiente para cx[1073741823]."},
      {"536870911 0 0\n", "\n >>> Memoria insuficiente para cx[536870911]."},
  };
  // Under Wine the host's own libraries share the 2 GiB, and the largest
  // free block is about 600 MiB (Wine 8 on Debian 12): 580 MB for cx fits,
  // the same again for cy does not.  Elsewhere the layout differs.
  if (wrapper.find("wine") != std::string::npos)
    cases.push_back({"145000000 0 0\n", "\n >>> Memoria insuficiente para cy[145000000]."});
  for (const auto& [coord, message] : cases) {
    folder f;
    spit(f.path / "coord.txt", coord);
    // Should both arrays fit after all, the run would write distances for
    // ever; the file-size limit stops it at once.
    const outcome o = run_in(f.path, "ulimit -f 64;");
    EXPECT_EQ(o.status, 1) << coord;
    // The message must name the array that could not be had, cx or cy.
    EXPECT_EQ(o.out, console(message)) << coord;
    EXPECT_FALSE(o.dmatrix.has_value()) << coord;
  }
}

TEST(Run, DmatrixCannotBeCreated) {
  folder f;
  spit(f.path / "coord.txt", "2 0 0\n0 0\n3 4\n");
  // A directory named dmatrix.txt cannot be created as a file, so the run must fail with the
  // creation message.
  fs::create_directory(f.path / "dmatrix.txt");
  const outcome o = run_in(f.path);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, console("\nArquivo de dados [dmatrix.txt] nao pode ser criado.\n"));
  expect_quiet_stderr(o);
}

TEST(Run, FullDiskIsReported) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  // Large enough to need several writes, and small enough for one.
  for (const char* coord : {"2 0 0\n0 0\n3 4\n", "400 0 0\n"}) {
    folder f;
    spit(f.path / "coord.txt", coord);
    // Every write through this link fails for want of space, so the run must report that
    // dmatrix.txt could not be written.
    fs::create_symlink("/dev/full", f.path / "dmatrix.txt");
    const outcome o = run_in(f.path);
    EXPECT_EQ(o.status, 1) << coord;
    EXPECT_EQ(o.out, console("\nArquivo de dados [dmatrix.txt] nao pode ser gravado.\n")) << coord;
  }
}

TEST(Run, SquaredDistanceThatIsNotANumber) {
  // Two points with the same infinite x: the difference is not a number.
  // The lines before it stay in the file.
  const outcome o = run_on("3 0 0\n0 0\n1e39 0\n1e39 1\n");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, console("\nSqrt of nonpositive number\n"));
  // The first infinity was told before the run.
  EXPECT_EQ(o.err, console("\nArquivo de dados [coord.txt] com valor fora do alcance: n = 3, 3 de 3 pontos lidos. "
                           "O x do ponto 1 e grande demais para a precisao simples na linha 3, coluna 1, e foi lido "
                           "como +infinito.\n"));
  EXPECT_EQ(o.dmatrix, "3 0       0.000\r\n    -1.#IND0\r\n    -1.#IND0\r\n");
  // Both streams in one file: the notice there as soon as it is said,
  // before the message.
  folder f;
  spit(f.path / "coord.txt", "3 0 0\n0 0\n1e39 0\n1e39 1\n");
  // With both streams on one descriptor, the log must hold the notice and then the message, in
  // that order.
  EXPECT_EQ(run_with_streams(f.path, "> log 2>&1"), 1);
  EXPECT_EQ(without_wine_lines(slurp(f.path / "log")), o.err + o.out);
}

TEST(Run, KeepsNoDiskBlocksPastTheFileEnd) {
  // The blocks of dmatrix.txt are asked for ahead of the writes; a run
  // that fails gives back those it did not fill, and one that ends well
  // asks for no more than it fills.  1500 points: 15.7 MB of lines.
  if (windows_binary) GTEST_SKIP() << "blocks are asked for ahead only on Linux";
  std::string points;
  // 1498 generated points plus the two in each case make 1500, and 1500 * 1499 / 2 = 1124250 lines
  // of 14 bytes is the 15.7 MB.
  for (int i = 0; i < 1498; ++i) points += std::to_string(i) + " " + std::to_string(i % 7) + "\n";
  const struct {
    const char* name;
    std::string coord;
  } cases[] = {
      {"the first squared distance is not a number", "1500 0 0\n1e39 0\n1e39 1\n" + points},
      {"every line written", "1500 0 0\n0 0\n5 5\n" + points},
  };
  for (const auto& c : cases) {
    folder f;
    spit(f.path / "coord.txt", c.coord);
    const outcome o = run_in(f.path);
    EXPECT_EQ(o.status, 1) << c.name;
    struct stat st {};
    // st_blocks counts 512-byte units; the allocation may pass the file size by at most 64 KiB of
    // file-system rounding.
    ASSERT_EQ(stat((f.path / "dmatrix.txt").c_str(), &st), 0) << c.name;
    // What the file system rounds up to, and no more.
    EXPECT_LE(static_cast<long long>(st.st_blocks) * 512,
              static_cast<long long>(st.st_size) + 65536)
        << c.name << ": " << st.st_size << " bytes in " << st.st_blocks << " blocks of 512";
  }
}

// A run ended by a signal, with no terminal about: it ends by that
// signal, as it would without a handler, and gives back the blocks asked
// for past what it wrote; a signal the caller ignored (nohup) stays
// ignored, and the run writes the whole file.  The run is stopped once
// its first bytes are in the file, and the signal sent while it is
// stopped, so that it lands mid-run however quick the machine.
TEST(Run, EndedBySignal) {
  if (windows_binary) GTEST_SKIP() << "blocks are asked for ahead only on Linux";
  if (!wrapper.empty()) GTEST_SKIP() << "the signal would reach the wrapper";
  // 4000 points: 7 998 000 lines, 112 MB.
  const std::string coord = spread_points(4000);
  const std::string header = "4000 3       0.500\r\n";
  // 4000 * 3999 / 2 = 7998000 lines of 14 bytes after the header is the size of a run that writes
  // every line.
  const std::uint64_t whole = header.size() + std::uint64_t{7998000} * 14;
  const struct {
    const char* name;
    int sig;
    bool ignored;
  } cases[] = {
      {"SIGINT", SIGINT, false},
      {"SIGTERM", SIGTERM, false},
      {"SIGHUP", SIGHUP, false},
      {"SIGHUP ignored", SIGHUP, true},
  };
  for (const auto& c : cases) {
    folder f;
    spit(f.path / "coord.txt", coord);
    const fs::path out = f.path / "dmatrix.txt";
    // The child becomes the run: it works in the case's folder, sends both standard streams to
    // .stderr, and sets the signal to be ignored or default before exec, since an ignored signal
    // stays ignored across exec, as under nohup.
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(f.path.c_str()) != 0) _exit(127);
      const int log = open(".stderr", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (log < 0 || dup2(log, 1) < 0 || dup2(log, 2) < 0) _exit(127);
      signal(c.sig, c.ignored ? SIG_IGN : SIG_DFL);
      execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
      // Reached only if execl fails; 127 then marks a run that never started.
      _exit(127);
    }
    ASSERT_GT(pid, 0) << c.name;
    struct stat st {};
    // Waits up to 100000 * 100 microseconds, about 10 seconds, for the first bytes of dmatrix.txt.
    for (int k = 0; k < 100000 && (stat(out.c_str(), &st) != 0 || st.st_size == 0); ++k) usleep(100);
    int raw = 0;
    kill(pid, SIGSTOP);
    // WUNTRACED makes waitpid return when the child stops, so the signal is only sent once the run
    // is known to be stopped mid-file.
    ASSERT_EQ(waitpid(pid, &raw, WUNTRACED), pid) << c.name;
    ASSERT_TRUE(WIFSTOPPED(raw)) << c.name << ": the run ended before it could be stopped";
    // Sent while the run is stopped, the signal stays pending and is delivered as SIGCONT lets it
    // go on.
    kill(pid, c.sig);
    kill(pid, SIGCONT);
    ASSERT_EQ(waitpid(pid, &raw, 0), pid) << c.name;
    // A run ended by a signal, or one that ignored it, must print nothing on either stream.
    EXPECT_EQ(slurp(f.path / ".stderr"), "") << c.name;
    ASSERT_EQ(stat(out.c_str(), &st), 0) << c.name;
    // An ignored signal must change nothing: status 1 and the whole file; otherwise the run must
    // end by that very signal with the file short of whole.
    if (c.ignored) {
      EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 1) << c.name;
      EXPECT_EQ(static_cast<std::uint64_t>(st.st_size), whole) << c.name;
    } else {
      EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == c.sig) << c.name << ": " << raw;
      EXPECT_LT(static_cast<std::uint64_t>(st.st_size), whole) << c.name;
    }
    // Whether the run ended or was signalled, the blocks asked for ahead must not outlast the
    // bytes written by more than 64 KiB.
    EXPECT_LE(static_cast<long long>(st.st_blocks) * 512, static_cast<long long>(st.st_size) + 65536)
        << c.name << ": " << st.st_size << " bytes in " << st.st_blocks << " blocks of 512";
    // Whatever was cut, the header line written first must be there intact.
    EXPECT_EQ(slurp(out).substr(0, header.size()), header) << c.name;
  }
}

}  // namespace
