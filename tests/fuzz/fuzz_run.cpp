// A whole run over an arbitrary coord.txt, against a slow model of the
// rules.  The bytes become a file in memory that the tool's own reader
// opens by name, and the tool's output is read back from another.  The
// model reads with the reference scanner (the data ending at the first
// Ctrl-Z), takes each root from the plain iteration and writes each line
// with the reference formatter (past the first 2000 distinct values with
// the plain formatter, which the exhaustive tests hold equal to the
// reference on every float), while the tool goes its own fast ways.  At
// most 300 points are read: enough for a row to span more than one of the
// blocks the distances are computed in, few enough to keep an input quick.
// Inputs where a squared distance is not a number would end the process,
// and are not written.

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "coord_file.hpp"
#include "coord_notice.hpp"
#include "fail.hpp"
#include "dmatrix_file.hpp"
#include "newton_sqrt.hpp"
#include "fixed_point.hpp"
#include "pair_loop.hpp"
#include "reference.hpp"
#include "run.hpp"

namespace {

constexpr std::int32_t max_points = 300;

[[noreturn]] void mismatch(const char* what) {
  std::fprintf(stderr, "run mismatch: %s\n", what);
  std::abort();
}

// The reference reader: offsets into the data, a read stopping at its
// first value that cannot be taken.  It also keeps, from the rules alone,
// the first place where the text is not what the reads expect (a value
// not read, text that runs on into a byte that is no white space, an
// exponent marker with no digit after it, data after a count of 0, a
// number after the last point) and what the reads after it did.  A value
// whose text is whole and right is still one such place when it is not
// what its text says: a real read as an infinity, a negative count.
struct model_odd {
  dmatrix::slip kind = dmatrix::slip::none;
  std::int64_t value = -1;
  std::size_t offset = 0;
  bool later = false;
  bool next_took = false;
  bool went_on = false;
  bool line_start = false;  // a number after the points: a line ends before it
};

bool model_space(unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

struct model_reader {
  const unsigned char* p;
  std::size_t n;
  std::size_t at = 0;
  model_odd odd;
  std::int64_t value = 0;  // the next value's place in the order of reading

  std::size_t skip() const {
    std::size_t k = at;
    while (k < n && model_space(p[k])) ++k;
    return k;
  }
  std::vector<std::size_t> taken;  // the first byte of each token a read took

  // Keeps the first slip of a read from `start` (its token's first
  // byte) to `at`, whose value, when taken, is not what its whole text
  // says (`lost`: an infinity, a wrapped integer, a negative count); or
  // counts it as a read after that place.
  void account(bool ok, std::size_t start, dmatrix::slip lost = dmatrix::slip::none) {
    const std::int64_t v = value++;
    if (ok) taken.push_back(start);
    if (odd.kind != dmatrix::slip::none) {
      if (!odd.later) odd.next_took = ok;
      odd.later = true;
      if (ok) odd.went_on = true;
      return;
    }
    if (!ok) {
      odd.value = v;
      if (at > start) {
        odd.kind = dmatrix::slip::failed;
        odd.offset = start;
      } else {
        odd.kind = start == n ? dmatrix::slip::ended : dmatrix::slip::failed;
        odd.offset = start;
      }
      return;
    }
    // A real of the longest a token may be is cut where the byte after it
    // is one the token would have taken: a digit, a point where it has
    // none, a marker after the mantissa, a sign right after the marker.
    // Else a token that ends in a marker, or in a marker and its sign, has
    // an exponent with no digits (a taken token's sign at its end can only
    // be the exponent's).
    const std::size_t len = at - start;
    const auto marker = [&](std::size_t k) { return p[k] == 'e' || p[k] == 'E'; };
    const auto digit = [&](std::size_t k) { return p[k] >= '0' && p[k] <= '9'; };
    bool cut = false;
    if (len == static_cast<std::size_t>(dmatrix::max_real_token) && at < n) {
      std::size_t m = start;
      bool point = false;
      for (; m < at && !marker(m); ++m) {
        if (p[m] == '.') point = true;
      }
      cut = m == at ? digit(at) || marker(at) || (p[at] == '.' && !point)
                    : digit(at) || (m + 1 == at && (p[at] == '+' || p[at] == '-'));
    }
    if (cut) {
      odd = {dmatrix::slip::cut, v, at};
    } else if (len >= 1 && marker(at - 1)) {
      odd = {dmatrix::slip::bare_exponent, v, at - 1};
    } else if (len >= 2 && (p[at - 1] == '+' || p[at - 1] == '-') && marker(at - 2)) {
      odd = {dmatrix::slip::bare_exponent, v, at - 2};
    } else if (at < n && !model_space(p[at])) {
      odd = {dmatrix::slip::ran_on, v, at};
    } else if (lost != dmatrix::slip::none) {
      odd = {lost, v, start};
    }
  }
  bool real(float& v) {
    const std::size_t start = skip();
    const auto r = dmatrix::ref::scan_real(p + at, n - at);
    at += r.consumed;
    if (r.ok) v = std::bit_cast<float>(r.bits);
    account(r.ok, start, r.ok && std::isinf(v) ? dmatrix::slip::infinite : dmatrix::slip::none);
    return r.ok;
  }
  bool integer(std::int32_t& v) {
    const std::size_t start = skip();
    const auto r = dmatrix::ref::scan_int(p + at, n - at);
    at += r.consumed;
    if (r.ok) v = r.value;
    // The text's magnitude, held once past any 32-bit value: beyond the
    // range of a 32-bit signed integer, it wrapped.
    std::uint64_t mag = 0;
    bool neg = false;
    for (std::size_t k = start; k < at; ++k) {
      if (p[k] == '-') neg = true;
      if (p[k] >= '0' && p[k] <= '9' && mag < (std::uint64_t{1} << 40)) mag = mag * 10 + (p[k] - '0');
    }
    const bool wrapped = mag > (neg ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1);
    account(r.ok, start,
            !r.ok                                      ? dmatrix::slip::none
            : wrapped                                  ? dmatrix::slip::wrapped
            : value == dmatrix::count_value && v < 0 ? dmatrix::slip::negative_count
                                                       : dmatrix::slip::none);
    return r.ok;
  }
  // With a count of 0 the data after the header is looked at.
  void past_empty_header() {
    const std::size_t k = skip();
    if (odd.kind == dmatrix::slip::none && k < n) odd = {dmatrix::slip::extra, dmatrix::x_value(0), k};
  }
  // After the last point the next token is scanned, filling nothing: a
  // number there follows the points.
  void past_points(std::int32_t points) {
    const std::size_t k = skip();
    if (odd.kind != dmatrix::slip::none || points <= 0 || k == n || !dmatrix::ref::scan_real(p + k, n - k).ok) return;
    odd = {dmatrix::slip::surplus, dmatrix::x_value(points), k};
    for (std::size_t j = at; j < k; ++j) {
      if (p[j] == '\n' || p[j] == '\r') odd.line_start = true;
    }
    if (odd.line_start) return;
    // The numbers on the rest of the line count towards its layout: the
    // first from its digit on, after the sign and point looked at, each
    // up to one that runs on into text, or the line's end.
    std::size_t j = k;
    if (p[j] == '+' || p[j] == '-') ++j;
    if (j < n && p[j] == '.') ++j;
    for (;;) {
      while (j < n && model_space(p[j]) && p[j] != '\n' && p[j] != '\r') ++j;
      if (j == n || p[j] == '\n' || p[j] == '\r') return;
      const auto r = dmatrix::ref::scan_real(p + j, n - j);
      if (!r.ok) return;
      taken.push_back(j);
      const std::size_t start = j;
      j += r.consumed;
      const bool bare = p[j - 1] == 'e' || p[j - 1] == 'E' ||
                        (j - start >= 2 && (p[j - 1] == '+' || p[j - 1] == '-'));
      if (bare || j - start == static_cast<std::size_t>(dmatrix::max_real_token) || (j < n && !model_space(p[j]))) {
        // Text that runs on, or may be cut, ends the count.
        return;
      }
    }
  }

  // The first line that breaks a header line of three values and lines
  // of two, as the lines of the tokens taken show it: its number, its
  // values and the offset of its first byte; a line ends at LF, CR LF or
  // CR alone.
  struct layout_break {
    bool broken = false;
    std::uint64_t line = 0, values = 0, offset = 0;
  };
  layout_break layout() const {
    std::vector<std::uint64_t> line_of(n + 1), start_of(n + 1);
    std::uint64_t line = 1, begin = 0;
    for (std::size_t k = 0; k <= n; ++k) {
      line_of[k] = line;
      start_of[k] = begin;
      if (k < n && (p[k] == '\n' || (p[k] == '\r' && (k + 1 == n || p[k + 1] != '\n')))) {
        ++line;
        begin = k + 1;
      }
    }
    layout_break b;
    std::size_t t = 0;
    bool header = true;
    while (t < taken.size()) {
      const std::uint64_t l = line_of[taken[t]];
      std::uint64_t values = 0;
      while (t < taken.size() && line_of[taken[t]] == l) {
        ++values;
        ++t;
      }
      if (values != (header ? 3u : 2u)) {
        b = {true, l, values, start_of[taken[t - 1]]};
        return b;
      }
      header = false;
    }
    return b;
  }
};

std::string int_text(std::int32_t v) {
  char t[16];
  std::snprintf(t, sizeof t, "%d", static_cast<int>(v));
  return t;
}

int coord_fd() {
  static const int fd = memfd_create("coord.txt", 0);
  if (fd < 0) mismatch("no memory file");
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The model's view of the data: it ends at the first Ctrl-Z.
  const auto* stop = static_cast<const std::uint8_t*>(std::memchr(data, 0x1A, size));
  model_reader m{data, stop == nullptr ? size : static_cast<std::size_t>(stop - data), 0, {}, 0, {}};
  std::int32_t n = 0, aux_int = 0;
  float aux_real = 0.0f;
  int header_values = 0;
  if (m.integer(n) && ++header_values && m.integer(aux_int) && ++header_values && m.real(aux_real)) {
    ++header_values;
    if (n == 0) m.past_empty_header();
  }
  const std::int32_t count = n < 0 ? 0 : std::min(n, max_points);
  std::vector<float> mx(static_cast<std::size_t>(count)), my(static_cast<std::size_t>(count));
  std::int32_t whole = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    m.value = dmatrix::x_value(i);
    if (m.real(mx[static_cast<std::size_t>(i)]) && m.real(my[static_cast<std::size_t>(i)])) ++whole;
  }
  m.past_points(count);

  // The tool's reader, on the same bytes as a file.
  const int fd = coord_fd();
  if (ftruncate(fd, 0) != 0 || (size != 0 && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))) {
    mismatch("cannot fill the memory file");
  }
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  static dmatrix::coord_file input;
  dmatrix::open_coords(input, path);
  std::int32_t rn = 0, raux_int = 0;
  float raux_real = 0.0f;
  dmatrix::reading_report report;
  dmatrix::read_header(input, report, rn, raux_int, raux_real);
  if (rn != n || raux_int != aux_int || std::bit_cast<std::uint32_t>(raux_real) != std::bit_cast<std::uint32_t>(aux_real)) {
    mismatch("header values");
  }
  float* cx = dmatrix::obtain_coords(count, "cx");
  float* cy = dmatrix::obtain_coords(count, "cy");
  dmatrix::read_points(input, report, count, cx, cy);
  dmatrix::close_coords(input);

