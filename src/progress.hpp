// How far the writing of dmatrix.txt has got, for a person at a terminal:
// once the distance lines have been written for about a second, one line
// on standard error, redrawn at most four times a second, gives the bytes
// written of the total, as a percentage, the rate and the time left, and
// it is erased when the file is closed.  Only where standard error is a
// terminal (terminal_line); elsewhere nothing is ever shown.  It is
// looked at on each of the buffer's writes to the file, never on a line.
#pragma once

#include <cstddef>
#include <cstdint>

#include "text_builder.hpp"

namespace dmatrix {

// The writing starts with `done` bytes in the file; it will hold at least
// `total` bytes at the end.
void start_progress(std::uint64_t done, std::uint64_t total);

// The file now holds `done` bytes: redraws the line when it is due.
void note_progress(std::uint64_t done);

// Erases the line, if shown, and shows no more.
void end_progress();

// Puts the text of the line: `done` of at least `total` bytes, `rate`
// bytes a second; past the total (lines longer than the shortest), the
// bytes and the rate alone.  At most max_terminal_line characters.
void put_progress(text_builder& t, std::uint64_t done, std::uint64_t total, double rate);

}  // namespace dmatrix
