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

// What the line holds, read by a signal handler too: the columns that may
// hold its text (0 when no line is shown), and the furthest column the
// cursor was left at since it was first drawn, where the terminal echoes
// what is typed (a ^C).
volatile std::sig_atomic_t shown = 0;
volatile std::sig_atomic_t cursor = 0;
// The terminal's width, 0 when it does not say; known once a line is drawn.
volatile std::sig_atomic_t columns = 0;

// The most a line may hold on this terminal: one less than its width, so
// that the cursor never wraps to the next line, where a carriage return
// could no longer reach the start of the text.  Asked once; a terminal
// made narrower during the run may then show a line twice.
std::size_t room() {
  static const std::size_t most = [] {
    std::size_t width = 0;
#if defined(_WIN32)
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info) != 0) {
      width = static_cast<std::size_t>(info.srWindow.Right - info.srWindow.Left + 1);
    }
#else
    struct winsize size {};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0) width = size.ws_col;
#endif
    columns = static_cast<std::sig_atomic_t>(width < 1000 ? width : 1000);
    // A terminal that does not say keeps the whole line.
    return width < 2 || width > max_terminal_line ? max_terminal_line : width - 1;
  }();
  return most;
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

void draw_line(std::string_view text) {
  if (!foreground()) {
    shown = 0;
    cursor = 0;
    return;
  }
  // One write for the whole redraw, so that the terminal never shows it
  // half done: a carriage return, the text, blanks over what is left of
  // a longer line before it.
  char line[1 + 2 * max_terminal_line];
  const std::size_t most = room();
  const std::size_t size = text.size() < most ? text.size() : most;
  const std::size_t before = static_cast<std::size_t>(shown);
  const std::size_t blanks = before > size ? before - size : 0;
  line[0] = '\r';
  std::memcpy(line + 1, text.data(), size);
  std::memset(line + 1 + size, ' ', blanks);
  // A signal during the write finds the longer of the two lines counted.
  shown = static_cast<std::sig_atomic_t>(size + blanks);
  if (static_cast<std::size_t>(cursor) < size + blanks)
    cursor = static_cast<std::sig_atomic_t>(size + blanks);
  put_stderr(std::string_view(line, 1 + size + blanks));
  shown = static_cast<std::sig_atomic_t>(size);
}

void erase_line() {
  const std::size_t count = static_cast<std::size_t>(shown);
  if (count == 0) return;
  if (foreground()) {
    char line[2 + max_terminal_line];
    line[0] = '\r';
    std::memset(line + 1, ' ', count);
    line[1 + count] = '\r';
    put_stderr(std::string_view(line, 2 + count));
  }
  // Only once it is blanked: a signal before then blanks it itself.
  shown = 0;
  cursor = 0;
}

void erase_line_at_once() {
  if (shown == 0 || !foreground()) return;
  // The line, and the two columns of an echoed ^C after the cursor, short
  // of the terminal's last column.
  std::size_t count = static_cast<std::size_t>(cursor) + 2;
  const std::size_t width = static_cast<std::size_t>(columns);
  if (width >= 2 && count > width - 1) count = width - 1;
  char line[2 + max_terminal_line + 2];
  line[0] = '\r';
  for (std::size_t k = 1; k <= count; ++k) line[k] = ' ';
  line[1 + count] = '\r';
  shown = 0;
  cursor = 0;
#if defined(_WIN32)
  DWORD put = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), line, static_cast<DWORD>(2 + count), &put, nullptr);
#else
  const ssize_t put = write(STDERR_FILENO, line, 2 + count);
  (void)put;
#endif
}

}  // namespace dmatrix
