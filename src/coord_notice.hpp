// Telling the user that coord.txt is short or malformed.  The values that
// could not be read stay 0 and the run goes on as it would anyway, so
// dmatrix.txt, standard output and the exit status are what they would be
// without the notice; the notice says, on standard error and before
// dmatrix.txt is created, what was read and where reading stopped:
//
//   Arquivo de dados [coord.txt] mal formado: n = 5, 2 de 5 pontos lidos;
//   a leitura parou na linha 4, coluna 3, em ',' (...). Os valores nao
//   lidos valem 0.
#pragma once

#include <cstdint>
#include <string>

#include "coord_file.hpp"

namespace dmatrix {

// What had been read when the odd place was met.
struct reading_state {
  int values = 0;            // header values taken, 0 to 3
  bool header_whole = false;  // all three read as what they should be
  std::int32_t n = 0;
  std::int32_t points = 0;  // points read in full before the odd place
};

// The notice's text.
std::string odd_notice(coord_file& f, const odd_place& odd, const reading_state& read);

// Prints it on standard error.
void tell_odd(coord_file& f, const odd_place& odd, const reading_state& read);

}  // namespace dmatrix
