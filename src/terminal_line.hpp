// One line of standard error redrawn in place, for a person watching a
// long run: shown only where standard error is a terminal (a console on
// Windows), never in a file or a pipe that a caller reads.  Drawn with a
// carriage return and blanks alone, which every terminal and console
// understands; a line is cut to one less than the terminal's width, so
// that it never wraps.
// What is written is never checked: a terminal that has gone away does
// not change the run.
#pragma once

#include <string_view>

namespace dmatrix {

// Whether standard error is a terminal; asked once, then remembered.
bool stderr_terminal();

// Writes `text` (no line end, at most max_terminal_line characters, fewer
// on a narrower terminal) over the line drawn before, if any.
void draw_line(std::string_view text);

inline constexpr std::size_t max_terminal_line = 78;

// Blanks out the line drawn and puts the cursor back at its start, so
// that what follows begins on a clean line; nothing when none is shown.
void erase_line();

}  // namespace dmatrix
