// End to end, what a long run says on standard error: its progress, on a
// terminal only (a real pseudo-terminal here, with dmatrix.txt a FIFO
// that the test reads slowly, so that a small run lasts long enough), and
// the warning of a dmatrix.txt that cannot fit (a file-size limit, a
// small file system of the test's own).  Neither changes dmatrix.txt,
// standard output or the exit status.

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "e2e.hpp"

namespace {

using namespace e2e;
using clock = std::chrono::steady_clock;

const std::string write_message = "\nArquivo de dados [dmatrix.txt] nao pode ser gravado.\n";
const std::string sqrt_message = "\nSqrt of nonpositive number\n";
const std::string no_room = "\nArquivo de dados [dmatrix.txt] nao cabe: tera pelo menos ";
const std::string goes_on = ". A gravacao continua.\n";

// What a plain run writes from `coord`.
std::string plain_dmatrix(const std::string& coord) {
  const outcome o = run_on(coord);
  return o.dmatrix.value_or("");
}

// Reads the FIFO `path` to its end in a thread of its own, 64 KiB at a
// time with a pause after each, so that the run writing it is held back
// to about 1.1 MB a second.
struct slow_reader {
  std::string got;
  std::thread thread;
  explicit slow_reader(const fs::path& path) {
    thread = std::thread([this, path] {
      const int fd = open(path.c_str(), O_RDONLY);
      if (fd < 0) return;
      char buf[65536];
      for (;;) {
        const ssize_t r = read(fd, buf, sizeof buf);
        if (r <= 0) break;
        got.append(buf, static_cast<std::size_t>(r));
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
      }
      close(fd);
    });
  }
  ~slow_reader() {
    if (thread.joinable()) thread.join();
  }
  const std::string& all() {
    if (thread.joinable()) thread.join();
    return got;
  }
};

struct terminal_run {
  int status = -1;
  std::string terminal;  // what reached the terminal, the bytes as written
  std::string out;       // standard output, when it went to a file
  double first = -1;     // seconds from the start to the terminal's first byte
  double seconds = 0;    // the whole run
};

// Runs the binary in `dir` with standard error a pseudo-terminal, and
// standard output the same terminal or a file; the terminal says it is
// `columns` wide, when that is not 0.  Returns nothing when no
// pseudo-terminal can be had.
std::optional<terminal_run> run_on_terminal(const fs::path& dir, bool out_too,
                                            unsigned short columns = 0) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0) return std::nullopt;
  if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname(master) == nullptr) {
    close(master);
    return std::nullopt;
  }
  const std::string slave_name = ptsname(master);
  struct winsize size {};
  size.ws_row = 24;
  size.ws_col = columns;
  if (columns != 0 && ioctl(master, TIOCSWINSZ, &size) != 0) {
    close(master);
    return std::nullopt;
  }
  const clock::time_point start = clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    const int slave = open(slave_name.c_str(), O_RDWR);
    if (slave < 0 || chdir(dir.c_str()) != 0) _exit(127);
    const int out = out_too ? slave : open(".stdout", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || dup2(out, 1) < 0 || dup2(slave, 2) < 0) _exit(127);
    execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  terminal_run t;
  if (pid < 0) {
    close(master);
    return t;
  }
  // Read until every copy of the terminal's other end is closed: the
  // child has ended.
  char buf[4096];
  for (;;) {
    const ssize_t r = read(master, buf, sizeof buf);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    if (t.first < 0) t.first = std::chrono::duration<double>(clock::now() - start).count();
    t.terminal.append(buf, static_cast<std::size_t>(r));
  }
  close(master);
  int raw = 0;
  waitpid(pid, &raw, 0);
  t.seconds = std::chrono::duration<double>(clock::now() - start).count();
  t.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  if (!out_too) t.out = slurp(dir / ".stdout");
  return t;
}

// The lines a terminal shows after those bytes: a carriage return goes
// back to the line's start, a line feed down a line, anything else
// overwrites where the cursor is.  Trailing blanks are dropped.
std::vector<std::string> screen(const std::string& bytes) {
  std::vector<std::string> lines(1);
  std::size_t col = 0;
  for (char c : bytes) {
    if (c == '\r') {
      col = 0;
    } else if (c == '\n') {
      lines.emplace_back();
    } else {
      std::string& line = lines.back();
      if (line.size() <= col) line.resize(col + 1, ' ');
      line[col++] = c;
    }
  }
  for (std::string& line : lines) line.erase(line.find_last_not_of(' ') + 1);
  return lines;
}

