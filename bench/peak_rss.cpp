// peak_rss [-t SECONDS] [-o REPORT] [-C DIR] -- PROGRAM [ARGS...]
//
// Runs PROGRAM (in DIR when given), waits for it and writes one line:
//   wall=S user=S sys=S maxrss_kib=K status=X signal=G limited=0|1
// to REPORT (default: standard error).  Wall time is measured around fork
// and wait on the monotonic clock; the resource figures come from wait4 on
// the child alone.  With -t the child is killed (SIGKILL) once SECONDS have
// passed; its peak resident size up to then is still reported.
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

double seconds(const timespec& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9; }

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; }

[[noreturn]] void usage() {
  std::fprintf(stderr, "usage: peak_rss [-t SECONDS] [-o REPORT] [-C DIR] -- PROGRAM [ARGS...]\n");
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  double limit = 0.0;
  const char* report = nullptr;
  const char* dir = nullptr;
  int k = 1;
  for (; k < argc; ++k) {
    if (std::strcmp(argv[k], "--") == 0) {
      ++k;
      break;
    }
    if (k + 1 >= argc) usage();
    if (std::strcmp(argv[k], "-t") == 0) {
      char* end = nullptr;
      limit = std::strtod(argv[++k], &end);
      if (*end != '\0' || !(limit > 0.0)) usage();
    } else if (std::strcmp(argv[k], "-o") == 0) {
      report = argv[++k];
    } else if (std::strcmp(argv[k], "-C") == 0) {
      dir = argv[++k];
    } else {
      usage();
    }
  }
  if (k >= argc) usage();

  // SIGCHLD stays blocked so that sigtimedwait can wait for it with the
  // time limit; the child gets the usual mask back before exec.
  sigset_t chld;
  sigemptyset(&chld);
  sigaddset(&chld, SIGCHLD);
  sigset_t old;
  sigprocmask(SIG_BLOCK, &chld, &old);

  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  const pid_t pid = fork();
  if (pid < 0) {
    std::perror("peak_rss: fork");
    return 1;
  }
  if (pid == 0) {
    sigprocmask(SIG_SETMASK, &old, nullptr);
    if (dir != nullptr && chdir(dir) != 0) {
      std::perror("peak_rss: chdir");
      _exit(127);
    }
    execvp(argv[k], argv + k);
    std::perror("peak_rss: exec");
    _exit(127);
  }

  bool limited = false;
  if (limit > 0.0) {
    for (;;) {
      timespec now{};
      clock_gettime(CLOCK_MONOTONIC, &now);
      const double left = limit - (seconds(now) - seconds(start));
      if (left <= 0.0) {
        limited = true;
        kill(pid, SIGKILL);
        break;
      }
      timespec wait{};
      wait.tv_sec = static_cast<time_t>(left);
      wait.tv_nsec = static_cast<long>((left - static_cast<double>(wait.tv_sec)) * 1e9);
      if (sigtimedwait(&chld, nullptr, &wait) == SIGCHLD) break;
      if (errno != EAGAIN && errno != EINTR) break;
    }
  }

  int status = 0;
  rusage usage_of_child{};
  while (wait4(pid, &status, 0, &usage_of_child) < 0) {
    if (errno != EINTR) {
      std::perror("peak_rss: wait4");
      return 1;
    }
  }
  timespec stop{};
  clock_gettime(CLOCK_MONOTONIC, &stop);

  std::FILE* out = report != nullptr ? std::fopen(report, "w") : stderr;
  if (out == nullptr) {
    std::perror("peak_rss: report");
    return 1;
  }
  std::fprintf(out, "wall=%.6f user=%.6f sys=%.6f maxrss_kib=%ld status=%d signal=%d limited=%d\n",
               seconds(stop) - seconds(start), seconds(usage_of_child.ru_utime),
               seconds(usage_of_child.ru_stime), usage_of_child.ru_maxrss,
               WIFEXITED(status) ? WEXITSTATUS(status) : -1, WIFSIGNALED(status) ? WTERMSIG(status) : 0,
               limited ? 1 : 0);
  if (out != stderr) std::fclose(out);
  return 0;
}
