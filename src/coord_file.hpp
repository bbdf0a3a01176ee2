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
  const char* path = nullptr;
  std::FILE* file = nullptr;
  bool ended = false;
  bool ctrl_z = false;      // the data ended at a byte 0x1A, not at the file's end
  bool read_failed = false;  // the data ended where a read of the file failed
  source in;
  unsigned char buf[1 << 16];
};

// Opens `path`; when it cannot be opened, fails with
// "\nArquivo de dados [coord.txt] nao pode ser aberto.\n".
void open_coords(coord_file& f, const char* path);
void close_coords(coord_file& f);

// The first place where the text is not what the reads expect: a value
// that could not be read, or a header integer that ran straight into a
// point or an exponent ("2.5" where an integer is expected), whose rest
// the next read would take as a value of its own.  The reads go on as
// they would without it; this only remembers where to tell the user to
// look.
struct odd_place {
  bool seen = false;
  std::uint64_t offset = 0;   // in the data, of the byte concerned
  int byte = -1;              // that byte, or -1 where the data ended
  unsigned char next[2] = {};  // the bytes after it that were at hand
  int next_count = 0;
};

// The header "%d %d %f" and one point "%f %f".  A read stops at the first
// value it cannot take, leaves that value and the ones after it as they
// were, and leaves the byte that stopped it for the next read.  The first
// place where a value was not read as what it should be is kept in `odd`
// unless it already holds one.  read_header returns how many of its
// values it took (0 to 3); read_point whether it took both of its values.
int read_header(source& in, std::int32_t& n, std::int32_t& aux_int, float& aux_real, odd_place& odd);
bool read_point(source& in, float& x, float& y, odd_place& odd);

// With a count of 0 nothing is read after the header, and data after it
// is most likely a point of a file whose header line is missing: whether
// the data ends after white space, the first byte that is not being kept
// in `odd` when it does not.
bool ends_after_header(source& in, odd_place& odd);

// Line and column, both from 1, of the byte at `offset` in the data of
// `f`, which is still open; the column counts bytes, and a line ends at
// each line feed.  False when the file cannot be read again (a pipe, say).
struct text_place {
  std::uint64_t line = 0;
  std::uint64_t column = 0;
};
bool locate(coord_file& f, std::uint64_t offset, text_place& at);

}  // namespace dmatrix
