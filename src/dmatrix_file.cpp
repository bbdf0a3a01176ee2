#include "dmatrix_file.hpp"

#include <algorithm>
#include <cassert>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <limits>

#if defined(__linux__)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "fail.hpp"
#include "progress.hpp"

namespace dmatrix {

namespace {

// Small enough to stay in the processor's cache between writes, so that
// the system's copy out of it is quick; a buffer of a few MiB makes that
// copy several times slower here, and 1 MiB about a tenth.  A piece
// overshoots by at most a stretch of lines (see stretch_lines).
constexpr std::size_t piece_size = std::size_t{256} << 10;
constexpr std::size_t buffer_size = piece_size + stretch_lines * line_room;
char out_buffer[buffer_size];

// How far ahead of the writes the file's blocks are asked for.
constexpr std::uint64_t ask_ahead = std::uint64_t{64} << 20;

// The descriptor of the file whose blocks were asked for past its end,
// -1 when none: set before the first ask and cleared once they are given
// back, so that a signal handler finds it whenever a reserve may exist,
// and never a descriptor the number of which was reused.
volatile std::sig_atomic_t reserved_fd = -1;

// Asks for the blocks of the next `size` bytes and some way past them,
// where the system can; where it cannot, the writes find their own
// blocks, as they would anyway, and it is not asked again.
void ask_for_blocks(dmatrix_file& f, std::size_t size) {
#if defined(__linux__)
  if (f.written + size <= f.asked || f.asked >= f.expected) return;
  const std::uint64_t from = f.asked;
  const std::uint64_t more = std::min(ask_ahead, f.expected - from);
  // Counted as asked for even when the call fails: it may have got some.
  f.asked += more;
  reserved_fd = fileno(f.file);
  if (fallocate(fileno(f.file), FALLOC_FL_KEEP_SIZE, static_cast<off_t>(from),
                static_cast<off_t>(more)) != 0) {
    f.expected = 0;
  }
#else
  (void)f;
  (void)size;
#endif
}

// Gives back the blocks asked for past the file's end, by cutting the file
// to its own size, which keeps every byte: a run that fails leaves only
// its lines.
void give_back_blocks(dmatrix_file& f) {
#if defined(__linux__)
  const std::uint64_t asked = f.asked;
  f.asked = 0;
  if (asked == 0) return;
  const int fd = fileno(f.file);
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
      static_cast<std::uint64_t>(st.st_size) < asked) {
    const int cut = ftruncate(fd, st.st_size);  // nothing to do if it cannot
    (void)cut;
  }
  reserved_fd = -1;
#else
  (void)f;
#endif
}

// One write of `size` bytes from `data`; whether all of them went.
bool hand_over(dmatrix_file& f, const char* data, std::size_t size) {
  ask_for_blocks(f, size);
  const std::size_t put = std::fwrite(data, 1, size, f.file);
  f.written += put;
#ifndef NDEBUG
  f.line_ends += static_cast<std::uint64_t>(std::count(data, data + put, '\n'));
#endif
  return put == size;
}

// The file being written, if any.  A failure ends the process through the
// standard exit path, and what was computed before it must reach the file
// as it would from a stream's own buffer.
dmatrix_file* open_file = nullptr;

void flush_at_exit() {
  dmatrix_file* f = open_file;
  open_file = nullptr;
  if (f == nullptr) return;
  if (f->len != 0) {
    hand_over(*f, f->buf, f->len);  // nothing is left to report to
    f->len = 0;
  }
  give_back_blocks(*f);
}

// The progress line of a file whose text, up to the end of the buffer,
// holds `lines` distance lines.  The lines in the file are those whose
// line end has left the buffer: those whose end is still in it are
// counted there, a few hundred bytes after a write of the run's pieces,
// and only when the line is drawn.  The size the file will reach is what
// it holds, what the buffer holds and the shortest line for each line to
// come.
void show_progress(const dmatrix_file& f, std::uint64_t lines) {
  const std::uint64_t unwritten_header = f.lines_from > f.written ? f.lines_from - f.written : 0;
  const char* const from = f.buf + std::min<std::uint64_t>(unwritten_header, f.len);
  const auto in_buffer =
      static_cast<std::uint64_t>(std::count(from, static_cast<const char*>(f.buf + f.len), '\n'));
  const std::uint64_t in_file = lines > in_buffer ? lines - in_buffer : 0;
  const std::uint64_t to_come = f.lines > lines ? f.lines - lines : 0;
  constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
  const std::uint64_t now = f.written + f.len;
  const std::uint64_t size =
      to_come > (most - now) / shortest_line ? most : now + to_come * shortest_line;
  draw_progress(f.written, in_file, size);
}

[[noreturn]] void write_failed(dmatrix_file& f) {
  f.len = 0;  // the exit path must not try again, only give back
  fail(msg_dmatrix_write);
}

}  // namespace

