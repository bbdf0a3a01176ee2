// Every text the program prints, each one whole sentence with named
// fields ({line}, {value}), its Portuguese, which is printed, and its
// English beside it, which the documents give.  The code chooses a
// sentence and fills its fields once (fill, below); no sentence is glued
// from pieces, so each printed sentence can be searched for here.  A field
// may hold a phrase of this catalog (a value's name, a place), filled
// first.  Number agreement is a choice between two entries.
//
// The documents' test (tests/docs_test.cmake) and the Windows page
// (packaging/catalog.cmake) read the entries from this file: each one is
// `inline constexpr sentence NAME{"id", "pt", "en"};`, its texts string
// literals, with no "};" inside them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <type_traits>

#include "text_builder.hpp"

namespace dmatrix {

struct sentence {
  std::string_view id;
  std::string_view pt;
  std::string_view en;
};

// The failures, on standard output, whose bytes are fixed.
inline constexpr sentence msg_coord_open{"msg_coord_open",
    "\nArquivo de dados [coord.txt] nao pode ser aberto.\n",
    "\nData file [coord.txt] cannot be opened.\n"};
inline constexpr sentence msg_no_memory{"msg_no_memory",
    "\n >>> Memoria insuficiente para {array}[{n}].",
    "\n >>> Not enough memory for {array}[{n}]."};
inline constexpr sentence msg_dmatrix_create{"msg_dmatrix_create",
    "\nArquivo de dados [dmatrix.txt] nao pode ser criado.\n",
    "\nData file [dmatrix.txt] cannot be created.\n"};
inline constexpr sentence msg_dmatrix_write{"msg_dmatrix_write",
    "\nArquivo de dados [dmatrix.txt] nao pode ser gravado.\n",
    "\nData file [dmatrix.txt] cannot be written.\n"};
inline constexpr sentence msg_sqrt{"msg_sqrt",
    "\nSqrt of nonpositive number\n",
    "\nSqrt of nonpositive number\n"};

// The first sentence of a notice of coord.txt: its kind, then what was
// read ({read}, one of the read_ phrases).
inline constexpr sentence note_malformed{"note_malformed",
    "\nArquivo de dados [coord.txt] mal formado: {read}.",
    "\nData file [coord.txt] malformed: {read}."};
inline constexpr sentence note_short{"note_short",
    "\nArquivo de dados [coord.txt] incompleto: {read}.",
    "\nData file [coord.txt] incomplete: {read}."};
inline constexpr sentence note_out_of_range{"note_out_of_range",
    "\nArquivo de dados [coord.txt] com valor fora do alcance: {read}.",
    "\nData file [coord.txt] with a value out of range: {read}."};

// What was read.
inline constexpr sentence read_none{"read_none",
    "nenhum valor do cabecalho lido",
    "no value of the header read"};
inline constexpr sentence read_count{"read_count",
    "n = {n}",
    "n = {n}"};
inline constexpr sentence read_part_header{"read_part_header",
    "n = {n}, {header} de 3 valores do cabecalho lidos",
    "n = {n}, {header} of the 3 values of the header read"};
inline constexpr sentence read_part_header_points{"read_part_header_points",
    "n = {n}, {header} de 3 valores do cabecalho e {points} de {n} pontos lidos",
    "n = {n}, {header} of the 3 values of the header and {points} of {n} points read"};
inline constexpr sentence read_part_header_point{"read_part_header_point",
    "n = 1, {header} de 3 valores do cabecalho e {points} de 1 ponto lido",
    "n = 1, {header} of the 3 values of the header and {points} of 1 point read"};
inline constexpr sentence read_n_points{"read_n_points",
    "n = {n}, {points} de {n} pontos lidos",
    "n = {n}, {points} of {n} points read"};
inline constexpr sentence read_n_point{"read_n_point",
    "n = 1, {points} de 1 ponto lido",
    "n = 1, {points} of 1 point read"};
inline constexpr sentence read_extra{"read_extra",
    "n = 0, mas ha dados apos o cabecalho",
    "n = 0, but data follows the header"};

// The value a slip is in, as the first words of its sentence.
inline constexpr sentence value_n{"value_n",
    "n",
    "n"};
inline constexpr sentence value_aux_int{"value_aux_int",
    "O inteiro do cabecalho",
    "The header's integer"};
inline constexpr sentence value_aux_real{"value_aux_real",
    "O real do cabecalho",
    "The header's real"};
inline constexpr sentence value_x{"value_x",
    "O x do ponto {point}",
    "The x of point {point}"};
inline constexpr sentence value_y{"value_y",
    "O y do ponto {point}",
    "The y of point {point}"};

// Where: a line and column, or the byte's number where the file cannot
// be read again (a pipe); then the byte there.
inline constexpr sentence place_line{"place_line",
    "na linha {line}, coluna {column}",
    "at line {line}, column {column}"};
inline constexpr sentence place_byte{"place_byte",
    "no byte numero {byte} do arquivo",
    "at byte number {byte} of the file"};
inline constexpr sentence byte_char{"byte_char",
    "em '{char}'",
    "at '{char}'"};
inline constexpr sentence byte_hex{"byte_hex",
    "no byte 0x{hex}",
    "at the byte 0x{hex}"};

// The slip: what is wrong with the value, and where.
inline constexpr sentence slip_failed{"slip_failed",
    "{value} nao pode ser lido {place}, {byte}.",
    "{value} cannot be read {place}, {byte}."};
inline constexpr sentence slip_ran_on{"slip_ran_on",
    "{value} termina sem espaco {place}, {byte}.",
    "{value} runs on, no blank after it, {place}, {byte}."};
inline constexpr sentence slip_bare_exponent{"slip_bare_exponent",
    "{value} tem um expoente sem algarismos {place}, {byte}.",
    "{value} has an exponent with no digits {place}, {byte}."};
inline constexpr sentence slip_cut{"slip_cut",
    "{value} foi cortado {place}, {byte}.",
    "{value} was cut {place}, {byte}."};
inline constexpr sentence slip_infinite{"slip_infinite",
    "{value} e grande demais para a precisao simples {place}, e foi lido como {sign}infinito.",
    "{value} is too large for single precision {place}, and was read as {sign}infinity."};
inline constexpr sentence slip_negative{"slip_negative",
    "{value} e negativo {place}.",
    "{value} is negative {place}."};
inline constexpr sentence slip_wrapped{"slip_wrapped",
    "{value} ({text}) nao cabe em 32 bits {place}, e foi lido como {became}.",
    "{value} ({text}) does not fit in 32 bits {place}, and was read as {became}."};
// The same where the line's text was not kept.
inline constexpr sentence slip_wrapped_bare{"slip_wrapped_bare",
    "{value} nao cabe em 32 bits {place}, e foi lido como {became}.",
    "{value} does not fit in 32 bits {place}, and was read as {became}."};
inline constexpr sentence slip_ended{"slip_ended",
    "{value} nao pode ser lido: {end}.",
    "{value} cannot be read: {end}."};
inline constexpr sentence slip_empty{"slip_empty",
    "O arquivo esta vazio.",
    "The file is empty."};
inline constexpr sentence slip_extra{"slip_extra",
    "Os dados seguem {place}, {byte}.",
    "The data follows {place}, {byte}."};
inline constexpr sentence slip_surplus{"slip_surplus",
    "O arquivo tem mais numeros que os {points} pontos pedem; o primeiro a mais esta {place}, {byte}.",
    "The file holds more numbers than its {points} points take; the first one more is {place}, {byte}."};
inline constexpr sentence slip_surplus_one{"slip_surplus_one",
    "O arquivo tem mais numeros que o 1 ponto pede; o primeiro a mais esta {place}, {byte}.",
    "The file holds more numbers than its 1 point takes; the first one more is {place}, {byte}."};

// Where the data ended, for a value it cut off.
inline constexpr sentence end_at_line{"end_at_line",
    "os dados terminam na linha {line}",
    "the data ends on line {line}"};
inline constexpr sentence end_after{"end_after",
    "os dados terminam apos {bytes} bytes",
    "the data ends after {bytes} bytes"};
inline constexpr sentence end_ctrl_z_line{"end_ctrl_z_line",
    "os dados terminam no byte 0x1A (Ctrl-Z) da linha {line}, coluna {column}",
    "the data ends at the byte 0x1A (Ctrl-Z) of line {line}, column {column}"};
inline constexpr sentence end_ctrl_z_byte{"end_ctrl_z_byte",
    "os dados terminam no byte 0x1A (Ctrl-Z), o byte numero {byte} do arquivo",
    "the data ends at the byte 0x1A (Ctrl-Z), byte number {byte} of the file"};
inline constexpr sentence end_read_failed{"end_read_failed",
    "a leitura do arquivo falhou apos {bytes} bytes",
    "a read of the file failed after {bytes} bytes"};

// The hints, each for one common slip.
inline constexpr sentence hint_utf8_bom{"hint_utf8_bom",
    "Marca de ordem de bytes UTF-8: grave o arquivo sem ela.",
    "A UTF-8 byte-order mark: save the file without it."};
inline constexpr sentence hint_utf16_bom{"hint_utf16_bom",
    "Marca de ordem de bytes UTF-16: grave o arquivo em ASCII ou UTF-8.",
    "A UTF-16 byte-order mark: save the file as ASCII or UTF-8."};
inline constexpr sentence hint_utf16{"hint_utf16",
    "UTF-16 sem marca de ordem de bytes: grave o arquivo em ASCII ou UTF-8.",
    "UTF-16 with no byte-order mark: save the file as ASCII or UTF-8."};
inline constexpr sentence hint_nbsp{"hint_nbsp",
    "Espaco nao separavel: separe os valores com espacos comuns.",
    "A non-breaking space: separate the values with plain blanks."};
inline constexpr sentence hint_minus{"hint_minus",
    "Sinal de menos Unicode: use o hifen '-'.",
    "The Unicode minus sign: use the hyphen '-'."};
inline constexpr sentence hint_dash{"hint_dash",
    "Meia-risca ou travessao no lugar do sinal de menos: use o hifen '-'.",
    "An en or em dash for a minus sign: use the hyphen '-'."};
inline constexpr sentence hint_wide_digit{"hint_wide_digit",
    "Algarismos de largura total: use os algarismos 0 a 9.",
    "Full-width digits: use the digits 0 to 9."};
inline constexpr sentence hint_thousands{"hint_thousands",
    "Separador de milhares: escreva os numeros sem ele.",
    "A thousands separator: write the numbers without it."};
inline constexpr sentence hint_comma{"hint_comma",
    "Use ponto como separador decimal e espacos entre os valores.",
    "Use a point as the decimal separator and blanks between the values."};
inline constexpr sentence hint_semicolon{"hint_semicolon",
    "Separe os valores com espacos.",
    "Separate the values with blanks."};
inline constexpr sentence hint_quote{"hint_quote",
    "Aspas nao fazem parte de um numero.",
    "Quotes are no part of a number."};
inline constexpr sentence hint_comment{"hint_comment",
    "Linhas de comentario com '#' nao sao aceitas.",
    "Comment lines with '#' are not taken."};
inline constexpr sentence hint_nan_inf{"hint_nan_inf",
    "nan, inf e NA nao sao numeros.",
    "nan, inf and NA are not numbers."};
inline constexpr sentence hint_names{"hint_names",
    "Nomes de colunas ou um titulo? O arquivo comeca pelos tres numeros do cabecalho.",
    "Column names or a title? The file begins with the three numbers of the header."};
inline constexpr sentence hint_names_after{"hint_names_after",
    "Nomes de colunas? Depois do cabecalho vem so os pontos, x e y.",
    "Column names? After the header come only the points, x and y."};
inline constexpr sentence hint_brackets{"hint_brackets",
    "Colchetes e parenteses nao fazem parte de um numero: escreva x e y separados por espacos.",
    "Brackets and parentheses are no part of a number: write x and y with blanks between."};
inline constexpr sentence hint_fortran{"hint_fortran",
    "Expoente com D, do Fortran: use E, como em 5.1E+01.",
    "An exponent with D, Fortran's: use E, as in 5.1E+01."};
inline constexpr sentence hint_no_header{"hint_no_header",
    "Falta a linha do cabecalho? A primeira linha deve ser o cabecalho: n, um inteiro e um real.",
    "Is the header line missing? The first line must be the header: n, an integer and a real."};
inline constexpr sentence hint_header_missing{"hint_header_missing",
    "Falta a linha do cabecalho?",
    "Is the header line missing?"};
inline constexpr sentence hint_header_three{"hint_header_three",
    "O cabecalho tem tres valores: n, um inteiro e um real.",
    "The header has three values: n, an integer and a real."};
inline constexpr sentence hint_xyz{"hint_xyz",
    "Linhas de tres valores, x y z? Cada linha deve ter so x e y.",
    "Lines of three values, x y z? Each line must hold only x and y."};
inline constexpr sentence hint_index{"hint_index",
    "A primeira coluna parece ser um indice: cada linha deve ter so x e y.",
    "The first column looks like an index: each line must hold only x and y."};
inline constexpr sentence hint_count_small{"hint_count_small",
    "n e menor que o numero de pontos?",
    "Is n smaller than the number of points?"};
inline constexpr sentence hint_header_ints{"hint_header_ints",
    "Os dois primeiros valores do cabecalho sao inteiros.",
    "The first two values of the header are integers."};
inline constexpr sentence hint_lone_sign{"hint_lone_sign",
    "Sinal ou ponto sem algarismos.",
    "A sign or point with no digits."};
inline constexpr sentence hint_exponent{"hint_exponent",
    "Um numero nao comeca pelo expoente.",
    "A number does not begin with its exponent."};
inline constexpr sentence hint_long{"hint_long",
    "Numero com mais de 349 caracteres.",
    "A number of more than 349 characters."};
inline constexpr sentence hint_long_rest{"hint_long_rest",
    "Numero com mais de 349 caracteres: o resto foi lido como outro valor.",
    "A number of more than 349 characters: the rest was read as another value."};
inline constexpr sentence hint_r_write{"hint_r_write",
    "O write() do R grava uma matriz por colunas, cinco valores por linha: grave-a com write.table, "
    "ou com write(t(m), ncolumns = 2).",
    "R's write() writes a matrix by columns, five values a line: write it with write.table, "
    "or with write(t(m), ncolumns = 2)."};
inline constexpr sentence hint_transposed{"hint_transposed",
    "Uma linha longa para cada coordenada: um array transposto? Grave um ponto por linha, x e y.",
    "One long line for each coordinate: a transposed array? Write one point a line, x and y."};
inline constexpr sentence hint_lone_value{"hint_lone_value",
    "Falta um valor de um ponto na linha {line}, ou um campo esta vazio?",
    "Is a point missing a value on line {line}, or is a field empty?"};
inline constexpr sentence hint_layout_other{"hint_layout_other",
    "A primeira linha deve ter os tres valores do cabecalho, e cada linha seguinte um ponto, x e y.",
    "The first line must hold the three values of the header, and each line after it one point, x and y."};

// What the reads after the slip did.
inline constexpr sentence later_stopped{"later_stopped",
    "Nenhum valor seguinte foi lido.",
    "No later value was read."};
inline constexpr sentence later_went_on{"later_went_on",
    "A leitura seguiu, e os valores seguintes podem estar fora do lugar.",
    "The reading went on, and the later values may be out of place."};

// The values the file holds after the header, where the count asks for
// more memory than there is.
inline constexpr sentence values_after{"values_after",
    "O arquivo tem {values} valores apos o cabecalho.",
    "The file holds {values} values after the header."};
inline constexpr sentence values_after_one{"values_after_one",
    "O arquivo tem 1 valor apos o cabecalho.",
    "The file holds 1 value after the header."};

// The last words.
inline constexpr sentence last_unread{"last_unread",
    "Os valores nao lidos valem 0.",
    "The values not read are 0."};
inline constexpr sentence last_unused{"last_unused",
    "Os numeros apos o ultimo ponto nao sao usados.",
    "The numbers after the last point are not used."};
inline constexpr sentence last_unused_extra{"last_unused_extra",
    "Os dados apos o cabecalho nao sao usados.",
    "The data after the header is not used."};

// The notice of lines laid out otherwise than a header line of three
// values, then one point a line, where no slip is told.
inline constexpr sentence note_layout{"note_layout",
    "\nArquivo de dados [coord.txt] com linhas fora do padrao: a linha {line} tem {values} valores.",
    "\nData file [coord.txt] with lines out of the usual layout: line {line} holds {values} values."};
inline constexpr sentence note_layout_one{"note_layout_one",
    "\nArquivo de dados [coord.txt] com linhas fora do padrao: a linha {line} tem 1 valor.",
    "\nData file [coord.txt] with lines out of the usual layout: line {line} holds 1 value."};
inline constexpr sentence layout_paired{"layout_paired",
    "Os valores sao lidos dois a dois, em ordem, quaisquer que sejam as linhas.",
    "The values are paired two by two, in order, whatever the lines."};

// The notice of points far from the origin against their extent.
inline constexpr sentence note_origin{"note_origin",
    "\nArquivo de dados [coord.txt] com pontos longe da origem: a precisao simples guarda as "
    "coordenadas a {now}, e as guardaria a {after} apos subtrair de cada uma o seu minimo (x: {min_x}, "
    "y: {min_y}).",
    "\nData file [coord.txt] with points far from the origin: single precision holds the "
    "coordinates to {now}, and would hold them to {after} after subtracting from each its least "
    "(x: {min_x}, y: {min_y})."};
inline constexpr sentence origin_readme{"origin_readme",
    "O README diz como subtrair uma origem ao gravar coord.txt, em Making coord.txt.",
    "The README says how to subtract an origin when writing coord.txt, under Making coord.txt."};

// The notice of a count the arrays cannot be had for, where no slip is
// told: the unchanged memory message follows it on standard output.
inline constexpr sentence note_count_beyond{"note_count_beyond",
    "\nArquivo de dados [coord.txt] com n alem dos dados: n = {n}, mas o arquivo tem {values} valores apos "
    "o cabecalho.",
    "\nData file [coord.txt] with n beyond the data: n = {n}, but the file holds {values} values after "
    "the header."};
inline constexpr sentence note_count_beyond_one{"note_count_beyond_one",
    "\nArquivo de dados [coord.txt] com n alem dos dados: n = {n}, mas o arquivo tem 1 valor apos o "
    "cabecalho.",
    "\nData file [coord.txt] with n beyond the data: n = {n}, but the file holds 1 value after the "
    "header."};

// The notice of arguments on the command line, which the run does not use.
inline constexpr sentence note_arguments{"note_arguments",
    "\nArgumentos da linha de comando nao sao usados: o programa le coord.txt e grava dmatrix.txt na "
    "pasta atual.\n",
    "\nArguments on the command line are not used: the program reads coord.txt and writes dmatrix.txt "
    "in the current folder.\n"};

// The warning of a dmatrix.txt that cannot fit: the size it will at least
// reach, then each bound it passes, then the last words.
inline constexpr sentence room_head{"room_head",
    "\nArquivo de dados [dmatrix.txt] nao cabe: tera pelo menos {size}.",
    "\nData file [dmatrix.txt] does not fit: it will be at least {size}."};
inline constexpr sentence room_disk{"room_disk",
    "Ha {free} livres no disco.",
    "The disk has {free} free."};
inline constexpr sentence room_fs_named{"room_fs_named",
    "O maior arquivo que o sistema de arquivos {fs} aceita e {largest}.",
    "The largest file the file system {fs} takes is {largest}."};
inline constexpr sentence room_fs{"room_fs",
    "O maior arquivo que o sistema de arquivos aceita e {largest}.",
    "The largest file the file system takes is {largest}."};
inline constexpr sentence room_file_limit{"room_file_limit",
    "O limite de tamanho de arquivo e {limit}.",
    "The file-size limit is {limit}."};
inline constexpr sentence room_goes_on{"room_goes_on",
    "A gravacao continua.",
    "The writing goes on."};

// The progress line: the bytes written of the size the file will have
// (or at least have), the share of the lines, the rate and, once it is
// known, the time left.
inline constexpr sentence progress_left{"progress_left",
    "dmatrix.txt: {written} de {size} ({share}%), {rate}/s, faltam {left}",
    "dmatrix.txt: {written} of {size} ({share}%), {rate}/s, {left} left"};
inline constexpr sentence progress_start{"progress_start",
    "dmatrix.txt: {written} de {size} ({share}%), {rate}/s",
    "dmatrix.txt: {written} of {size} ({share}%), {rate}/s"};
inline constexpr sentence progress_least_left{"progress_least_left",
    "dmatrix.txt: {written} de pelo menos {size} ({share}%), {rate}/s, faltam {left}",
    "dmatrix.txt: {written} of at least {size} ({share}%), {rate}/s, {left} left"};
inline constexpr sentence progress_least_start{"progress_least_start",
    "dmatrix.txt: {written} de pelo menos {size} ({share}%), {rate}/s",
    "dmatrix.txt: {written} of at least {size} ({share}%), {rate}/s"};

// A named field's value: a text (a phrase of the catalog, filled first,
// a byte) or an integer.
struct field {
  std::string_view name;
  std::string_view text;
  std::uint64_t magnitude = 0;
  bool negative = false;
  bool is_number = false;

  constexpr field(std::string_view n, std::string_view t) : name(n), text(t) {}
  template <class T>
    requires std::is_integral_v<T>
  constexpr field(std::string_view n, T v)
      : name(n),
        magnitude(v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v)),
        negative(v < 0),
        is_number(true) {}
};

// Puts `pattern` into `w` with each {name} in it replaced by that field's
// value.  A name no field has is put as it stands, braces and all, so
// that a missing field shows.  Knows nothing of the words.
void fill(text_builder& w, std::string_view pattern, std::initializer_list<field> fields = {});

// The printed text of `s`, filled.
inline void fill(text_builder& w, const sentence& s, std::initializer_list<field> fields = {}) {
  fill(w, s.pt, fields);
}

}  // namespace dmatrix