  // The report against the model: the counts, the slip, and whether
  // the reads after it stopped or went on; then what the notice says of
  // them, its places given as byte numbers.
  const model_odd& want_odd = m.odd;
  const dmatrix::slip_place& got_odd = report.first;
  if (report.header_values != header_values || report.points != whole) mismatch("values taken");
  if (got_odd.kind != want_odd.kind) mismatch("kind of the slip");
  if (want_odd.kind == dmatrix::slip::wrapped) {
    std::size_t end = want_odd.offset;
    if (data[end] == '+' || data[end] == '-') ++end;
    while (end < size && data[end] >= '0' && data[end] <= '9') ++end;
    if (got_odd.became_int != (want_odd.value == dmatrix::count_value ? n : aux_int) ||
        got_odd.length != end - want_odd.offset) {
      mismatch("what a wrapped integer became");
    }
  }
  const auto want_layout = m.layout();
  const dmatrix::layout_report& got_layout = report.lines_layout;
  if ((got_layout.kind != dmatrix::layout::usual) != want_layout.broken ||
      (want_layout.broken && (got_layout.line != want_layout.line || got_layout.values != want_layout.values ||
                              got_layout.offset != want_layout.offset))) {
    mismatch("layout of the lines");
  }
  if (want_odd.kind != dmatrix::slip::none) {
    if (got_odd.value != want_odd.value || got_odd.offset != want_odd.offset) mismatch("slip");
    const bool whole = !dmatrix::in_text(want_odd.kind);
    const int byte = want_odd.kind == dmatrix::slip::ended || whole ? -1 : data[want_odd.offset];
    if (got_odd.byte != byte) mismatch("odd byte");
    if (report.later != want_odd.later || report.went_on != want_odd.went_on) mismatch("reads after the slip");
    if (want_odd.kind == dmatrix::slip::surplus && got_odd.line_start != want_odd.line_start) mismatch("line start");
    if (report.later && report.next_took != want_odd.next_took) mismatch("the read right after the slip");
    static dmatrix::notice_text notice;
    dmatrix::compose_notice(report, dmatrix::place_finder{}, notice);
    const std::string_view text(notice.text, notice.size);
    // After a value whose text was whole, only that the reads stopped
    // is told; what became of a cut real's rest only when the read right
    // after it took a value there; an infinity with its sign.
    const bool told = want_odd.kind != dmatrix::slip::ended && want_odd.kind != dmatrix::slip::extra && want_odd.later;
    if ((text.find(dmatrix::later_went_on.pt) != std::string_view::npos) != (told && !whole && want_odd.went_on) ||
        (text.find(dmatrix::later_stopped.pt) != std::string_view::npos) != (told && !want_odd.went_on)) {
      mismatch("notice: stopped or went on");
    }
    // The last words: the values not read are 0 only where one was not.
    const auto ends_with = [&text](const dmatrix::sentence& s) {
      return text.size() > s.pt.size() && text.substr(text.size() - s.pt.size() - 1) == std::string(s.pt) + "\n";
    };
    const bool unread = report.header_values < 3 || (report.n > 0 && report.points < report.n);
    if (want_odd.kind == dmatrix::slip::surplus ? !ends_with(dmatrix::last_unused)
        : want_odd.kind == dmatrix::slip::extra ? !ends_with(dmatrix::last_unused_extra)
                                                : ends_with(dmatrix::last_unread) != unread)
      mismatch("notice: last words");
    if ((text.find(dmatrix::hint_long_rest.pt) != std::string_view::npos) !=
        (want_odd.kind == dmatrix::slip::cut && want_odd.later && want_odd.next_took)) {
      mismatch("notice: the rest of a cut real");
    }
    if (want_odd.kind == dmatrix::slip::infinite) {
      const std::string became = std::string(", e foi lido como ") + (data[want_odd.offset] == '-' ? "-" : "+") +
                                 "infinito.";
      if (text.find(became) == std::string_view::npos) mismatch("notice: what the value became");
    }
    if (want_odd.kind != dmatrix::slip::ended &&
        text.find(" no byte numero " + std::to_string(want_odd.offset + 1) + " do arquivo") == std::string_view::npos) {
      mismatch("notice: place");
    }
  }
  for (std::int32_t i = 0; i < count; ++i) {
    const auto k = static_cast<std::size_t>(i);
    if (std::bit_cast<std::uint32_t>(cx[i]) != std::bit_cast<std::uint32_t>(mx[k]) ||
        std::bit_cast<std::uint32_t>(cy[i]) != std::bit_cast<std::uint32_t>(my[k])) {
      mismatch("coordinates");
    }
  }

