#include "dmatrix_file.hpp"

#include <cstdlib>
#include <cstring>

#include "fail.hpp"

namespace dmatrix {

namespace {

// Small enough to stay in the processor's cache between writes, so that
// the system's copy out of it is quick; a buffer of a few MiB makes that
// copy several times slower here, and 1 MiB about a tenth.  A piece
// overshoots by at most a stretch of lines (see stretch_lines).
constexpr std::size_t piece_size = std::size_t{256} << 10;
constexpr std::size_t buffer_size = piece_size + stretch_lines * line_room;
char out_buffer[buffer_size];

// The file being written, if any.  A failure ends the process through the
// standard exit path, and what was computed before it must reach the file
// as it would from a stream's own buffer.
dmatrix_file* open_file = nullptr;

void flush_at_exit() {
  dmatrix_file* f = open_file;
  open_file = nullptr;
  if (f != nullptr && f->len != 0) {
    std::fwrite(f->buf, 1, f->len, f->file);  // nothing is left to report to
    f->len = 0;
  }
}

[[noreturn]] void write_failed(dmatrix_file& f) {
  f.len = 0;  // the exit path must not try again
  open_file = nullptr;
  fail(msg_dmatrix_write);
}

}  // namespace

void open_dmatrix(dmatrix_file& f, const char* path) {
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) fail(msg_dmatrix_create);
  attach_dmatrix(f, file);
}

void attach_dmatrix(dmatrix_file& f, std::FILE* file) {
  f.file = file;
  // Our buffer is the only one: each flush is one direct write.
  std::setvbuf(f.file, nullptr, _IONBF, 0);
  f.buf = out_buffer;
  f.len = 0;
  f.cap = buffer_size;
  f.piece = piece_size;
  static const bool registered = std::atexit(flush_at_exit) == 0;
  (void)registered;
  open_file = &f;
}

void flush_dmatrix(dmatrix_file& f) {
  if (f.len != 0 && std::fwrite(f.buf, 1, f.len, f.file) != f.len) write_failed(f);
  f.len = 0;
}

void write_pieces(dmatrix_file& f) {
  const std::size_t whole = f.piece == 0 ? 0 : f.len - f.len % f.piece;
  if (whole == 0) {
    flush_dmatrix(f);
    return;
  }
  if (std::fwrite(f.buf, 1, whole, f.file) != whole) write_failed(f);
  f.len -= whole;
  std::memmove(f.buf, f.buf + whole, f.len);
}

int close_dmatrix(dmatrix_file& f) {
  flush_dmatrix(f);
  if (std::fflush(f.file) != 0) write_failed(f);
  std::FILE* file = f.file;
  f.file = nullptr;
  open_file = nullptr;
  if (std::fclose(file) != 0) write_failed(f);
  return 0;
}

char* distance_lines(char* p, const float* d, int count) {
  for (int k = 0; k < count; ++k) p = distance_line(p, d[k]);
  return p;
}

void write_header(dmatrix_file& f, std::int32_t n, std::int32_t aux_int, float aux_real) {
  if (f.cap - f.len < 3 * max_number_text) flush_dmatrix(f);
  char* p = f.buf + f.len;
  p = format_int(p, n);
  *p++ = ' ';
  p = format_int(p, aux_int);
  *p++ = ' ';
  p = end_line(format_fixed(p, aux_real, 11, 3));
  f.len = static_cast<std::size_t>(p - f.buf);
}

}  // namespace dmatrix
