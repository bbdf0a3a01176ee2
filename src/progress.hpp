// How far the writing of dmatrix.txt has got, for a person at a terminal:
// once the distance lines have been written for about a second, one line
// on standard error, redrawn at most four times a second, gives the bytes
// written of the size the file will have, the share of the distance lines
// written, the rate and the time left, and it is erased when the file is
// closed.  Only where standard error is a terminal and while the run is
// its foreground job (terminal_line); elsewhere nothing is ever shown.
// It is looked at on each of the buffer's writes to the file, never on a
// line.
#pragma once

#include <cstddef>
#include <cstdint>

#include "text_builder.hpp"

namespace dmatrix {

// The writing of `lines` distance lines starts, with `bytes` bytes in the
// file; `sizes_exact` when the size of the file at the end is known to
// the byte (every line as short as a line can be), not only the least it
// will reach.
void start_progress(std::uint64_t bytes, std::uint64_t lines, bool sizes_exact);

// Whether the line can be shown at all (standard error a terminal), so
// that what only the line needs is worked out for it alone.
bool progress_wanted();

// Whether the line is due to be redrawn: never when it is not shown at
// all; otherwise a clock read.  When it says yes, draw_progress follows.
bool progress_due();

// The file now holds `bytes` bytes, the first `lines` distance lines among
// them, and it will hold `size` bytes at the end (at least, unless the
// sizes are exact): redraws the line.
void draw_progress(std::uint64_t bytes, std::uint64_t lines, std::uint64_t size);

// Erases the line, if shown, and shows no more.
void end_progress();

// What the line tells.
struct progress_figures {
  std::uint64_t bytes = 0;  // in the file
  std::uint64_t size = 0;   // the file's size at the end, or the least it will reach
  bool size_exact = true;
  std::uint64_t lines = 0;  // distance lines in the file
  std::uint64_t total_lines = 0;
  double rate = 0;       // bytes a second
  double line_rate = 0;  // distance lines a second
};

// Puts the text of the line: the bytes of the size ("pelo menos", at
// least, before a size that is not exact), the share of the distance
// lines, the rate, and the time left at the lines' rate.  At most
// max_terminal_line characters, but for a size that is not exact with ten
// hours or more left (draw_line cuts it to the terminal).
void put_progress(text_builder& t, const progress_figures& f);

}  // namespace dmatrix
