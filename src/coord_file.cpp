#include "coord_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
// The header defines far and near away, as words of 16-bit pointers; the
// origin's report has a field of that name.
#undef far
#undef near
#else
#include <poll.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <chrono>
#include <cmath>
#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <limits>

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
  for (int left = f.wait_ms;; left -= 5) {
    DWORD waiting = 0;
    if (PeekNamedPipe(handle, nullptr, 0, nullptr, &waiting, nullptr) == 0) return GetLastError() == ERROR_BROKEN_PIPE;
    if (waiting > 0) return true;
    if (left <= 0) return false;
    Sleep(5);
  }
#else
  pollfd p{f.fd, POLLIN, 0};
  return poll(&p, 1, f.wait_ms) > 0;
#endif
}

// The first byte at hand: the file reader keeps the current line's bytes
// at the front of its buffer, a source given its data up front has all
// of it, and of another source only the bytes not yet taken are known.
bool own_refill(source& s);
std::uint64_t kept_from(const coord_file& f) {
  const source& in = f.in;
  if (in.refill == own_refill) return f.buf_offset;
  if (in.refill == nullptr) return 0;
  return offset_of(in);
}

// The byte at `offset`, which lies at hand (kept_from(f) <= offset <
// in.end_offset).
inline unsigned char byte_at(const coord_file& f, std::uint64_t offset) {
  return *(f.in.end - (f.in.end_offset - offset));
}

inline bool line_end_byte(int c) { return c == '\n' || c == '\r'; }

// Copies the bytes [from, to) of the data onto the end of the slip's line
// text, until its line ends or the text is full; both close the text.
void add_to_text(coord_file& f, const unsigned char* from, const unsigned char* to) {
  slip_place& first = f.report->first;
  for (const unsigned char* p = from; p < to; ++p) {
    if (line_end_byte(*p)) {
      f.text_open = false;
      return;
    }
    if (first.text_size == max_line_text) {
      first.text_whole = false;
      f.text_open = false;
      return;
    }
    first.text[first.text_size++] = *p;
  }
}

// Whether the data has ended where the bytes at hand end.
bool all_at_hand(const coord_file& f) { return f.in.refill == nullptr || f.end != data_end::open; }