// The progress lines drawn, in order: each begins with a carriage return
// and the file's name.
std::vector<std::string> drawn(const std::string& bytes) {
  std::vector<std::string> lines;
  const std::string mark = "\rdmatrix.txt: ";
  for (std::size_t at = bytes.find(mark); at != std::string::npos; at = bytes.find(mark, at + 1)) {
    const std::size_t end = bytes.find('\r', at + 1);
    std::string line =
        bytes.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(line);
  }
  return lines;
}

// A run held back by a slow reader of its FIFO shows its progress after
// about a second, redrawn a few times a second at most, every line of the
// form of the README, and leaves the terminal as it was; a failure while
// it is shown begins on a clean line; a run too quick to need it, or with
// standard error a file, shows nothing.
TEST(Progress, OnATerminalOnly) {
  if (!wrapper.empty()) GTEST_SKIP() << "a terminal does not pass through the wrapper";
  {
    folder probe;
    if (!run_on_terminal(probe.path, false))
      GTEST_SKIP() << "no pseudo-terminal can be opened here";
  }
  // The total is the file's size: its header and 14 bytes a line.
  const auto line_form = [](const std::string& total) {
    return std::regex("dmatrix\\.txt: [0-9]+(\\.[0-9] [kM]B| B) de " + total +
                      " \\([0-9]{1,2}%\\), [0-9]+\\.[0-9] [kM]B/s, faltam [0-9]+:[0-9]{2}");
  };
  const std::string slow = spread_points(540);  // 145 530 lines, 2.0 MB
  // Only two points with the same infinite coordinate fail the run; the
  // notice of the first is told before the run's first line.
  const std::string failing = spread_points(540, "1e39 0\n1e39 1\n", 2);
  const std::string infinite_notice =
      "Arquivo de dados [coord.txt] com valor fora do alcance: n = 542, 542 de 542 pontos lidos; o x do ponto 540 "
      "e grande demais para a precisao simples na linha 542, coluna 1, e foi lido como +infinito. Os valores nao "
      "lidos valem 0.";

  struct terminal_case {
    const char* name;
    std::string coord;
    bool fifo;     // dmatrix.txt a FIFO read slowly
    bool out_too;  // standard output on the terminal too
    std::string message;
    std::string total;       // as the line shows it, a pattern
    unsigned short columns;  // the terminal's width, 0 when it does not say
    std::string notice = "";  // the line of a notice before the run's lines
  };
  const terminal_case cases[] = {
      {"a run of more than a second", slow, true, false, "", "2\\.0 MB", 0},
      {"a failure while the line is shown", failing, true, true, sqrt_message, "2\\.1 MB", 0, infinite_notice},
      {"a terminal narrower than the line", slow, true, false, "", "2\\.0 MB", 40},
      {"a run too quick to need it", spread_points(20), false, false, "", "", 0},
  };
  for (const auto& c : cases) {
    const std::string expected = plain_dmatrix(c.coord);
    folder f;
    spit(f.path / "coord.txt", c.coord);
    std::optional<slow_reader> reader;
    if (c.fifo) {
      ASSERT_EQ(mkfifo((f.path / "dmatrix.txt").c_str(), 0644), 0) << c.name;
      reader.emplace(f.path / "dmatrix.txt");
    }
    const std::optional<terminal_run> t = run_on_terminal(f.path, c.out_too, c.columns);
    ASSERT_TRUE(t.has_value()) << c.name;
    EXPECT_EQ(t->status, 1) << c.name;
    EXPECT_EQ(c.fifo ? reader->all() : slurp(f.path / "dmatrix.txt"), expected) << c.name;
    if (!c.out_too) EXPECT_EQ(t->out, "") << c.name;

    const std::vector<std::string> lines = drawn(t->terminal);
    if (!c.fifo) {
      EXPECT_EQ(t->terminal, "") << c.name;
      continue;
    }
    ASSERT_GT(t->seconds, 1.3) << c.name << ": the run was too quick to show anything";
    ASSERT_FALSE(lines.empty()) << c.name << ": " << t->terminal;
    if (c.notice.empty()) EXPECT_GE(t->first, 1.0) << c.name;
    EXPECT_LE(static_cast<double>(lines.size()), 4.0 * (t->seconds - 1.0) + 1.0) << c.name;
    // On a narrow terminal the line is cut one short of its width, so that
    // it never wraps.
    const std::regex form = line_form(c.total);
    for (const std::string& line : lines) {
      if (c.columns == 0) {
        EXPECT_TRUE(std::regex_match(line, form)) << c.name << ": " << line;
      } else {
        EXPECT_EQ(line.size(), c.columns - 1u) << c.name << ": " << line;
        EXPECT_EQ(line.rfind("dmatrix.txt: ", 0), 0u) << c.name << ": " << line;
      }
    }

    // Erased: blanks over the last line drawn and the cursor back at the
    // start, then only the message; the terminal shows nothing of it.
    const std::string& last = lines.back();
    const std::string erased = "\r" + std::string(last.size(), ' ') + "\r";
    const std::size_t at = t->terminal.rfind(erased);
    ASSERT_NE(at, std::string::npos) << c.name;
    std::string message_as_seen = c.message;  // the terminal turns each line feed into CR LF
    for (std::size_t k = message_as_seen.find('\n'); k != std::string::npos;
         k = message_as_seen.find('\n', k + 2)) {
      message_as_seen.replace(k, 1, "\r\n");
    }
    EXPECT_EQ(t->terminal.substr(at + erased.size()), message_as_seen) << c.name;
    std::vector<std::string> expected_screen = {""};
    if (!c.notice.empty()) expected_screen = {"", c.notice};
    if (!c.message.empty()) {
      expected_screen.push_back("");
      expected_screen.push_back("Sqrt of nonpositive number");
      expected_screen.push_back("");
    }
    EXPECT_EQ(screen(t->terminal), expected_screen) << c.name;
  }

  // Standard error a file: the same slow run shows nothing, ever.
  folder f;
  spit(f.path / "coord.txt", slow);
  ASSERT_EQ(mkfifo((f.path / "dmatrix.txt").c_str(), 0644), 0);
  slow_reader reader(f.path / "dmatrix.txt");
  const clock::time_point start = clock::now();
  const outcome o = run_in(f.path);
  const double seconds = std::chrono::duration<double>(clock::now() - start).count();
  EXPECT_EQ(reader.all(), plain_dmatrix(slow));
  EXPECT_GT(seconds, 1.3) << "the run was too quick to show anything";
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "");
}

