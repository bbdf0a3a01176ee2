#include "coord_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cstring>

#include "fail.hpp"

#ifndef O_BINARY
#define O_BINARY 0
#endif

namespace dmatrix {

namespace {

// Text-mode reading: a byte 0x1A (Ctrl-Z) ends the data as if the file
// ended there.  A CR LF pair needs no rewriting: CR is white space to the
// scanner, so the pair reads as one line end.
bool refill(source& s) {
  auto& f = *static_cast<coord_file*>(s.ctx);
  if (f.end != data_end::open) return false;
  const std::size_t got = std::fread(f.buf, 1, sizeof f.buf, f.file);
  if (got == 0) {
    // End of file, or a read error: both end the data.
    f.end = std::ferror(f.file) != 0 ? data_end::read_failed : data_end::file_end;
    return false;
  }
  const void* stop = std::memchr(f.buf, 0x1A, got);
  const std::size_t keep =
      stop == nullptr ? got : static_cast<std::size_t>(static_cast<const unsigned char*>(stop) - f.buf);
  if (stop != nullptr) f.end = data_end::ctrl_z;
  s.cur = f.buf;
  s.end = f.buf + keep;
  return keep != 0;
}

// How a value's read went.
enum class take : unsigned char { clean, flawed, missed };

// Whether the text of a value just read ends as it should: at white space
// or at the end of the data, with no bare exponent marker.  The scanner
// has looked at the byte after the token already, so it is at hand unless
// the data has ended.
inline bool ends_clean(const source& in, const scan_trace& t) {
  return !t.bare_exponent && (in.cur == in.end || is_space(*in.cur));
}

inline take take_real(source& in, scan_trace& t, float& v) {
  if (!scan_real(in, v, t)) return take::missed;
  return ends_clean(in, t) ? take::clean : take::flawed;
}

inline take take_int(source& in, scan_trace& t, std::int32_t& v) {
  if (!scan_int(in, v, t)) return take::missed;
  return ends_clean(in, t) ? take::clean : take::flawed;
}

// Keeps the bytes at hand from `from` on as those after the odd one.
void keep_next(const source& in, const unsigned char* from, slip_place& first) {
  for (const unsigned char* p = from; p < in.end && first.next_count < 8; ++p) first.next[first.next_count++] = *p;
}

// The first slip, from the read of `value` that just went as `how`.
// Out of the way of the reads, which almost never come here.
[[gnu::noinline, gnu::cold]] void note(const coord_file& f, reading_report& r, const scan_trace& t, take how,
                                        std::int64_t value) {
  slip_place& first = r.first;
  first.value = value;
  const source& in = f.in;
  if (how == take::flawed && t.bare_exponent) {
    first.kind = slip::bare_exponent;
  } else if (how == take::flawed) {
    first.kind = slip::ran_on;
  } else if (t.used > 0) {
    first.kind = slip::failed;
  } else if (in.cur == in.end) {
    first.kind = slip::ended;
    first.offset = offset_of(in);
    first.end = f.end == data_end::open ? data_end::file_end : f.end;
    return;
  } else {
    first.kind = slip::failed;
  }
  first.next_count = 0;
  if (first.kind == slip::ran_on || t.used == 0) {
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

// One read's account: the first slip it shows, or, after one, that
// a read came and whether it took a value.
inline void account(const coord_file& f, reading_report& r, const scan_trace& t, take how, std::int64_t value) {
  if (!slipped(r)) {
    if (how != take::clean) note(f, r, t, how, value);
  } else {
    r.later = true;
    if (how != take::missed) r.went_on = true;
  }
}

// With a count of 0 nothing is read after the header, and data after it
// is most likely a point of a file whose header line is missing.
void look_past_empty_header(coord_file& f, reading_report& r) {
  skip_space(f.in);
  if (peek(f.in) < 0) return;
  r.first.kind = slip::extra;
  r.first.value = x_value(0);
  r.first.offset = offset_of(f.in);
  r.first.byte = *f.in.cur;
  keep_next(f.in, f.in.cur + 1, r.first);
}

// The next byte of a look past the last value, taken from the data at
// hand or, when that is used up, from a refill; -1 where none is had.
// Every byte such a look needs comes through here.
int look_byte(coord_file& f) {
  source& in = f.in;
  if (in.cur != in.end) return *in.cur;
  return peek(in);
}

// After the n-th point nothing more is read into the arrays, but the next
// token is looked at: a number there means coord.txt holds more numbers
// than its points.  Text that is not a number (notes) is no slip, nor is
// the end of the data (at a Ctrl-Z, say).  Whether the token is a number
// is what a scan of it would find, a digit after an optional sign and
// point; it is read no further than that takes, three bytes at most.
void look_past_points(coord_file& f, reading_report& r, std::int32_t n) {
  if (n <= 0 || slipped(r)) return;
  source& in = f.in;
  bool line_start = false;
  int c = look_byte(f);
  for (; c >= 0 && is_space(c); c = look_byte(f)) {
    if (c == '\n' || c == '\r') line_start = true;
    ++in.cur;
  }
  if (c < 0) return;
  slip_place seen;
  seen.kind = slip::surplus;
  seen.value = x_value(n);
  seen.offset = offset_of(in);
  seen.byte = c;
  seen.line_start = line_start;
  keep_next(in, in.cur + 1, seen);
  if (c == '+' || c == '-') {
    ++in.cur;
    c = look_byte(f);
  }
  if (c == '.') {
    ++in.cur;
    c = look_byte(f);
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

// The points after the first slip: the reads are the plain ones, and
// only what they took is counted.
[[gnu::noinline]] void read_rest(coord_file& f, reading_report& r, std::int32_t from, std::int32_t n, float* cx,
                                 float* cy) {
  for (std::int32_t i = from; i < n; ++i) {
    r.later = true;
    if (!scan_real(f.in, cx[i])) continue;
    r.went_on = true;
    if (scan_real(f.in, cy[i])) ++r.points;
  }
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
  f.end = data_end::open;
  f.in = source{f.buf, f.buf, refill, &f};
}

void close_coords(coord_file& f) {
  std::fclose(f.file);
  f.file = nullptr;
}

// A value whose text runs on was still read, and the reads go on as they
// would without the check.
void read_header(coord_file& f, reading_report& r, std::int32_t& n, std::int32_t& aux_int, float& aux_real) {
  view_first_lines(f, r);
  scan_trace t;
  take how = take_int(f.in, t, n);
  account(f, r, t, how, count_value);
  if (how == take::missed) return;
  r.header_values = 1;
  r.n = n;
  how = take_int(f.in, t, aux_int);
  account(f, r, t, how, aux_int_value);
  if (how == take::missed) return;
  r.header_values = 2;
  how = take_real(f.in, t, aux_real);
  account(f, r, t, how, aux_real_value);
  if (how == take::missed) return;
  r.header_values = 3;
  if (n == 0 && !slipped(r)) look_past_empty_header(f, r);
}

void read_points(coord_file& f, reading_report& r, std::int32_t n, float* cx, float* cy) {
  r.points_read = true;
  std::int32_t i = 0;
  if (slipped(r)) {
    read_rest(f, r, 0, n, cx, cy);
    return;
  }
  // Until the first slip, each value's read also checks how its
  // text ends; from there on only what the reads take is counted.
  scan_trace t;
  for (; i < n; ++i) {
    const take x = take_real(f.in, t, cx[i]);
    if (x == take::clean) {
      const take y = take_real(f.in, t, cy[i]);
      if (y == take::clean) continue;
      note(f, r, t, y, y_value(i));
      if (y == take::flawed) ++r.points;
    } else {
      note(f, r, t, x, x_value(i));
      if (x == take::flawed) {
        r.later = true;
        if (scan_real(f.in, cy[i])) {
          r.went_on = true;
          ++r.points;
        }
      }
    }
    break;
  }
  r.points += i;
  if (i < n) read_rest(f, r, i + 1, n, cx, cy);
  look_past_points(f, r, n);
}

bool locate(coord_file& f, std::uint64_t offset, text_place& at) {
  // The count reads the file again through a descriptor of its own, so
  // the reads of the run are not disturbed; only a plain file reads the
  // same twice.  The buffer is a fixed one: the arrays may have taken the
  // memory there was.
  static unsigned char scratch[1 << 16];
  struct stat st;
  if (f.file == nullptr || fstat(fileno(f.file), &st) != 0 || !S_ISREG(st.st_mode)) return false;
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
