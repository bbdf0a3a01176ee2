#include "fail.hpp"

#include <cstdio>
#include <cstdlib>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "terminal_line.hpp"

namespace dmatrix {

namespace {

// Whether the caller left standard output closed, now held by /dev/null.
bool stdout_closed = false;

// Whether standard error is another file than standard output, one that
// may take what standard output could not; no when it is not open.
bool stderr_elsewhere() {
#if defined(_WIN32)
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  if (err == nullptr || err == INVALID_HANDLE_VALUE) return false;
  if (out == nullptr || out == INVALID_HANDLE_VALUE) return true;
  if (out == err) return false;
  // A process has one console: two handles that are consoles are it.
  DWORD mode = 0;
  if (GetConsoleMode(out, &mode) != 0 && GetConsoleMode(err, &mode) != 0) return false;
  BY_HANDLE_FILE_INFORMATION a{};
  BY_HANDLE_FILE_INFORMATION b{};
  if (GetFileInformationByHandle(out, &a) != 0 && GetFileInformationByHandle(err, &b) != 0) {
    return a.dwVolumeSerialNumber != b.dwVolumeSerialNumber ||
           a.nFileIndexHigh != b.nFileIndexHigh || a.nFileIndexLow != b.nFileIndexLow;
  }
  return true;  // a pipe, say: nothing tells whether the two are one
#else
  struct stat out {};
  struct stat err {};
  if (fstat(STDERR_FILENO, &err) != 0) return false;
  if (fstat(STDOUT_FILENO, &out) != 0) return true;
  return out.st_dev != err.st_dev || out.st_ino != err.st_ino;
#endif
}

}  // namespace

// A line being redrawn on the terminal (the progress) is blanked out
// first, so that the message does not begin in the middle of it.
void warn(std::string_view text) {
  erase_line();
  put_stderr(text);
}

void fail(std::string_view text) {
  erase_line();
  // Written out here rather than by the exit path, so that a failure to
  // write it is seen.
  const bool taken = std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
                     std::fflush(stdout) == 0 && !stdout_closed;
  if (!taken && stderr_elsewhere()) put_stderr(text);
  std::exit(1);
}

void hold_standard_descriptors() {
#if !defined(_WIN32)
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1) continue;
    if (open("/dev/null", O_RDWR) == -1) return;
    if (fd == STDOUT_FILENO) stdout_closed = true;
  }
#endif
}

}  // namespace dmatrix
