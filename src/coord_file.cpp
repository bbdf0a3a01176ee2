#include "coord_file.hpp"

#include <sys/stat.h>

#include <cstring>

#include "fail.hpp"

namespace dmatrix {

namespace {

// Text-mode reading as the files have always been read: a byte 0x1A
// (Ctrl-Z) ends the data as if the file ended there.  A CR LF pair needs no
// rewriting: CR is white space to the scanner, so the pair reads as one
// line end.
bool refill(source& s) {
  auto& f = *static_cast<coord_file*>(s.ctx);
  if (f.ended) return false;
  const std::size_t got = std::fread(f.buf, 1, sizeof f.buf, f.file);
  if (got == 0) {
    f.ended = true;  // end of file, or a read error: both end the data
    return false;
  }
  const void* stop = std::memchr(f.buf, 0x1A, got);
  const std::size_t keep =
      stop == nullptr ? got : static_cast<std::size_t>(static_cast<const unsigned char*>(stop) - f.buf);
  if (stop != nullptr) f.ended = true;
  s.cur = f.buf;
  s.end = f.buf + keep;
  return keep != 0;
}

}  // namespace

void open_coords(coord_file& f, const char* path) {
  f.file = std::fopen(path, "rb");
  // Some systems open a folder for reading and only fail the reads; it is
  // no more a coord.txt there than where the open itself fails.
  struct stat st;
  if (f.file != nullptr && fstat(fileno(f.file), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::fclose(f.file);
    f.file = nullptr;
  }
  if (f.file == nullptr) fail(msg_coord_open);
  f.ended = false;
  f.in = source{f.buf, f.buf, refill, &f};
}

void close_coords(coord_file& f) {
  std::fclose(f.file);
  f.file = nullptr;
}

void read_header(source& in, std::int32_t& n, std::int32_t& aux_int, float& aux_real) {
  if (!scan_int(in, n)) return;
  if (!scan_int(in, aux_int)) return;
  scan_real(in, aux_real);
}

void read_point(source& in, float& x, float& y) {
  if (!scan_real(in, x)) return;
  scan_real(in, y);
}

}  // namespace dmatrix
