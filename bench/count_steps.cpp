// count_steps [-C DIR] -- CMD...
//
// Runs CMD (in DIR) one instruction at a time under ptrace and prints how
// many user-space instructions it executed: an instruction count for code
// that valgrind cannot run (AVX-512) on machines whose hardware counters
// are not open to perf.  Slow, about a million instructions a second; the
// count includes the start-up of the process, so take the difference of
// two runs of different sizes for a per-line figure.  Linux only.
#include <sys/ptrace.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  int at = 1;
  const char* dir = nullptr;
  if (at + 1 < argc && std::strcmp(argv[at], "-C") == 0) {
    dir = argv[at + 1];
    at += 2;
  }
  if (at >= argc || std::strcmp(argv[at], "--") != 0 || at + 1 >= argc) {
    std::fprintf(stderr, "usage: count_steps [-C DIR] -- CMD...\n");
    return 2;
  }
  char** cmd = argv + at + 1;
  const pid_t pid = fork();
  if (pid < 0) {
    std::perror("count_steps: fork");
    return 1;
  }
  if (pid == 0) {
    if (dir != nullptr && chdir(dir) != 0) _exit(127);
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    execvp(cmd[0], cmd);
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);  // stopped at the exec
  unsigned long long steps = 0;
  int pass = 0;
  while (true) {
    if (ptrace(PTRACE_SINGLESTEP, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(pass))) != 0) break;
    if (waitpid(pid, &status, 0) < 0) break;
    if (WIFEXITED(status) || WIFSIGNALED(status)) break;
    pass = 0;
    if (WIFSTOPPED(status)) {
      if (WSTOPSIG(status) == SIGTRAP) {
        ++steps;
      } else {
        pass = WSTOPSIG(status);  // hand other signals on
      }
    }
  }
  std::printf("instructions %llu status %d\n", steps, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  return 0;
}
