#include "signals.hpp"

#if defined(_WIN32)
#include <windows.h>
#else
#include <signal.h>
#endif

#include "dmatrix_file.hpp"
#include "terminal_line.hpp"

namespace dmatrix {

#if defined(_WIN32)

namespace {

// The next handler, the system's own, ends the process.
BOOL WINAPI erase_on_break(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) erase_line_at_once();
  return FALSE;
}

}  // namespace

void end_cleanly_on_signals() {
  // Only a console shows the progress line, the one thing this erases.
  if (stderr_terminal()) SetConsoleCtrlHandler(erase_on_break, TRUE);
}

#else

namespace {

constexpr int ended_by[] = {SIGINT, SIGTERM, SIGHUP};

// Both steps are async-signal-safe: each one write or two calls on a
// descriptor, from values set before the line was drawn or the blocks
// asked for.  The signal raised again is held back until the handler
// returns, and then ends the run.
void clean_up_and_end(int sig) {
  erase_line_at_once();
  give_back_blocks_at_once();
  struct sigaction end {};
  end.sa_handler = SIG_DFL;
  sigemptyset(&end.sa_mask);
  sigaction(sig, &end, nullptr);
  raise(sig);
}

}  // namespace

void end_cleanly_on_signals() {
  // The other two signals, and SIGTTOU, are held back while the handler
  // runs: one clean-up at a time, and a run sent to the background
  // meanwhile is not stopped by its last write.
  struct sigaction on {};
  on.sa_handler = clean_up_and_end;
  sigemptyset(&on.sa_mask);
  sigaddset(&on.sa_mask, SIGTTOU);
  for (const int sig : ended_by) sigaddset(&on.sa_mask, sig);
  for (const int sig : ended_by) {
    struct sigaction before {};
    if (sigaction(sig, nullptr, &before) != 0 || before.sa_handler != SIG_DFL) continue;
    sigaction(sig, &on, nullptr);
  }
}

#endif

}  // namespace dmatrix