// Text-mode reading: a byte 0x1A (Ctrl-Z) ends the data as if the file
// ended there.  A CR LF pair needs no rewriting: CR is white space to the
// scanner, so the pair reads as one line end.  One read a refill, of what
// is there: a pipe whose writer has sent a few lines hands them over at
// once, where a buffered stream would wait for a whole buffer or the end.
// In a look past the data the reads need, a refill that would wait is not
// asked for.  The current line's bytes, up to max_line_text of them, move
// to the front first, so that a slip on it can still be shown whole; the
// bytes read go on the end of the slip's line text while that is open.
bool own_refill(source& s) {
  auto& f = *static_cast<coord_file*>(s.ctx);
  if (f.end != data_end::open || (f.looking && !ready(f))) return false;
  // refill_peek has turned the line's first byte into an offset.
  std::uint64_t from = s.line_offset;
  if (s.end_offset - from > max_line_text) from = s.end_offset - max_line_text;
  if (from < f.buf_offset) from = f.buf_offset;
  const auto keep = static_cast<std::size_t>(s.end_offset - from);
  if (keep != 0) std::memmove(f.buf, s.end - keep, keep);
  f.buf_offset = from;
  if (from == s.line_offset) s.line_begin = f.buf;
  s.cur = f.buf + keep;
  s.end = s.cur;
  unsigned char* const to = f.buf + keep;
  const std::size_t room = sizeof f.buf - keep;
  std::ptrdiff_t got = 0;
  if (f.pull != nullptr) {
    got = f.pull(f.pull_ctx, to, room);
  } else {
    got = read(f.fd, to, room);
    while (got < 0 && errno == EINTR) got = read(f.fd, to, room);
  }
  if (got <= 0) {
    // End of file, or a read error: both end the data, and the line of
    // the slip with it.
    f.end = got < 0 ? data_end::read_failed : data_end::file_end;
    f.text_open = false;
    return false;
  }
  const auto count = static_cast<std::size_t>(got);
  const void* stop = std::memchr(to, 0x1A, count);
  const std::size_t valid =
      stop == nullptr ? count : static_cast<std::size_t>(static_cast<const unsigned char*>(stop) - to);
  if (stop != nullptr) f.end = data_end::ctrl_z;
  s.end = to + valid;
  if (f.text_open) {
    add_to_text(f, to, to + valid);
    if (f.end != data_end::open) f.text_open = false;
  }
  return valid != 0;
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

// The offset `at` moved back over the white space before it, as far as
// `floor` and the bytes at hand go: just past the token before it.
std::uint64_t back_over_space(const coord_file& f, std::uint64_t at, std::uint64_t floor) {
  const std::uint64_t lowest = kept_from(f) > floor ? kept_from(f) : floor;
  while (at > lowest && at <= f.in.end_offset && is_space(byte_at(f, at - 1))) --at;
  return at;
}

// The line the slip stands on, copied into its text as far as the bytes
// at hand show it; where the line goes on past them, the refills add the
// rest (see own_refill) and end_reading waits no more for it.  The slip's
// byte lies on the line the reads are on, so its line begins at the
// latest line end.
void keep_line(coord_file& f, slip_place& first) {
  const source& in = f.in;
  first.line = in.lines + 1;
  first.value_lines_before = f.tally.lines;
  const std::uint64_t lowest = kept_from(f);
  const std::uint64_t begin = line_start(in);
  std::uint64_t from = begin > lowest ? begin : lowest;
  bool from_begin = from == begin;
  if (first.offset >= from + max_line_text) {
    from = first.offset - max_line_text / 2;
    from_begin = false;
  }
  if (first.offset < from) from_begin = false;  // a token too long to keep whole
  first.text_offset = from;
  first.text_size = 0;
  first.at = first.offset < from ? 0 : static_cast<std::uint32_t>(first.offset - from);
  first.text_whole = from_begin;
  f.text_open = true;
  const unsigned char* p = in.end - (in.end_offset - from);
  add_to_text(f, p, in.end);
  if (f.text_open && all_at_hand(f)) f.text_open = false;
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

// Where the data ended: just past the last value's token.  It lies on
// the line the reads are on, where that holds a value; otherwise on the
// latest line holding one, before the line of no value that followed it.
std::uint64_t last_value_end(const coord_file& f) {
  const source& in = f.in;
  if (in.taken == 0) return 0;
  if (in.taken != in.line_due - in.usual) return back_over_space(f, offset_of(in), line_start(in));
  const std::uint64_t line_end = in.blank_after == in.taken ? in.value_line_end : line_start(in) - 1;
  return back_over_space(f, line_end, 0);
}

// The first slip, in the text of `value`, whose read just took a value or
// not (`took`).  Out of the way of the reads, which almost never come here.
[[gnu::noinline, gnu::cold]] void note(coord_file& f, reading_report& r, const scan_trace& t, bool took,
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
    first.last_value_end = last_value_end(f);
    first.line = in.lines + 1;
    first.value_lines_before = f.tally.lines;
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
  keep_line(f, first);
}

// The first slip, in what a value whose text is whole became: its place
// is where that text begins.
[[gnu::noinline, gnu::cold]] void note_lost(coord_file& f, reading_report& r, const scan_trace& t, slip kind,
                                             std::int64_t value, float became, std::int32_t became_int) {
  slip_place& first = r.first;
  first.kind = kind;
  first.value = value;
  first.length = t.length;
  first.offset = offset_of(f.in) - t.length;
  first.became = became;
  first.became_int = became_int;
  keep_line(f, first);
}

// What a value taken from whole text became, where that is not what the
// text says: a real past the largest single read as an infinity (its
// text, which a word such as inf never is, always being a finite
// number); an integer whose text overflows 32 bits, which wraps; a count
// below 0 whose text is that negative number.
inline void check(coord_file& f, reading_report& r, const scan_trace& t, float v, std::int64_t value) {
  if (std::isinf(v)) [[unlikely]] note_lost(f, r, t, slip::infinite, value, v, 0);
}
inline void check(coord_file& f, reading_report& r, const scan_trace& t, std::int32_t v, std::int64_t value) {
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
    if (took) {
      r.went_on = true;
      r.last_taken = value;
    }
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
  if (peek(f.in) >= 0) {
    r.first = slip_here(f.in, slip::extra, x_value(0));
    keep_line(f, r.first);
  }
}

// The numbers on the rest of the line the reads are on, counted as
// values of that line (the scans count them); a word, or text that runs
// on, ends the count.
void count_rest_of_line(source& in) {
  for (;;) {
    int c = peek(in);
    while (c >= 0 && is_space(c) && !line_end_byte(c)) {
      ++in.cur;
      c = peek(in);
    }
    if (c < 0 || line_end_byte(c)) return;
    float scratch;
    scan_trace t;
    if (!scan_real(in, scratch, t) || !ends_clean(in, t)) return;
  }
}

// After the n-th point nothing more is read into the arrays, but the next
// token is looked at: a number there means coord.txt holds more numbers
// than its points.  Text that is not a number (notes) is no slip, nor is
// the end of the data (at a Ctrl-Z, say).  Whether the token is a number
// is what a scan of it would find, a digit after an optional sign and
// point.  Where it stands on the line of the last value, the numbers on
// the rest of that line count towards its layout.
void look_past_points(coord_file& f, reading_report& r, std::int32_t n) {
  if (n <= 0 || slipped(r)) return;
  look_past(f);
  source& in = f.in;
  const std::uint64_t lines = in.lines;
  skip_space(in);
  int c = peek(in);
  if (c < 0) return;
  slip_place seen = slip_here(in, slip::surplus, x_value(n));
  seen.line_start = in.lines != lines;
  if (c == '+' || c == '-') {
    ++in.cur;
    c = peek(in);
  }
  if (c == '.') {
    ++in.cur;
    c = peek(in);
  }
  if (c < '0' || c > '9') return;
  r.first = seen;
  keep_line(f, r.first);
  if (!seen.line_start) count_rest_of_line(in);
}

// Digits alone, below 10^9, or -1.
std::int32_t plain_count(const unsigned char* from, const unsigned char* to) {
  if (to - from > 9 || to == from) return -1;
  std::int32_t v = 0;
  for (const unsigned char* p = from; p < to; ++p) {
    if (*p < '0' || *p > '9') return -1;
    v = v * 10 + (*p - '0');
  }
  return v;
}

// The first token of the line that begins at `from`, where it is digits
// alone below 10^9 and its bytes are at hand; -1 otherwise.
std::int32_t lead_of(const coord_file& f, std::uint64_t from) {
  const source& in = f.in;
  if (from < kept_from(f)) return -1;
  std::uint64_t at = from;
  while (at < in.end_offset && is_space(byte_at(f, at))) ++at;
  const std::uint64_t begin = at;
  while (at < in.end_offset && at - begin <= 9 && !is_space(byte_at(f, at))) ++at;
  if (at == in.end_offset && !all_at_hand(f)) return -1;
  const unsigned char* p = in.end - (in.end_offset - begin);
  return plain_count(p, p + (at - begin));
}

// Values a line holds where the reads are to see each line: more than
// any line holds.
constexpr std::uint64_t every_line = std::uint64_t{1} << 62;

// The lines seen one by one after the line that breaks the layout, to
// tell the pattern: two lines after it tell a count from 0 or 1, and the
// one after it a transposed array.
constexpr int watched_lines = 3;

// A line that holds values, judged as it ends (`at`: its line-end byte,
// or where the reads ended): the first three that hold a value, the
// first that breaks the layout, and the lines after it until the pattern
// is told; then, only the lines of another count than the one that broke
// it.  What `usual` asks for next decides which lines come here.
void judge_line(source& in, std::uint64_t line, std::uint64_t values, std::uint64_t at) {
  coord_file& f = *static_cast<coord_file*>(in.line_ctx);
  reading_report& r = *f.report;
  line_tally& t = f.tally;
  layout_report& lay = r.lines_layout;
  const std::uint64_t begin = line_start(in);
  const std::int32_t lead = t.broken && t.after >= watched_lines ? -1 : lead_of(f, begin);
  ++t.lines;
  if (t.lines <= 3) {
    line_view& view = r.lines[t.lines - 1];
    view.known = true;
    view.numbers = values > 1000 ? 1000 : static_cast<int>(values);
    view.tokens = view.numbers;
    view.lead = lead;
    view.end = back_over_space(f, at, begin);
  }
  const std::uint64_t expected = t.lines == 1 ? 3 : 2;
  if (!t.broken) {
    if (values != expected) {
      t.broken = true;
      t.break_line = t.lines;
      t.break_lead = lead;
      t.lead = lead;
      lay.line = line;
      lay.values = values;
      lay.offset = begin;
    }
  } else {
    if (t.after < watched_lines) {
      if (t.after == 0) t.next_values = values;
      t.counts_up = t.counts_up && lead >= 0 && t.lead >= 0 && lead == t.lead + 1;
      t.lead = lead;
      ++t.after;
    }
    if (values != lay.values) {
      t.odd_more = t.odd_more || t.odd_one;
      t.odd_one = true;
      t.odd_taken = in.taken;
    } else if (t.odd_one) {
      t.odd_more = true;  // a line after the one of another count
    }
  }
  // Past the lines seen one by one, the lines of this one's count pass
  // without a call: those of the count that broke the layout, or, once a
  // line of another count came, of that count (a file whose values are
  // out of step after a slip, say).  Whether any came after it is told
  // by the tokens taken since.
  if (t.lines < 3 || (t.broken && t.after < watched_lines)) {
    in.usual = every_line;
  } else {
    in.usual = t.broken ? values : 2;
  }
}

// The pattern of the lines, once all are read (see layout_report); `more`
// where numbers follow the last point, which a transposed array has not.
layout pattern_of(const line_tally& t, const layout_report& lay, std::int32_t n, std::uint64_t taken, bool more) {
  if (!t.broken) return layout::usual;
  const std::uint64_t k = lay.values;
  if (k == 1 && t.break_line >= 2 && (t.break_line >= 3 || t.next_values == 2)) return layout::lone;
  // The patterns of whole files: every data line of the count of the
  // first; of five, the last may hold fewer.
  if (t.break_line != 2) return layout::other;
  if (k >= 3 && n >= 3 && k == static_cast<std::uint64_t>(n) && t.after == 1 && t.next_values == k && !more)
    return layout::transposed;
  if (k == 5 && t.after >= 1 && !t.odd_more && (!t.odd_one || t.odd_taken == taken)) return layout::five;
  if (k == 3 && !t.odd_one) {
    const bool index = t.after >= 1 && t.counts_up && (t.break_lead == 0 || t.break_lead == 1);
    return index ? layout::index : layout::three;
  }
  return layout::other;
}

// The end of the reading: the last line, which no line end closed, is
// judged, the pattern of the lines told, and the slip's line completed
// as far as a look past the data finds it, waiting for nothing.
void end_reading(coord_file& f, reading_report& r) {
  look_past(f);
  source& in = f.in;
  const std::uint64_t values = in.taken - (in.line_due - in.usual);
  if (values != 0) {
    judge_line(in, in.lines + 1, values, offset_of(in));
    if (f.tally.lines <= 3) {
      line_view& view = r.lines[f.tally.lines - 1];
      const int c = peek(in);
      view.known = c < 0 ? all_at_hand(f) : line_end_byte(c);
      if (c >= 0 && !is_space(c)) ++view.tokens;
    }
  }
  // The lines were judged whole; the rest is no longer read.
  in.on_line = nullptr;
  r.lines_layout.kind = pattern_of(f.tally, r.lines_layout, r.n, in.taken, r.first.kind == slip::surplus);
  if (f.text_open) {
    // A writer that sends its lines in pieces has the rest of the slip's
    // line on its way: it is waited for a little, so that the hint is the
    // same wherever a piece ends, but never so long as to hold the run.
    look_past(f);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(line_grace_ms);
    in.cur = in.end;
    while (f.text_open) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      f.wait_ms = left > 0 ? static_cast<int>(left) : 0;
      if (peek(in) < 0) break;
      in.cur = in.end;
    }
    f.wait_ms = 0;
    if (f.text_open && !all_at_hand(f)) r.first.text_whole = false;
    f.text_open = false;
  }
}

// The reading set up: its report, and the judge of the lines.
void begin_reading(coord_file& f, reading_report& r) {
  f.report = &r;
  f.tally = line_tally{};
  f.text_open = false;
  f.in.on_line = judge_line;
  f.in.line_ctx = &f;
  f.in.usual = every_line;
  f.in.line_due = f.in.taken + every_line;
}

// The spacing of single-precision values at magnitude `m`.
float spacing(float m) {
  const float up = std::nextafter(m, std::numeric_limits<float>::infinity());
  return up - m;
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
  f.looking = false;
  f.end = data_end::open;
  f.pull = nullptr;
  f.buf_offset = 0;
  f.in = source{f.buf, f.buf, own_refill, &f};
}

void open_pulled(coord_file& f, pull_fn pull, void* ctx) {
  f.path = nullptr;
  f.fd = -1;
  f.may_wait = false;
  f.looking = false;
  f.end = data_end::open;
  f.pull = pull;
  f.pull_ctx = ctx;
  f.buf_offset = 0;
  f.in = source{f.buf, f.buf, own_refill, &f};
}

void close_coords(coord_file& f) {
  if (f.fd >= 0) close(f.fd);
  f.fd = -1;
}

void look_past(coord_file& f) { f.looking = true; }

// A value whose text runs on was still read, and the reads go on as they
// would without the check.
void read_header(coord_file& f, reading_report& r, std::int32_t& n, std::int32_t& aux_int, float& aux_real) {
  begin_reading(f, r);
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
    if (read_value(f, r, t, cx[i], x_value(i))) {
      if (read_value(f, r, t, cy[i], y_value(i))) ++whole;
    } else if (f.end != data_end::open && f.in.cur == f.in.end) [[unlikely]] {
      // Past the end of the data every read fails, taking nothing: a
      // count far beyond the file's points need not try each.
      if (i + 1 < n) {
        if (!r.later) r.next_took = false;
        r.later = true;
      }
      break;
    }
  }
  r.points += whole;
  look_past_points(f, r, n);
  end_reading(f, r);
}

