#include "progress.hpp"

#include <chrono>

#include "catalog.hpp"
#include "terminal_line.hpp"
#include "units.hpp"

namespace dmatrix {

namespace {

using clock = std::chrono::steady_clock;

constexpr auto first_after = std::chrono::seconds(1);
constexpr auto redraw_every = std::chrono::milliseconds(250);

struct state {
  bool on = false;
  bool sizes_exact = true;
  std::uint64_t lines = 0;  // distance lines in all
  std::uint64_t base = 0;   // bytes in the file when the writing started
  clock::time_point start;
  clock::time_point due;  // the next redraw, not before
  clock::time_point now;  // when progress_due last said yes
};

state now_writing;

// A count as a double, from its two 32-bit halves: each converts exactly,
// and the sum rounds once.  A 64-bit unsigned number converted directly
// would take the x87 unit on 32-bit x86, which the program's arithmetic
// never uses.
double as_double(std::uint64_t v) {
  return static_cast<double>(static_cast<std::uint32_t>(v >> 32)) * 4294967296.0 +
         static_cast<double>(static_cast<std::uint32_t>(v));
}

}  // namespace

void put_progress(text_builder& t, const progress_figures& f) {
  // Each figure in a text of its own, then the line's one sentence.
  const auto in_units = [](char (&buf)[max_unit_text], std::uint64_t bytes) {
    text_builder u = build_in(buf);
    put_bytes(u, bytes);
    return u.text();
  };
  char written[max_unit_text];
  char size[max_unit_text];
  char rate[max_unit_text];
  char left[max_unit_text];
  // The share of the lines, cut rather than rounded: 100% only once the
  // last line is in the file.
  const std::uint64_t lines = f.lines < f.total_lines ? f.lines : f.total_lines;
  const double share = f.total_lines == 0 ? 1.0 : as_double(lines) / as_double(f.total_lines);
  // A rate below one byte a second reads as 0 B/s.
  const double whole_rate = f.rate < 1.0 ? 0.0 : f.rate;
  // No time left before a line is in: there is no rate of lines to go by.
  const bool timed = f.line_rate > 0.0;
  text_builder l = build_in(left);
  if (timed) {
    const double to_go = as_double(f.total_lines - lines) / f.line_rate + 0.5;
    put_duration(l, to_go < 3.6e12 ? static_cast<std::uint64_t>(to_go) : 3600000000000);
  }
  const sentence& line = f.size_exact ? (timed ? progress_left : progress_start)
                                      : (timed ? progress_least_left : progress_least_start);
  fill(t, line,
       {{"written", in_units(written, f.bytes)},
        {"size", in_units(size, f.size)},
        {"share", static_cast<unsigned>(share * 100.0)},
        {"rate", in_units(rate, whole_rate < 1.8e19 ? static_cast<std::uint64_t>(whole_rate) : UINT64_MAX)},
        {"left", l.text()}});
}

bool progress_wanted() { return stderr_terminal(); }

void start_progress(std::uint64_t bytes, std::uint64_t lines, bool sizes_exact) {
  state& s = now_writing;
  s.on = stderr_terminal() && lines != 0;
  if (!s.on) return;
  s.sizes_exact = sizes_exact;
  s.lines = lines;
  s.base = bytes;
  s.start = clock::now();
  s.due = s.start + first_after;
}

bool progress_due() {
  state& s = now_writing;
  if (!s.on) return false;
  const clock::time_point now = clock::now();
  if (now < s.due) return false;
  s.due = now + redraw_every;
  s.now = now;
  return true;
}

void draw_progress(std::uint64_t bytes, std::uint64_t lines, std::uint64_t size) {
  state& s = now_writing;
  if (!s.on) return;
  const double seconds = std::chrono::duration<double>(s.now - s.start).count();
  progress_figures f;
  f.bytes = bytes;
  f.size = size;
  f.size_exact = s.sizes_exact;
  f.lines = lines;
  f.total_lines = s.lines;
  if (seconds > 0.0) {
    f.rate = as_double(bytes - s.base) / seconds;
    f.line_rate = as_double(lines) / seconds;
  }
  char text[max_terminal_line + max_unit_text];
  text_builder line = build_in(text);
  put_progress(line, f);
  draw_line(line.text());
}

void end_progress() {
  now_writing.on = false;
  erase_line();
}

}  // namespace dmatrix
