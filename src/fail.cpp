#include "fail.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#if defined(_WIN32)
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "terminal_line.hpp"

namespace dmatrix {

namespace {

// Whether the caller left standard output closed, now held by /dev/null.
bool stdout_closed = false;

// One write on standard output's descriptor: the bytes it took, or -1.
long write_stdout(const char* bytes, std::size_t size) {
#if defined(_WIN32)
  return _write(1, bytes, static_cast<unsigned>(size));
#else
  return static_cast<long>(write(STDOUT_FILENO, bytes, size));
#endif
}

// Writes `text` on standard output's descriptor itself, not through the
// stream: whether all of it went through is then known, and nothing is
// left in a buffer for the exit path to try again after the copy on
// standard error.  On Windows the descriptor is in text mode, and each
// "\n" goes out as CR LF, as through the stream.
bool put_stdout(std::string_view text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const long put = write_stdout(text.data() + done, text.size() - done);
    if (put > 0) {
      done += static_cast<std::size_t>(put);
    } else if (put == 0 || errno != EINTR) {
      return false;
    }
  }
  return true;
}

}  // namespace

// A line being redrawn on the terminal (the progress) is blanked out
// first, so that the message does not begin in the middle of it.
void warn(std::string_view text) {
  erase_line();
  put_stderr(text);
}

// A message that standard output took whole is never copied.  One whose
// write failed on the file that standard error is too put nothing there
// (standard output opened on it for reading only), so the copy is the one
// message; or it put a part there, cut by the file itself (a full disk, a
// file-size limit, a reader gone), which then refuses the copy as well.
void fail(std::string_view text) {
  erase_line();
  if (stdout_closed || !put_stdout(text)) put_stderr(text);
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
