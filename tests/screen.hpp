// A terminal's screen, as the bytes written to it leave it, for the tests
// of what the progress line leaves behind.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace screen_model {

// The lines shown after `bytes` on a terminal `width` columns wide (0: as
// wide as any line).  A carriage return goes back to the line's start, a
// line feed down a line, anything else is shown where the cursor is,
// which moves on.  A byte put in the last column sends the cursor to the
// next line at once, as a console does; a terminal that defers that wrap
// to the next byte shows the same for every write that stops short of
// the last column, so a screen clean here is clean there too.  Trailing
// blanks are dropped.
inline std::vector<std::string> screen(const std::string& bytes, std::size_t width = 0) {
  std::vector<std::string> lines(1);
  std::size_t row = 0;
  std::size_t col = 0;
  const auto down = [&] {
    ++row;
    if (lines.size() <= row) lines.emplace_back();
  };
  for (char c : bytes) {
    if (c == '\r') {
      col = 0;
    } else if (c == '\n') {
      down();
    } else {
      std::string& line = lines[row];
      if (line.size() <= col) line.resize(col + 1, ' ');
      line[col++] = c;
      if (width != 0 && col == width) {
        col = 0;
        down();
      }
    }
  }
  for (std::string& line : lines) line.erase(line.find_last_not_of(' ') + 1);
  return lines;
}

}  // namespace screen_model