// Every coordinate finite, and the diagonal of their extent
// below 999 000, so that no distance reaches 10^6 (the roundings on the
// way to a written distance, each of a relative 2^-24 or less, and the
// root, within a unit of the last place, are far within the 0.1 % left).
// Only the first `held` points are looked at: the others are all at the
// origin, which one of them puts in the extent, so that the look costs
// what the reading did and never touches the pages of points not read.
bool shortest_lines(std::int32_t n, std::int32_t held, const float* cx, const float* cy) {
  const bool origin = held < n;
  const auto span = [held, origin](const float* c, double& out) {
    float low = 0.0f;
    float high = 0.0f;
    for (std::int32_t i = 0; i < held; ++i) {
      const float v = c[i];
      if (!(v - v == 0.0f)) return false;  // an infinity or not a number
      if ((i == 0 && !origin) || v < low) low = v;
      if ((i == 0 && !origin) || v > high) high = v;
    }
    out = static_cast<double>(high) - static_cast<double>(low);
    return true;
  };
  double dx = 0.0;
  double dy = 0.0;
  if (!span(cx, dx) || !span(cy, dy)) return false;
  return dx * dx + dy * dy < 999000.0 * 999000.0;
}

void open_dmatrix(dmatrix_file& f, const char* path) {
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) fail(msg_dmatrix_create);
  attach_dmatrix(f, file);
}

void attach_dmatrix(dmatrix_file& f, std::FILE* file, std::size_t cap, std::size_t piece) {
  f.file = file;
  // Our buffer is the only one: each flush is one direct write.
  std::setvbuf(f.file, nullptr, _IONBF, 0);
  f.buf = out_buffer;
  f.len = 0;
  // Never less than a stretch of lines, which room_limit counts back from
  // the buffer's end.
  constexpr std::size_t least = stretch_lines * line_room;
  f.cap = cap == 0 ? buffer_size : std::clamp(cap, least, buffer_size);
  f.piece = piece == 0 ? piece_size : piece;
  f.written = 0;
  f.expected = 0;
  f.asked = 0;
  f.lines = 0;
  f.lines_from = 0;
  f.line_ends = 0;
  f.header_line_ends = 0;
  static const bool registered = std::atexit(flush_at_exit) == 0;
  (void)registered;
  open_file = &f;
}

void flush_dmatrix(dmatrix_file& f) {
  if (f.len != 0 && !hand_over(f, f.buf, f.len)) write_failed(f);
  f.len = 0;
}

char* write_pieces(dmatrix_file& f, char* end, std::uint64_t lines) {
  set_text_end(f, end);
  // The count a writer hands over is that of the lines its text holds.
  assert(f.line_ends + static_cast<std::uint64_t>(std::count(f.buf, f.buf + f.len, '\n')) ==
         f.header_line_ends + lines);
  const std::size_t whole = f.piece == 0 ? 0 : f.len - f.len % f.piece;
  if (whole == 0) {
    flush_dmatrix(f);
  } else {
    if (!hand_over(f, f.buf, whole)) write_failed(f);
    f.len -= whole;
    std::memmove(f.buf, f.buf + whole, f.len);
  }
  if (progress_due()) show_progress(f, lines);
  return f.buf + f.len;
}

int close_dmatrix(dmatrix_file& f) {
  end_progress();
  flush_dmatrix(f);
  if (std::fflush(f.file) != 0) write_failed(f);
  give_back_blocks(f);
  std::FILE* file = f.file;
  f.file = nullptr;
  open_file = nullptr;
  if (std::fclose(file) != 0) write_failed(f);
  return 0;
}

void give_back_blocks_at_once() {
#if defined(__linux__)
  // The size the file has, whatever write was under way: a cut to it
  // keeps every byte the system took.
  const int fd = reserved_fd;
  if (fd < 0) return;
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    const int cut = ftruncate(fd, st.st_size);
    (void)cut;
  }
#endif
}

char* text_end(const dmatrix_file& f) { return f.buf + f.len; }

char* room_limit(const dmatrix_file& f, int lines) {
  // Within the buffer: were the cap below the room asked for, the
  // subtraction would wrap round and the limit point outside the buffer.
  assert(lines >= 0 && lines <= stretch_lines && static_cast<std::size_t>(lines) * line_room <= f.cap);
  return f.buf + (f.cap - static_cast<std::size_t>(lines) * line_room);
}

void set_text_end(dmatrix_file& f, char* end) { f.len = static_cast<std::size_t>(end - f.buf); }

char* distance_lines(char* p, const float* d, int count) {
  for (int k = 0; k < count; ++k) p = distance_line(p, d[k]);
  return p;
}

void expect_lines(dmatrix_file& f, std::int32_t n, std::int32_t held, const float* cx, const float* cy) {
  const std::uint64_t lines =
      n < 2 ? 0 : static_cast<std::uint64_t>(n) * static_cast<std::uint64_t>(n - 1) / 2;
  constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
  const std::uint64_t now = f.written + f.len;
  f.expected = lines > (most - now) / shortest_line ? most : now + lines * shortest_line;
  f.lines = lines;
  f.lines_from = now;
  // The look at every point is the line's alone: a run with no terminal
  // to show it does without.
  start_progress(f.written, lines, progress_wanted() && shortest_lines(n, held, cx, cy));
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
  ++f.header_line_ends;
}

}  // namespace dmatrix
