// Telling the user what reading coord.txt found: a file that is short or
// malformed, holds a value the reads could not keep (a real too large for
// single precision, a negative count, an integer that wraps), or is laid
// out otherwise than a header line of three values, then one point a
// line; and points that lie far from the origin against their extent.
// The values that could not be read stay 0 and the run goes on as it
// would anyway, so dmatrix.txt, standard output and the exit status are
// what they would be without the notice; the notice says, on standard
// error and before dmatrix.txt is created (before the memory message of a
// count the arrays cannot be had for), what was read, which value's text
// is wrong or what the value became, where and how, a hint, and what the
// reads after it did, each in a sentence of the catalog:
//
//   Arquivo de dados [coord.txt] mal formado: n = 2, 1 de 2 pontos lidos.
//   O x do ponto 1 termina sem espaco na linha 3, coluna 2, em ','. Use
//   ponto como separador decimal e espacos entre os valores. Nenhum valor
//   seguinte foi lido. Os valores nao lidos valem 0.
#pragma once

#include <cstddef>
#include <cstdint>

#include "coord_file.hpp"

namespace dmatrix {

// Turns an offset in the data into a line and column, or says it cannot.
struct place_finder {
  bool (*find)(void* ctx, std::uint64_t offset, text_place& at) = nullptr;
  void* ctx = nullptr;
};

// A notice's text, in a buffer of its own: it is composed after the
// arrays have taken their memory, or where they could not, and asks for
// none.
struct notice_text {
  char text[2048];
  std::size_t size = 0;
};

// The one notice of the report `r`, places found by `places`: its slip
// where there is one; else, where the arrays could not be had, the values
// the file holds; else the layout of its lines where that is not the
// usual one; else nothing (an empty text).
void compose_notice(const reading_report& r, const place_finder& places, notice_text& out);

// The notice of points far from the origin; nothing where they are not.
void compose_origin_notice(const origin_report& o, notice_text& out);

// Prints the notice of `r` on standard error, if it has one, its places
// found in `f`.
void tell_reading(coord_file& f, const reading_report& r);

// Prints the notice of `o` on standard error, if it has one.
void tell_origin(const origin_report& o);

}  // namespace dmatrix
