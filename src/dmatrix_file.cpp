#include "dmatrix_file.hpp"

#include "run.hpp"

namespace dmatrix {

namespace {

constexpr std::size_t buffer_size = std::size_t{1} << 20;
char out_buffer[buffer_size];

[[noreturn]] void write_failed() { fail("\nArquivo de dados [dmatrix.txt] nao pode ser gravado.\n"); }

}  // namespace

void open_dmatrix(dmatrix_file& f, const char* path) {
  f.file = std::fopen(path, "wb");
  if (f.file == nullptr) fail("\nArquivo de dados [dmatrix.txt] nao pode ser criado.\n");
  // Our buffer is the only one: each flush is one direct write.
  std::setvbuf(f.file, nullptr, _IONBF, 0);
  f.buf = out_buffer;
  f.len = 0;
  f.cap = buffer_size;
}

void flush_dmatrix(dmatrix_file& f) {
  if (f.len != 0 && std::fwrite(f.buf, 1, f.len, f.file) != f.len) write_failed();
  f.len = 0;
}

int close_dmatrix(dmatrix_file& f) {
  flush_dmatrix(f);
  if (std::fflush(f.file) != 0) write_failed();
  std::FILE* file = f.file;
  f.file = nullptr;
  if (std::fclose(file) != 0) write_failed();
  return 0;
}

void write_header(dmatrix_file& f, std::int32_t n, std::int32_t aux_int, float aux_real) {
  if (f.cap - f.len < 3 * max_number_text) flush_dmatrix(f);
  char* p = f.buf + f.len;
  p = format_int(p, n);
  *p++ = ' ';
  p = format_int(p, aux_int);
  *p++ = ' ';
  p = format_fixed(p, aux_real, 11, 3);
  *p++ = '\r';
  *p++ = '\n';
  f.len = static_cast<std::size_t>(p - f.buf);
}

}  // namespace dmatrix
