#include "progress.hpp"

#include <chrono>

#include "terminal_line.hpp"
#include "units.hpp"

namespace dmatrix {

namespace {

using clock = std::chrono::steady_clock;

constexpr auto first_after = std::chrono::seconds(1);
constexpr auto redraw_every = std::chrono::milliseconds(250);

struct state {
  bool on = false;
  std::uint64_t base = 0;  // bytes in the file when the writing started
  std::uint64_t total = 0;
  clock::time_point start;
  clock::time_point due;  // the next redraw, not before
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

void put_progress(text_builder& t, std::uint64_t done, std::uint64_t total, double rate) {
  t.put("dmatrix.txt: ");
  put_bytes(t, done);
  const bool within = done <= total && total != 0;
  if (within) {
    t.put(" de ");
    put_bytes(t, total);
    t.put(" (");
    const double share = as_double(done) / as_double(total);
    // Cut, not rounded: 100% only once the total is written.
    t.put_uint(static_cast<unsigned>(share * 100.0));
    t.put("%)");
  } else {
    t.put(" gravados");
  }
  // A rate below one byte a second reads as 0 B/s and gives no time left.
  const double whole_rate = rate < 1.0 ? 0.0 : rate;
  t.put(", ");
  put_bytes(t, whole_rate < 1.8e19 ? static_cast<std::uint64_t>(whole_rate) : UINT64_MAX);
  t.put("/s");
  if (within && whole_rate > 0.0) {
    const double left = as_double(total - done) / whole_rate + 0.5;
    t.put(", faltam ");
    put_duration(t, left < 3.6e12 ? static_cast<std::uint64_t>(left) : 3600000000000);
  }
}

void start_progress(std::uint64_t done, std::uint64_t total) {
  state& s = now_writing;
  s.on = stderr_terminal();
  if (!s.on) return;
  s.base = done;
  s.total = total;
  s.start = clock::now();
  s.due = s.start + first_after;
}

void note_progress(std::uint64_t done) {
  state& s = now_writing;
  if (!s.on) return;
  const clock::time_point now = clock::now();
  if (now < s.due) return;
  s.due = now + redraw_every;
  const double seconds = std::chrono::duration<double>(now - s.start).count();
  const double rate = seconds > 0.0 ? as_double(done - s.base) / seconds : 0.0;
  char text[max_terminal_line + max_unit_text];
  text_builder line = build_in(text);
  put_progress(line, done, s.total, rate);
  draw_line(line.text());
}

void end_progress() {
  now_writing.on = false;
  erase_line();
}

}  // namespace dmatrix
