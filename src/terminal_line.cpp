#include "terminal_line.hpp"

#include <csignal>
#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace dmatrix {

namespace {

// What the line holds, read by a signal handler too (see line_place),
// and the terminal's width, 0 when it does not say; known once a line is
// drawn.
volatile std::sig_atomic_t shown = 0;
volatile std::sig_atomic_t cursor = 0;
volatile std::sig_atomic_t columns = 0;

// The terminal's width, asked once; a terminal made narrower during the
// run may then show a line twice.
std::size_t width() {
  static const std::size_t asked = [] {
    std::size_t w = 0;
#if defined(_WIN32)
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info) != 0) {
      w = static_cast<std::size_t>(info.srWindow.Right - info.srWindow.Left + 1);
    }
#else
    struct winsize size {};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0) w = size.ws_col;
#endif
    w = w < 1000 ? w : 1000;
    columns = static_cast<std::sig_atomic_t>(w);
    return w;
  }();
  return asked;
}

// Whether the run is the foreground job of the terminal that standard
// error is: a job in the background draws nothing, so that the line
// never lands on what the shell or another job shows.  A terminal that is
// not the run's own (standard error sent to another one) says no.  The
// job can be sent to the background between this and the write (Ctrl-Z,
// then bg): put_stderr keeps the write from stopping it.
// Async-signal-safe.
bool foreground() {
#if defined(_WIN32)
  return true;
#else
  const pid_t group = tcgetpgrp(STDERR_FILENO);
  return group != -1 && group == getpgrp();
#endif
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

void put_stderr(std::string_view text) {
#if !defined(_WIN32)
  // A terminal that stops background writers (stty tostop) lets a write
  // through from a job that holds SIGTTOU back, rather than stopping it.
  sigset_t ttou;
  sigset_t before;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  const bool held = sigprocmask(SIG_BLOCK, &ttou, &before) == 0;
#endif
  // Flushed at once: the Windows C runtime buffers a standard error that
  // is a file or a pipe, which would then hold every notice until the run
  // ends, and show it after a failure message said later.
  const std::size_t put = std::fwrite(text.data(), 1, text.size(), stderr);
  (void)put;
  std::fflush(stderr);
#if !defined(_WIN32)
  if (held) sigprocmask(SIG_SETMASK, &before, nullptr);
#endif
}

std::size_t text_columns(std::size_t width) {
  if (width == 0) return max_terminal_line;
  const std::size_t most = width > 3 ? width - 3 : 0;
  return most < max_terminal_line ? most : max_terminal_line;
}

std::size_t compose_draw(char* out, std::string_view text, std::size_t width, line_place& at) {
  // A carriage return, the text, blanks over what is left of a longer
  // line before it.
  const std::size_t most = text_columns(width);
  const std::size_t size = text.size() < most ? text.size() : most;
  const std::size_t blanks = at.shown > size ? at.shown - size : 0;
  out[0] = '\r';
  std::memcpy(out + 1, text.data(), size);
  std::memset(out + 1 + size, ' ', blanks);
  at.shown = size;
  if (at.cursor < size + blanks) at.cursor = size + blanks;
  return 1 + size + blanks;
}

std::size_t compose_erase(char* out, line_place& at) {
  if (at.shown == 0) return 0;
  const std::size_t count = at.shown;
  out[0] = '\r';
  std::memset(out + 1, ' ', count);
  out[1 + count] = '\r';
  at = {};
  return 2 + count;
}

std::size_t compose_erase_at_once(char* out, std::size_t width, line_place& at) {
  if (at.shown == 0) return 0;
  // The line, and the two columns of an echoed ^C after the cursor, short
  // of the terminal's last column.  No memset: async-signal-safe as it
  // stands.
  std::size_t count = at.cursor + 2;
  if (width >= 2 && count > width - 1) count = width - 1;
  out[0] = '\r';
  for (std::size_t k = 1; k <= count; ++k) out[k] = ' ';
  out[1 + count] = '\r';
  at = {};
  return 2 + count;
}

void draw_line(std::string_view text) {
  if (!foreground()) {
    shown = 0;
    cursor = 0;
    return;
  }
  // One write for the whole redraw, so that the terminal never shows it
  // half done.
  char line[max_line_bytes];
  line_place at{static_cast<std::size_t>(shown), static_cast<std::size_t>(cursor)};
  const std::size_t size = compose_draw(line, text, width(), at);
  // A signal during the write finds the longer of the two lines counted.
  shown = static_cast<std::sig_atomic_t>(size - 1);
  cursor = static_cast<std::sig_atomic_t>(at.cursor);
  put_stderr(std::string_view(line, size));
  shown = static_cast<std::sig_atomic_t>(at.shown);
}

void erase_line() {
  if (shown == 0) return;
  if (foreground()) {
    char line[max_line_bytes];
    line_place at{static_cast<std::size_t>(shown), static_cast<std::size_t>(cursor)};
    put_stderr(std::string_view(line, compose_erase(line, at)));
  }
  // Only once it is blanked: a signal before then blanks it itself.
  shown = 0;
  cursor = 0;
}

void erase_line_at_once() {
  if (shown == 0 || !foreground()) return;
  char line[max_line_bytes];
  line_place at{static_cast<std::size_t>(shown), static_cast<std::size_t>(cursor)};
  const std::size_t size = compose_erase_at_once(line, static_cast<std::size_t>(columns), at);
  shown = 0;
  cursor = 0;
#if defined(_WIN32)
  DWORD put = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), line, static_cast<DWORD>(size), &put, nullptr);
#else
  const ssize_t put = write(STDERR_FILENO, line, size);
  (void)put;
#endif
}

}  // namespace dmatrix
