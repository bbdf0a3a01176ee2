#include "coord_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <poll.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cmath>
#include <cstring>

#include "fail.hpp"

#ifndef O_BINARY
#define O_BINARY 0
#endif

namespace dmatrix {

namespace {

// Whether a refill can be had without waiting for a writer: from a plain
// file always; from a pipe, a terminal or a device only when data has
// arrived, or the writer has closed its end, which the read then finds
// as the end of the data.
bool ready(const coord_file& f) {
  if (!f.may_wait) return true;
#ifdef _WIN32
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(f.fd));
  if (GetFileType(handle) != FILE_TYPE_PIPE) return false;
  DWORD waiting = 0;
  if (PeekNamedPipe(handle, nullptr, 0, nullptr, &waiting, nullptr) != 0) return waiting > 0;
  return GetLastError() == ERROR_BROKEN_PIPE;
#else
  pollfd p{f.fd, POLLIN, 0};
  return poll(&p, 1, 0) > 0;
#endif
}

// Text-mode reading: a byte 0x1A (Ctrl-Z) ends the data as if the file
// ended there.  A CR LF pair needs no rewriting: CR is white space to the
// scanner, so the pair reads as one line end.  One read a refill, of what
// is there: a pipe whose writer has sent a few lines hands them over at
// once, where a buffered stream would wait for a whole buffer or the end.
// In a look past the data the reads need, a refill that would wait is not
// asked for.
bool refill(source& s) {
  auto& f = *static_cast<coord_file*>(s.ctx);
  if (f.end != data_end::open || (f.looking && !ready(f))) return false;
  auto got = read(f.fd, f.buf, sizeof f.buf);
  while (got < 0 && errno == EINTR) got = read(f.fd, f.buf, sizeof f.buf);
  if (got <= 0) {
    // End of file, or a read error: both end the data.
    f.end = got < 0 ? data_end::read_failed : data_end::file_end;
    return false;
  }
  const auto count = static_cast<std::size_t>(got);
  const void* stop = std::memchr(f.buf, 0x1A, count);
  const std::size_t keep =
      stop == nullptr ? count : static_cast<std::size_t>(static_cast<const unsigned char*>(stop) - f.buf);
  if (stop != nullptr) f.end = data_end::ctrl_z;
  s.cur = f.buf;
  s.end = f.buf + keep;
  return keep != 0;
}

// The two scans of each kind of value, by the type of its target.
inline bool scan(source& in, std::int32_t& v) { return scan_int(in, v); }
inline bool scan(source& in, float& v) { return scan_real(in, v); }
inline bool scan(source& in, std::int32_t& v, scan_trace& t) { return scan_int(in, v, t); }
inline bool scan(source& in, float& v, scan_trace& t) { return scan_real(in, v, t); }

// Whether the text of a value just read ends as it should: at white space
// or at the end of the data, neither cut nor with a bare exponent marker.
// The scanner has looked at the byte after the token already, so it is at
// hand unless the data has ended.
[[gnu::always_inline]] inline bool ends_clean(const source& in, const scan_trace& t) {
  return !(t.bare_exponent | t.cut) && (in.cur == in.end || is_space(*in.cur));
}

// Keeps the bytes at hand from `from` on as those after the slip.
void keep_next(const source& in, const unsigned char* from, slip_place& first) {
  for (const unsigned char* p = from; p < in.end && first.next_count < 8; ++p) first.next[first.next_count++] = *p;
}

// A slip of `kind` in `value` at the byte at hand, the bytes after it kept.
slip_place slip_here(const source& in, slip kind, std::int64_t value) {
  slip_place at;
  at.kind = kind;
  at.value = value;
  at.offset = offset_of(in);
  at.byte = *in.cur;
  keep_next(in, in.cur + 1, at);
  return at;
}

// The first slip, in the text of `value`, whose read just took a value or
// not (`took`).  Out of the way of the reads, which almost never come here.
[[gnu::noinline, gnu::cold]] void note(const coord_file& f, reading_report& r, const scan_trace& t, bool took,
                                        std::int64_t value) {
  slip_place& first = r.first;
  first.value = value;
  const source& in = f.in;
  if (took) {
    first.kind = t.bare_exponent ? slip::bare_exponent : t.cut ? slip::cut : slip::ran_on;
  } else if (t.used > 0 || in.cur != in.end) {
    first.kind = slip::failed;
  } else {
    first.kind = slip::ended;
    first.offset = offset_of(in);
    first.end = f.end == data_end::open ? data_end::file_end : f.end;
    return;
  }
  first.next_count = 0;
  if (first.kind == slip::ran_on || first.kind == slip::cut || t.used == 0) {
    first.offset = offset_of(in);
    first.byte = *in.cur;
    keep_next(in, in.cur + 1, first);
  } else {
    // The sign, point or marker used up lies before the byte at hand.
    // Of a failed scan's two, the second is the point after a sign; a
    // marker's next bytes are not needed.
    first.used = t.used;
    first.offset = offset_of(in) - static_cast<std::uint64_t>(t.used);
    first.byte = t.first;
    if (first.kind == slip::failed) {
      if (t.used == 2) first.next[first.next_count++] = '.';
      keep_next(in, in.cur, first);
    }
  }
}

// The first slip, in what a value whose text is whole became: its place
// is where that text begins.
[[gnu::noinline, gnu::cold]] void note_lost(const coord_file& f, reading_report& r, const scan_trace& t, slip kind,
                                             std::int64_t value, float became, std::int32_t became_int) {
  slip_place& first = r.first;
  first.kind = kind;
  first.value = value;
  first.length = t.length;
  first.offset = offset_of(f.in) - t.length;
  first.became = became;
  first.became_int = became_int;
}

// What a value taken from whole text became, where that is not what the
// text says: a real past the largest single read as an infinity (its
// text, which a word such as inf never is, always being a finite
// number); an integer whose text overflows 32 bits, which wraps; a count
// below 0 whose text is that negative number.
inline void check(const coord_file& f, reading_report& r, const scan_trace& t, float v, std::int64_t value) {
  if (std::isinf(v)) [[unlikely]] note_lost(f, r, t, slip::infinite, value, v, 0);
}
inline void check(const coord_file& f, reading_report& r, const scan_trace& t, std::int32_t v, std::int64_t value) {
  if (t.overflow) {
    note_lost(f, r, t, slip::wrapped, value, 0.0f, v);
  } else if (value == count_value && v < 0) {
    note_lost(f, r, t, slip::negative_count, value, 0.0f, v);
  }
}

// One value read into `v`, and its account kept: every value of
// coord.txt, the header's and the points', comes through here.  Until the
// first slip the traced scan reads, and the first value whose text or
// result is not what it should be is noted; from there on the plain scan
// reads, and only whether reads came and took values is counted.
// Whether the value was taken.
template <class T>
[[gnu::always_inline]] inline bool read_value(coord_file& f, reading_report& r, scan_trace& t, T& v, std::int64_t value) {
  if (slipped(r)) {
    const bool took = scan(f.in, v);
    if (!r.later) r.next_took = took;
    r.later = true;
    if (took) r.went_on = true;
    return took;
  }
  const bool took = scan(f.in, v, t);
  if (!took || !ends_clean(f.in, t)) [[unlikely]] {
    note(f, r, t, took, value);
  } else {
    check(f, r, t, v, value);
  }
  return took;
}

// With a count of 0 nothing is read after the header, and data after it
// is most likely a point of a file whose header line is missing.
void look_past_empty_header(coord_file& f, reading_report& r) {
  look_past(f);
  skip_space(f.in);
  if (peek(f.in) >= 0) r.first = slip_here(f.in, slip::extra, x_value(0));
}

// After the n-th point nothing more is read into the arrays, but the next
// token is looked at: a number there means coord.txt holds more numbers
// than its points.  Text that is not a number (notes) is no slip, nor is
// the end of the data (at a Ctrl-Z, say).  Whether the token is a number
// is what a scan of it would find, a digit after an optional sign and
// point; it is read no further than that takes, three bytes at most.
void look_past_points(coord_file& f, reading_report& r, std::int32_t n) {
  if (n <= 0 || slipped(r)) return;
  look_past(f);
  source& in = f.in;
  bool line_start = false;
  int c = peek(in);
  for (; c >= 0 && is_space(c); c = peek(in)) {
    if (c == '\n' || c == '\r') line_start = true;
    ++in.cur;
  }
  if (c < 0) return;
  slip_place seen = slip_here(in, slip::surplus, x_value(n));
  seen.line_start = line_start;
  if (c == '+' || c == '-') {
    ++in.cur;
    c = peek(in);
  }
  if (c == '.') {
    ++in.cur;
    c = peek(in);
  }
  if (c >= '0' && c <= '9') r.first = seen;
}

// Whether a token is a real by the scan rules, all of it.
bool whole_real(const unsigned char* from, const unsigned char* to) {
  source s{from, to, nullptr, nullptr, static_cast<std::uint64_t>(to - from)};
  float v;
  return scan_real(s, v) && s.cur == to;
}

// Digits alone, below 10^9, or -1.
std::int32_t plain_count(const unsigned char* from, const unsigned char* to) {
  if (to - from > 9) return -1;
  std::int32_t v = 0;
  for (const unsigned char* p = from; p < to; ++p) {
    if (*p < '0' || *p > '9') return -1;
    v = v * 10 + (*p - '0');
  }
  return v;
}

// What the first three lines that hold a token hold, from the bytes that
// the first refill brought: the start of the file, which the header's
// read asks for anyway.  A line the bytes at hand do not show to its end
// stays unknown; so do the lines after a line of more than three tokens,
// and anything past the first 4 KiB.
void view_first_lines(coord_file& f, reading_report& r) {
  source& in = f.in;
  if (peek(in) < 0 || offset_of(in) != 0) return;
  constexpr std::ptrdiff_t most = 4096;
  const unsigned char* const start = in.cur;
  const unsigned char* end = in.end;
  // Where the bytes at hand are all the data, its end ends a line too.
  bool all = f.end != data_end::open || in.refill == nullptr;
  if (end - start > most) {
    end = start + most;
    all = false;
  }
  const auto blank = [](int c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; };
  const unsigned char* p = start;
  for (line_view& line : r.lines) {
    while (p < end && is_space(*p)) ++p;
    if (p == end) return;
    for (;;) {
      const unsigned char* token = p;
      while (p < end && !is_space(*p)) ++p;
      if (p == end && !all) return;
      if (line.tokens == 0) line.lead = plain_count(token, p);
      ++line.tokens;
      if (whole_real(token, p)) ++line.numbers;
      if (line.tokens > 3) return;
      while (p < end && blank(*p)) ++p;
      if (p == end && !all) return;
      if (p == end || *p == '\n' || *p == '\r') break;
    }
    line.known = true;
    line.end = static_cast<std::uint64_t>(p - start);
  }
}

}  // namespace