  // The model's output; a squared distance that is not a number ends the
  // run, which a fuzzer cannot follow.
  std::string want = int_text(n) + " " + int_text(aux_int) + " " + dmatrix::ref::format_fixed(aux_real, 11, 3) + "\r\n";
  std::unordered_map<std::uint32_t, std::string> lines;
  bool ends = false;
  for (std::int32_t i = 0; i + 1 < count && !ends; ++i) {
    for (std::int32_t j = i + 1; j < count; ++j) {
      const double dx = static_cast<double>(mx[static_cast<std::size_t>(i)]) - mx[static_cast<std::size_t>(j)];
      const double dy = static_cast<double>(my[static_cast<std::size_t>(i)]) - my[static_cast<std::size_t>(j)];
      const float s = static_cast<float>(dx * dx + dy * dy);
      if (std::isnan(s)) {
        ends = true;
        break;
      }
      // The reference formatter is slow; past the first lines of an input
      // the plain formatter, which the exhaustive tests check against it on
      // every float, keeps a large input quick.
      const std::uint32_t key = std::bit_cast<std::uint32_t>(s);
      auto line = lines.find(key);
      if (line == lines.end()) {
        const float d = dmatrix::newton_sqrt_plain(s);
        std::string text;
        if (lines.size() < 2000) {
          text = dmatrix::ref::format_fixed(d, 12, 5);
        } else {
          char buf[dmatrix::max_number_text];
          text.assign(buf, dmatrix::format_fixed(buf, d, 12, 5));
        }
        line = lines.emplace(key, text + "\r\n").first;
      }
      want += line->second;
    }
  }
  if (!ends) {
    // dmatrix.txt is a second file in memory, written through a stream as
    // the tool opens it.
    static const int out_fd = memfd_create("dmatrix.txt", 0);
    if (out_fd < 0 || ftruncate(out_fd, 0) != 0 || lseek(out_fd, 0, SEEK_SET) != 0) mismatch("no output file");
    std::FILE* file = fdopen(dup(out_fd), "wb");
    if (file == nullptr) mismatch("no output stream");
    dmatrix::dmatrix_file out;
    // A buffer that holds a few blocks of lines (of 256, in the run), and
    // pieces to write, of sizes the input picks: the lines of an input then
    // cross their ends many times, at every place in a line and a block.
    dmatrix::attach_dmatrix(out, file, 2 * 256 * dmatrix::line_room + size % 8192, 1 + size % 4099);
    dmatrix::write_header(out, rn, raux_int, raux_real);
    dmatrix::write_distances(out, count, cx, cy);
    dmatrix::close_dmatrix(out);
    std::string got(want.size() + 1, '\0');
    const ssize_t len = pread(out_fd, got.data(), got.size(), 0);
    if (len < 0) mismatch("cannot read the output back");
    got.resize(static_cast<std::size_t>(len));
    if (got != want) mismatch("dmatrix.txt bytes");
  }
  std::free(cy);
  std::free(cx);
  return 0;
}
