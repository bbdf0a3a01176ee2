#include "terminal_line.hpp"

#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace dmatrix {

namespace {

std::size_t shown = 0;  // the length of the line on the terminal, 0 when none

// The most a line may hold on this terminal: one less than its width, so
// that the cursor never wraps to the next line, where a carriage return
// could no longer reach the start of the text.  Asked once; a terminal
// made narrower during the run may then show a line twice.
std::size_t room() {
  static const std::size_t most = [] {
    std::size_t columns = 0;
#if defined(_WIN32)
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info) != 0) {
      columns = static_cast<std::size_t>(info.srWindow.Right - info.srWindow.Left + 1);
    }
#else
    struct winsize size {};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0) columns = size.ws_col;
#endif
    // A terminal that does not say keeps the whole line.
    return columns < 2 || columns > max_terminal_line ? max_terminal_line : columns - 1;
  }();
  return most;
}

void put(const char* text, std::size_t size) {
  const std::size_t put = std::fwrite(text, 1, size, stderr);
  (void)put;
}

}  // namespace

bool stderr_terminal() {
  static const bool terminal = [] {
#if defined(_WIN32)
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
#else
    return isatty(STDERR_FILENO) == 1;
#endif
  }();
  return terminal;
}

void draw_line(std::string_view text) {
  // One write for the whole redraw, so that the terminal never shows it
  // half done: a carriage return, the text, blanks over what is left of
  // a longer line before it.
  char line[1 + 2 * max_terminal_line];
  const std::size_t size = text.size() < room() ? text.size() : room();
  const std::size_t blanks = shown > size ? shown - size : 0;
  line[0] = '\r';
  std::memcpy(line + 1, text.data(), size);
  std::memset(line + 1 + size, ' ', blanks);
  put(line, 1 + size + blanks);
  shown = size;
}

void erase_line() {
  if (shown == 0) return;
  char line[2 + max_terminal_line];
  line[0] = '\r';
  std::memset(line + 1, ' ', shown);
  line[1 + shown] = '\r';
  put(line, 2 + shown);
  shown = 0;
}

}  // namespace dmatrix