void open_coords(coord_file& f, const char* path) {
  f.path = path;
  f.fd = open(path, O_RDONLY | O_BINARY);
  // Some systems open a folder for reading and only fail the reads; it is
  // no more a coord.txt there than where the open itself fails.
  struct stat st;
  const bool known = f.fd >= 0 && fstat(f.fd, &st) == 0;
  if (known && S_ISDIR(st.st_mode)) {
    close(f.fd);
    f.fd = -1;
  }
  if (f.fd < 0) fail(msg_coord_open);
  f.may_wait = !(known && S_ISREG(st.st_mode));
  f.end = data_end::open;
  f.in = source{f.buf, f.buf, refill, &f};
}

void close_coords(coord_file& f) {
  close(f.fd);
  f.fd = -1;
}

void look_past(coord_file& f) { f.looking = true; }

// A value whose text runs on was still read, and the reads go on as they
// would without the check.
void read_header(coord_file& f, reading_report& r, std::int32_t& n, std::int32_t& aux_int, float& aux_real) {
  view_first_lines(f, r);
  scan_trace t;
  if (!read_value(f, r, t, n, count_value)) return;
  r.header_values = 1;
  r.n = n;
  if (!read_value(f, r, t, aux_int, aux_int_value)) return;
  r.header_values = 2;
  if (!read_value(f, r, t, aux_real, aux_real_value)) return;
  r.header_values = 3;
  if (n == 0 && !slipped(r)) look_past_empty_header(f, r);
}