// Under a file-size limit: one line of warning before the first distance
// line, which gives the size and the limit, then the run goes on as it
// would (up to the limit, and the write failure); nothing when the file
// fits to the byte, and nothing for a pipe or a device, which no limit
// holds.  Standard output and standard error go to one file, so that the
// order shows.
TEST(FileRoom, FileSizeLimit) {
  if (!wrapper.empty()) GTEST_SKIP() << "resource limits do not pass through the wrapper";
  const std::string coord = spread_points(400);  // 79 800 lines: 1 117 219 bytes
  const std::string whole = plain_dmatrix(coord);
  ASSERT_EQ(whole.size(), 1117219u);
  struct limit_case {
    const char* name;
    long blocks;         // of 512 bytes
    const char* target;  // dmatrix.txt a link to this, or a FIFO when "fifo"
    std::string said;
  };
  const limit_case cases[] = {
      {"a limit of one block", 1, nullptr,
       no_room + "1.1 MB, mas o limite de tamanho de arquivo e 512 B" + goes_on + write_message},
      {"a limit just short", 2099, nullptr,
       no_room + "1.1 MB (1117219 B), mas o limite de tamanho de arquivo e 1.1 MB (1074688 B)" +
           goes_on + write_message},
      {"a limit that holds the file", 2183, nullptr, ""},
      {"a device", 1, "/dev/null", ""},
      {"a FIFO", 1, "fifo", ""},
  };
  for (const auto& c : cases) {
    folder f;
    spit(f.path / "coord.txt", coord);
    std::optional<slow_reader> reader;
    if (c.target != nullptr && std::string(c.target) == "fifo") {
      ASSERT_EQ(mkfifo((f.path / "dmatrix.txt").c_str(), 0644), 0) << c.name;
      reader.emplace(f.path / "dmatrix.txt");
    } else if (c.target != nullptr) {
      fs::create_symlink(c.target, f.path / "dmatrix.txt");
    }
    const outcome o = run_limited(f.path, {.file = static_cast<rlim_t>(c.blocks) * 512, .one_file = true}).run;
    EXPECT_EQ(o.status, 1) << c.name;
    EXPECT_EQ(o.out, c.said) << c.name;
    if (reader) EXPECT_EQ(reader->all(), whole) << c.name;
    if (c.target == nullptr) {
      const std::string kept = slurp(f.path / "dmatrix.txt");
      EXPECT_EQ(kept, whole.substr(0, std::min<std::size_t>(whole.size(), c.blocks * 512)))
          << c.name;
    }
  }
}

// On a small file system of the test's own (see small_disk_mountable): a
// file that fits gets no warning.  One that does not is Faults.FullFileSystem.
TEST(FileRoom, SmallFileSystem) {
  if (!wrapper.empty()) GTEST_SKIP() << "the wrapper would need the mount too";
  if (!small_disk_mountable()) GTEST_SKIP() << "no file system of our own can be mounted here";
  const std::string coord = spread_points(60);  // 24 799 bytes of 61 440 free
  folder f;
  const outcome o = run_on_small_disk(f.path, coord);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.dmatrix, plain_dmatrix(coord));
}

}  // namespace
