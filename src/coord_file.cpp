#include "coord_file.hpp"

#include <sys/stat.h>

#include <cstring>
#include <memory>

#include "fail.hpp"

namespace dmatrix {

namespace {

// Text-mode reading: a byte 0x1A (Ctrl-Z) ends the data as if the file
// ended there.  A CR LF pair needs no
// rewriting: CR is white space to the scanner, so the pair reads as one
// line end.
bool refill(source& s) {
  auto& f = *static_cast<coord_file*>(s.ctx);
  if (f.ended) return false;
  const std::size_t got = std::fread(f.buf, 1, sizeof f.buf, f.file);
  if (got == 0) {
    f.ended = true;  // end of file, or a read error: both end the data
    f.read_failed = std::ferror(f.file) != 0;
    return false;
  }
  const void* stop = std::memchr(f.buf, 0x1A, got);
  const std::size_t keep =
      stop == nullptr ? got : static_cast<std::size_t>(static_cast<const unsigned char*>(stop) - f.buf);
  if (stop != nullptr) f.ended = f.ctrl_z = true;
  s.cur = f.buf;
  s.end = f.buf + keep;
  return keep != 0;
}

// Remembers the byte at hand, where a read could not go on as it should,
// unless an earlier place is already kept.  Out of the way of the reads,
// which almost never come here.
[[gnu::noinline, gnu::cold]] void note(source& in, odd_place& odd) {
  if (odd.seen) return;
  odd.seen = true;
  odd.offset = offset_of(in);
  odd.byte = peek(in);
  odd.next_count = 0;
  if (odd.byte < 0) return;
  for (const unsigned char* p = in.cur + 1; p < in.end && odd.next_count < 2; ++p) odd.next[odd.next_count++] = *p;
}

// An integer followed at once by what only a real would take next, as
// in "2.5" or "1e3" where the header has an integer.  The scanner has
// looked at the byte after the token already, so it is at hand unless the
// data has ended.
inline bool runs_on_int(const source& in) {
  return in.cur != in.end && (*in.cur == '.' || *in.cur == 'e' || *in.cur == 'E');
}

// Takes one integer; whether it was taken.  The place is noted when it
// was not, or when it ran on.
bool take_int(source& in, std::int32_t& v, odd_place& odd) {
  const bool taken = scan_int(in, v);
  if (!taken || runs_on_int(in)) note(in, odd);
  return taken;
}

}  // namespace

void open_coords(coord_file& f, const char* path) {
  f.path = path;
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
  f.ctrl_z = false;
  f.read_failed = false;
  f.in = source{f.buf, f.buf, refill, &f};
}

void close_coords(coord_file& f) {
  std::fclose(f.file);
  f.file = nullptr;
}

// A value that ran on was still read, and the reads go on as they would
// without the check.
int read_header(source& in, std::int32_t& n, std::int32_t& aux_int, float& aux_real, odd_place& odd) {
  if (!take_int(in, n, odd)) return 0;
  if (!take_int(in, aux_int, odd)) return 1;
  if (scan_real(in, aux_real)) return 3;
  note(in, odd);
  return 2;
}

bool read_point(source& in, float& x, float& y, odd_place& odd) {
  if (scan_real(in, x) && scan_real(in, y)) return true;
  note(in, odd);
  return false;
}

bool ends_after_header(source& in, odd_place& odd) {
  skip_space(in);
  if (peek(in) < 0) return true;
  note(in, odd);
  return false;
}

bool locate(coord_file& f, std::uint64_t offset, text_place& at) {
  // The count reads the file again through a stream of its own, so the
  // reads of the run are not disturbed; only a plain file reads the same
  // twice.
  struct stat st;
  if (f.file == nullptr || fstat(fileno(f.file), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  std::FILE* again = std::fopen(f.path, "rb");
  if (again == nullptr) return false;
  constexpr std::size_t chunk = 1 << 16;
  const auto scratch = std::make_unique<unsigned char[]>(chunk);
  std::uint64_t pos = 0;
  std::uint64_t lines = 0;
  std::uint64_t line_start = 0;
  while (pos < offset) {
    const std::size_t want = offset - pos < chunk ? static_cast<std::size_t>(offset - pos) : chunk;
    const std::size_t got = std::fread(scratch.get(), 1, want, again);
    if (got == 0) break;
    for (std::size_t k = 0; k < got; ++k) {
      if (scratch[k] == '\n') {
        ++lines;
        line_start = pos + k + 1;
      }
    }
    pos += got;
  }
  std::fclose(again);
  if (pos != offset) return false;
  at.line = lines + 1;
  at.column = offset - line_start + 1;
  return true;
}

}  // namespace dmatrix