void count_values(coord_file& f, reading_report& r) {
  // As read_points would read n points, by the plain scan into a scratch
  // value, the report's slip left as the header's reads found it: a read
  // that fails uses up what it can, and after one that uses up nothing
  // every later read would fail at the same byte.
  source& in = f.in;
  const std::uint64_t before = in.taken;
  const std::uint64_t most = r.n > 0 ? 2 * static_cast<std::uint64_t>(r.n) : ~std::uint64_t{0};
  float scratch = 0.0f;
  for (std::uint64_t k = 0; k < most; k += 2) {
    const std::uint64_t from = offset_of(in);
    if (scan_real(in, scratch) && (k + 1 == most || scan_real(in, scratch))) continue;
    if (offset_of(in) == from || peek(in) < 0) break;
  }
  r.values_counted = true;
  r.values_after_header = in.taken - before;
  end_reading(f, r);
}

namespace {

// A float's bits as a signed integer of the same order, for finite values:
// integer minima and maxima run on vectors, where those of floats would
// not without giving up IEEE rules.
inline std::int32_t order_key(std::uint32_t bits) {
  const auto k = static_cast<std::int32_t>(bits);
  return k ^ ((k >> 31) & 0x7FFFFFFF);
}
inline float from_key(std::int32_t k) {
  return std::bit_cast<float>(static_cast<std::uint32_t>(k ^ ((k >> 31) & 0x7FFFFFFF)));
}

}  // namespace

