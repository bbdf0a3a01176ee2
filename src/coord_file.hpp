// coord.txt: a point count, two pass-through header values, then the
// points as pairs of reals.  White space of any kind separates the tokens;
// the line structure carries no meaning.
#pragma once

#include <cstdint>
#include <cstdio>

#include "token_scan.hpp"

namespace dmatrix {

// coord.txt opened as a byte source.  The file is read in binary and the
// text rules are applied here, so every platform reads the same values.
struct coord_file {
  std::FILE* file = nullptr;
  bool ended = false;
  source in;
  unsigned char buf[1 << 16];
};

// Opens `path`; when it cannot be opened, fails with
// "\nArquivo de dados [coord.txt] nao pode ser aberto.\n".
void open_coords(coord_file& f, const char* path);
void close_coords(coord_file& f);

// The header "%d %d %f" and one point "%f %f".  A read stops at the first
// value it cannot take, leaves that value and the ones after it as they
// were, and leaves the byte that stopped it for the next read.
void read_header(source& in, std::int32_t& n, std::int32_t& aux_int, float& aux_real);
void read_point(source& in, float& x, float& y);

}  // namespace dmatrix