// "%f %f": a point's y is read only when its x was taken.
void read_points(coord_file& f, reading_report& r, std::int32_t n, float* cx, float* cy) {
  r.points_read = true;
  scan_trace t;
  std::int32_t whole = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    if (read_value(f, r, t, cx[i], x_value(i)) && read_value(f, r, t, cy[i], y_value(i))) ++whole;
  }
  r.points += whole;
  look_past_points(f, r, n);
}

bool locate(coord_file& f, std::uint64_t offset, text_place& at) {
  // The count reads the file again through a descriptor of its own, so
  // the reads of the run are not disturbed; only a plain file reads the
  // same twice.  The buffer is a fixed one: the arrays may have taken the
  // memory there was.
  static unsigned char scratch[1 << 16];
  struct stat st;
  if (f.fd < 0 || fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const int fd = open(f.path, O_RDONLY | O_BINARY);
  if (fd < 0) return false;
  // A CR ends a line unless an LF follows it, which ends the line
  // instead: the byte at `offset` is read too, to tell which.
  std::uint64_t pos = 0;
  std::uint64_t lines = 0;
  std::uint64_t line_start = 0;
  bool after_cr = false;
  int last = -1;  // the byte at `offset`, where there is one
  while (pos <= offset) {
    const std::uint64_t left = offset + 1 - pos;
    const unsigned want = left < sizeof scratch ? static_cast<unsigned>(left) : static_cast<unsigned>(sizeof scratch);
    const auto got = read(fd, scratch, want);
    if (got <= 0) break;
    const auto count = static_cast<std::size_t>(got);
    for (std::size_t k = 0; k < count; ++k) {
      const int c = scratch[k];
      if (pos + k == offset) {
        last = c;
        break;
      }
      if (after_cr && c != '\n') {
        ++lines;
        line_start = pos + k;
      }
      if (c == '\n') {
        ++lines;
        line_start = pos + k + 1;
      }
      after_cr = c == '\r';
    }
    pos += count;
  }
  close(fd);
  if (pos < offset) return false;
  if (after_cr && last != '\n') {
    ++lines;
    line_start = offset;
  }
  at.line = lines + 1;
  at.column = offset - line_start + 1;
  return true;
}

}  // namespace dmatrix
