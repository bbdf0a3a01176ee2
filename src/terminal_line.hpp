// One line of standard error redrawn in place, for a person watching a
// long run: shown only where standard error is a terminal (a console on
// Windows), never in a file or a pipe that a caller reads, and only while
// the run is the terminal's foreground job.  Drawn with a carriage return
// and blanks alone, which every terminal and console understands; a line
// is cut to three less than the terminal's width, so that neither it nor
// the ^C the terminal echoes after it ever reaches the last column, where
// a console wraps at once and a carriage return could no longer reach
// the start of the text.
// What is written is never checked: a terminal that has gone away does
// not change the run.
#pragma once

#include <cstddef>
#include <string_view>

namespace dmatrix {

// Whether standard error is a terminal; asked once, then remembered.
bool stderr_terminal();

// Writes `text` on standard error, whether it can be written or not, and
// at once: it reaches a file or a pipe before anything said later.  The
// terminal's job control never stops the run for it: a job in the
// background whose terminal stops the jobs that write to it (stty tostop)
// has its write go through instead, SIGTTOU held back while it is made.
void put_stderr(std::string_view text);

// Writes `text` (no line end, at most max_terminal_line characters, fewer
// on a narrower terminal) over the line drawn before, if any, when the
// run is the foreground job of the terminal that standard error is (asked
// at each call); otherwise nothing, and the line drawn before is left to
// the terminal, which has moved on.
void draw_line(std::string_view text);

inline constexpr std::size_t max_terminal_line = 78;

// Blanks out the line drawn and puts the cursor back at its start, so
// that what follows begins on a clean line; nothing when none is shown,
// or when the run is no longer the terminal's foreground job.
void erase_line();

// The same from a signal handler or a console handler: async-signal-safe,
// one write of its own; it blanks the line's whole room, so that what
// the terminal echoed after the line (the ^C of a Ctrl-C) goes too.
void erase_line_at_once();

// The bytes the three calls above write, composed apart from any
// terminal, so that what they leave on a screen of any width can be
// checked.  `width` is the terminal's (0 when it does not say) and `at`
// what the writes before left on it, which each updates; each puts its
// bytes at `out`, room for max_line_bytes, and returns their count (0:
// nothing to write).
struct line_place {
  // The columns that may hold the line's text, 0 when none is shown, and
  // the furthest column the cursor was left at since the line was first
  // drawn, where the terminal echoes what is typed (a ^C).
  std::size_t shown = 0;
  std::size_t cursor = 0;
};

inline constexpr std::size_t max_line_bytes = 2 + max_terminal_line + 2;

// The most a line may hold on a terminal `width` columns wide.
std::size_t text_columns(std::size_t width);

std::size_t compose_draw(char* out, std::string_view text, std::size_t width, line_place& at);
std::size_t compose_erase(char* out, line_place& at);
std::size_t compose_erase_at_once(char* out, std::size_t width, line_place& at);

}  // namespace dmatrix
