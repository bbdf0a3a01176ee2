// Telling the user that coord.txt is short or malformed, or holds a value
// the reads could not keep (a real too large for single precision, a
// negative count).  The values that could not be read stay 0 and the run
// goes on as it would anyway, so dmatrix.txt, standard output and the exit
// status are what they would be without the notice; the notice says, on
// standard error and before dmatrix.txt is created (before the memory
// message of a negative count), what was read, which value's text is
// wrong or what the value became, where and how (or where numbers after
// the last point begin), and what the reads after it did:
//
//   Arquivo de dados [coord.txt] mal formado: n = 2, 1 de 2 pontos lidos;
//   o x do ponto 1 termina sem espaco na linha 3, coluna 2, em ',' (use
//   ponto como separador decimal e espacos entre os valores); nenhum valor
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

// The notice's text, in a buffer of its own: it is composed after the
// arrays have taken their memory, and asks for none.
struct notice_text {
  char text[1024];
  std::size_t size = 0;
};

// The notice of the report `r`, places found by `places`.
void compose_notice(const reading_report& r, const place_finder& places, notice_text& out);

// Prints the notice of `r` on standard error, its places found in `f`.
void tell_slip(coord_file& f, const reading_report& r);

}  // namespace dmatrix
