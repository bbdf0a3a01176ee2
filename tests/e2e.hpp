// Running the built binary in a fresh folder, for the end-to-end tests.
//
// DMATRIX_BIN names another binary to test, DMATRIX_WRAPPER a command to
// start it with (an emulator, say).
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <sstream>
#include <string>

namespace e2e {

namespace fs = std::filesystem;

inline std::string env_or(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' ? v : fallback;
}

inline const std::string binary = env_or("DMATRIX_BIN", DMATRIX_BIN);
inline const std::string wrapper = env_or("DMATRIX_WRAPPER", "");

// A Windows build (a name ending in .exe) writes standard output as the
// console text of its platform, where each "\n" of a message arrives as
// CR LF.  dmatrix.txt is the same bytes on every platform.
inline bool ends_in_exe(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return tail == ".exe";
}

inline const bool windows_binary = ends_in_exe(binary);

// Whether a Windows executable is a 32-bit one (PE32, not the PE32+ of a
// 64-bit build): the magic of its optional header, which follows the
// 20-byte file header after the "PE\0\0" signature that the word at 0x3C
// points to.
inline bool pe32(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  unsigned char b[4] = {};
  in.seekg(0x3C);
  in.read(reinterpret_cast<char*>(b), 4);
  const std::uint32_t pe = b[0] | b[1] << 8 | b[2] << 16 | std::uint32_t{b[3]} << 24;
  in.seekg(pe + 24);
  in.read(reinterpret_cast<char*>(b), 2);
  return in && b[0] == 0x0B && b[1] == 0x01;
}

inline const bool win32_binary = windows_binary && pe32(binary);

// Wine writes lines of its own on standard error, between the program's:
// those of its debug channels (a fixme or an err, where WINEDEBUG lets
// them through), "0024:fixme:ntdll:NtQuerySystemInformation info_class
// ...", after a time and a process id where WINEDEBUG asks for them.  A
// test reads standard error without them, each left out by that exact
// form, and only under Wine.  The line Wine writes where the program asks
// the name of a volume whose label it cannot read stays in: the program
// asks only for a file that may pass 4 GiB - 1, which no test writes.
inline const bool under_wine = wrapper.find("wine") != std::string::npos;

inline std::string without_wine_lines(const std::string& err) {
  if (!under_wine) return err;
  static const std::regex wine_line(
      R"(( *[0-9]+\.[0-9]{3}:)?([0-9a-f]{4,}:){1,2}(fixme|err):[a-z0-9_]+:[^ \n]+( [^\n]*)?\n)");
  std::string kept;
  for (std::size_t at = 0; at < err.size();) {
    const std::size_t end = err.find('\n', at);
    const std::size_t next = end == std::string::npos ? err.size() : end + 1;
    const std::string line = err.substr(at, next - at);
    if (!std::regex_match(line, wine_line)) kept += line;
    at = next;
  }
  return kept;
}

// `text` as the tested binary prints it on standard output.
inline std::string console(const std::string& text) {
  if (!windows_binary) return text;
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

inline std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void spit(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

// A fresh folder, removed again at the end of the test.
struct folder {
  fs::path path;
  folder() {
    std::string tmpl = (fs::temp_directory_path() / "dmatrix-run-XXXXXX").string();
    path = mkdtemp(tmpl.data());
  }
  ~folder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  folder(const folder&) = delete;
  folder& operator=(const folder&) = delete;
};

struct outcome {
  int status = -1;
  std::string out;
  std::string err;
  std::optional<std::string> dmatrix;  // absent when no file was written
};

// Runs the binary in `dir`; `limit` is a shell prefix such as "ulimit -v N;",
// `args` the arguments as the shell is to read them.
inline outcome run_in(const fs::path& dir, const std::string& limit = "", const std::string& args = "") {
  const std::string cmd = "cd '" + dir.string() + "' && " + limit + " exec " + wrapper + " '" +
                          binary + "' " + args + " > .stdout 2> .stderr";
  const int raw = std::system(cmd.c_str());
  outcome o;
  o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  o.out = slurp(dir / ".stdout");
  o.err = without_wine_lines(slurp(dir / ".stderr"));
  std::error_code ec;  // a link loop of that name is no file either
  if (fs::is_regular_file(dir / "dmatrix.txt", ec)) o.dmatrix = slurp(dir / "dmatrix.txt");
  return o;
}

// Runs the binary in `dir` as run_in does, with `rest` after it on the
// shell's command line: its arguments and the redirections of its
// streams, which the test reads back itself.  The exit status.
inline int run_with_streams(const fs::path& dir, const std::string& rest) {
  const std::string cmd = "cd '" + dir.string() + "' && exec " + wrapper + " '" + binary + "' " + rest;
  const int raw = std::system(cmd.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// Runs the binary in `dir` as run_in does, without a shell, and also
// reports its peak resident memory in KiB.  The child starts with the
// default dispositions of SIGXFSZ and SIGPIPE, as a plain shell leaves
// them, with `limits.file` bytes (rounded down to 512) as its file-size
// limit and `limits.address` bytes as its address-space limit where they
// are not 0, and with standard error a pipe whose reader has gone when
// `limits.stderr_gone` is set (nothing is read back from it then), or
// the file of standard output when `limits.one_file` is set (both then
// come back in `out`, in the order they were written); with
// `limits.closed` (1 or 2) it starts with that descriptor closed, as a
// caller that closed it leaves it, and only the other stream is read
// back.  The
// figure is the high-water mark of the child process, which includes
// what the test process held when it forked, so it bounds the binary's
// own peak from above.
struct measured {
  outcome run;
  long peak_kib = -1;
};

struct child_limits {
  rlim_t file = 0;
  rlim_t address = 0;
  bool stderr_gone = false;
  bool one_file = false;
  int closed = -1;
};

inline measured run_limited(const fs::path& dir, const child_limits& limits) {
  measured m;
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    signal(SIGXFSZ, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);
    const struct rlimit file = {limits.file, limits.file};
    if (limits.file != 0 && setrlimit(RLIMIT_FSIZE, &file) != 0) _exit(127);
    const int out = open(".stdout", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = -1;
    if (limits.stderr_gone) {
      int ends[2];
      if (pipe(ends) != 0) _exit(127);
      close(ends[0]);
      err = ends[1];
    } else if (limits.one_file) {
      err = out;
    } else {
      err = open(".stderr", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
    if (limits.closed >= 0) close(limits.closed);
    const struct rlimit address = {limits.address, limits.address};
    if (limits.address != 0 && setrlimit(RLIMIT_AS, &address) != 0) _exit(127);
    execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int raw = 0;
  struct rusage use {};
  if (pid < 0 || wait4(pid, &raw, 0, &use) != pid) return m;
  m.run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : -1;
  if (limits.closed != 1) m.run.out = slurp(dir / ".stdout");
  if (!limits.stderr_gone && !limits.one_file && limits.closed != 2) m.run.err = slurp(dir / ".stderr");
  std::error_code ec;
  if (fs::is_regular_file(dir / "dmatrix.txt", ec)) m.run.dmatrix = slurp(dir / "dmatrix.txt");
  m.peak_kib = use.ru_maxrss;
  return m;
}

inline measured run_measured(const fs::path& dir, rlim_t file_limit = 0) {
  return run_limited(dir, child_limits{file_limit, 0, false});
}

inline outcome run_on(const std::string& coord) {
  folder f;
  spit(f.path / "coord.txt", coord);
  return run_in(f.path);
}

// A coord.txt of `n` points a few hundred units apart or less, the same on
// every call, header "n 3 0.5"; `tail` (of `tail_points` more points) goes
// after them.
inline std::string spread_points(int n, const std::string& tail = "", int tail_points = 0) {
  std::string coord = std::to_string(n + tail_points) + " 3 0.5\n";
  for (int i = 0; i < n; ++i) coord += std::to_string(i * 7 % 113) + " " + std::to_string(i % 37) + ".5\n";
  return coord + tail;
}

// Whether a file system of our own can be mounted here, for one run: a
// tmpfs in a mount namespace of the run's own, which the superuser on
// Linux can make.
inline bool small_disk_mountable() {
  folder probe;
  const std::string try_mount = "unshare -m sh -c 'mount -t tmpfs -o size=64k none \"" + probe.path.string() +
                                "\"' > /dev/null 2>&1";
  return std::system(try_mount.c_str()) == 0;
}

// Runs the binary on `coord` in a 64 KiB tmpfs of its own (see
// small_disk_mountable).  Standard output and standard error go to the
// folder `dir` around it, and dmatrix.txt is copied there, since the mount
// ends with the run.
inline outcome run_on_small_disk(const fs::path& dir, const std::string& coord) {
  fs::create_directory(dir / "disk");
  spit(dir / "coord.txt", coord);
  const std::string d = dir.string();
  const std::string cmd = "unshare -m sh -c 'mount -t tmpfs -o size=64k none \"" + d + "/disk\" && cd \"" + d +
                          "/disk\" && cp ../coord.txt . && \"" + binary + "\" > ../.stdout 2> ../.stderr; s=$?; " +
                          "cp dmatrix.txt ../dmatrix.txt; exit $s'";
  const int raw = std::system(cmd.c_str());
  outcome o;
  o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  o.out = slurp(dir / ".stdout");
  o.err = slurp(dir / ".stderr");
  std::error_code ec;
  if (fs::is_regular_file(dir / "dmatrix.txt", ec)) o.dmatrix = slurp(dir / "dmatrix.txt");
  return o;
}

inline void expect_quiet_stderr(const outcome& o) { EXPECT_EQ(o.err, ""); }

}  // namespace e2e
