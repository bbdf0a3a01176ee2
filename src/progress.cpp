#include "progress.hpp"

#include <charconv>
#include <chrono>
#include <cstring>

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

char* put(char* out, const char* text) {
  const std::size_t size = std::strlen(text);
  std::memcpy(out, text, size);
  return out + size;
}

}  // namespace

std::size_t progress_text(char* out, std::uint64_t done, std::uint64_t total, double rate) {
  char* p = put(out, "dmatrix.txt: ");
  p = format_bytes(p, done);
  const bool within = done <= total && total != 0;
  if (within) {
    p = put(p, " de ");
    p = format_bytes(p, total);
    p = put(p, " (");
    const double share = static_cast<double>(done) / static_cast<double>(total);
    // Cut, not rounded: 100% only once the total is written.
    const int percent = static_cast<int>(share * 100.0);
    p = std::to_chars(p, p + 3, percent).ptr;
    p = put(p, "%)");
  } else {
    p = put(p, " gravados");
  }
  // A rate below one byte a second reads as 0 B/s and gives no time left.
  const double whole_rate = rate < 1.0 ? 0.0 : rate;
  p = put(p, ", ");
  p = format_bytes(p, whole_rate < 1.8e19 ? static_cast<std::uint64_t>(whole_rate) : UINT64_MAX);
  p = put(p, "/s");
  if (within && whole_rate > 0.0) {
    const double left = static_cast<double>(total - done) / whole_rate + 0.5;
    p = put(p, ", faltam ");
    p = format_duration(p, left < 3.6e12 ? static_cast<std::uint64_t>(left) : 3600000000000);
  }
  return static_cast<std::size_t>(p - out);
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
  const double rate = seconds > 0.0 ? static_cast<double>(done - s.base) / seconds : 0.0;
  char text[max_terminal_line + max_unit_text];
  draw_line(std::string_view(text, progress_text(text, done, s.total, rate)));
}

void end_progress() {
  now_writing.on = false;
  erase_line();
}

}  // namespace dmatrix