void judge_origin(reading_report& r, std::int32_t n, const float* cx, const float* cy) {
  origin_report& o = r.origin;
  o = origin_report{};
  // The minima and maxima of the order keys in one pass with no branch,
  // which the compiler runs on vectors; only where a coordinate is no
  // finite number (its key lies past every finite one) a second pass
  // leaves out the points that hold one.
  constexpr std::uint32_t magnitude = 0x7FFFFFFF, infinity = 0x7F800000;
  // Only the points the reads may have touched are looked at: the rest
  // are (0, 0), one point more for the figures, and a look at each would
  // cost a count far beyond the file's points its pages of zeros.
  const std::int32_t held = points_touched(r, n);
  std::int32_t lo_x = INT32_MAX, hi_x = INT32_MIN, lo_y = INT32_MAX, hi_y = INT32_MIN;
  if (held < n) lo_x = hi_x = lo_y = hi_y = order_key(0);
  std::uint32_t most = 0;
  for (std::int32_t i = 0; i < held; ++i) {
    const std::uint32_t x = std::bit_cast<std::uint32_t>(cx[i]), y = std::bit_cast<std::uint32_t>(cy[i]);
    most = std::max(most, std::max(x & magnitude, y & magnitude));
    lo_x = std::min(lo_x, order_key(x));
    hi_x = std::max(hi_x, order_key(x));
    lo_y = std::min(lo_y, order_key(y));
    hi_y = std::max(hi_y, order_key(y));
  }
  std::int32_t finite = n;
  if (most >= infinity) {
    lo_x = INT32_MAX, hi_x = INT32_MIN, lo_y = INT32_MAX, hi_y = INT32_MIN;
    if (held < n) lo_x = hi_x = lo_y = hi_y = order_key(0);
    finite = n - held;
    for (std::int32_t i = 0; i < held; ++i) {
      const std::uint32_t x = std::bit_cast<std::uint32_t>(cx[i]), y = std::bit_cast<std::uint32_t>(cy[i]);
      if ((x & magnitude) >= infinity || (y & magnitude) >= infinity) continue;
      ++finite;
      lo_x = std::min(lo_x, order_key(x));
      hi_x = std::max(hi_x, order_key(x));
      lo_y = std::min(lo_y, order_key(y));
      hi_y = std::max(hi_y, order_key(y));
    }
  }
  if (finite == 0) return;
  // The extent in double, where it is exact, then as single precision
  // would hold it once the minimum is subtracted.
  const float min_x = from_key(lo_x), min_y = from_key(lo_y);
  const double extent = std::max(static_cast<double>(from_key(hi_x)) - min_x, static_cast<double>(from_key(hi_y)) - min_y);
  // The largest magnitude is that of a minimum or a maximum.
  const float largest = std::max({std::fabs(min_x), std::fabs(from_key(hi_x)), std::fabs(min_y),
                                  std::fabs(from_key(hi_y))});
  o.min_x = min_x;
  o.min_y = min_y;
  o.step_now = spacing(largest);
  o.step_after = spacing(static_cast<float>(extent));
  // Points that all coincide lose nothing either way; and points within
  // 0..1000, the coordinates of a plan or a drawing and of most test data,
  // are taken as the user laid them out.
  const bool plan = min_x >= 0 && min_y >= 0 && largest <= 1000.0f;
  o.far = extent > 0 && !plan && o.step_now >= 256.0f * o.step_after;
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
