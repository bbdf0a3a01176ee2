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
#include <termios.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "e2e.hpp"
#include "screen.hpp"

namespace {

using namespace e2e;
using screen_model::screen;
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

// How a run on a pseudo-terminal is set up.  Standard error is the
// terminal, and the run its foreground job, unless said otherwise.
struct terminal_setup {
  bool out_too = false;        // standard output the terminal too, not a file
  unsigned short columns = 0;  // the width the terminal says, when not 0
  bool fifo = false;           // dmatrix.txt a FIFO, read slowly by the test
  bool background = false;     // the run a job in the background
  bool tostop = false;         // the terminal stops background jobs that write to it
  int foreground_after = -1;   // ms after which the background job is brought to the foreground
  bool ignore_sigint = false;  // the run starts with SIGINT ignored, as a script's background job
  int stop_by = 0;             // SIGINT (a Ctrl-C typed) or SIGTERM, sent once a line is drawn
};

// What the FIFO's reader takes: 16 KiB every 15 ms, about 1.1 MB a second,
// from a pipe that holds 16 KiB, so that the run never gets far ahead of
// what has been taken.
constexpr std::size_t fifo_piece = 16384;
constexpr auto fifo_pause = std::chrono::milliseconds(15);

// What a background job's parent says on the terminal before it brings the
// job to the foreground.
const std::string foreground_mark = "fg\n";

struct terminal_run {
  int status = -1;       // the exit status, -1 when a signal ended the run
  int signal = 0;        // the signal that ended it
  bool stopped = false;  // stopped by the terminal (and then killed)
  std::string terminal;  // what reached the terminal, the bytes as written
  std::string out;       // standard output, when it went to a file
  std::string fifo;      // what the FIFO's reader took
  std::size_t pipe = 0;  // the bytes the FIFO holds
  double first = -1;     // seconds from the start to the terminal's first byte
  double seconds = 0;    // the whole run
  // After each read of the terminal: the bytes it has shown so far, and
  // the lines the FIFO's reader had taken by then.
  std::vector<std::pair<std::size_t, std::size_t>> taken;
};

// The exit status by which a background job's parent says the job was
// stopped.
constexpr int stopped_status = 99;

// In a child of the test: the run, in `dir`, its standard error `slave`.
[[noreturn]] void exec_run(const fs::path& dir, int slave, const terminal_setup& s) {
  if (chdir(dir.c_str()) != 0) _exit(127);
  const int out = s.out_too ? slave : open(".stdout", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out < 0 || dup2(out, 1) < 0 || dup2(slave, 2) < 0) _exit(127);
  // The signals as a plain shell leaves them, whatever the test's own
  // caller ignores (nohup, a background job).
  signal(SIGINT, s.ignore_sigint ? SIG_IGN : SIG_DFL);
  signal(SIGTERM, SIG_DFL);
  signal(SIGHUP, SIG_DFL);
  execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
  _exit(127);
}

// Runs the binary in `dir` as `s` says.  The test's own thread reads the
// terminal and the FIFO, the terminal first, so that what the reader has
// taken is known at each line drawn.  Returns nothing when no
// pseudo-terminal can be had.
std::optional<terminal_run> run_on_terminal(const fs::path& dir, const terminal_setup& s = {}) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0) return std::nullopt;
  if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname(master) == nullptr) {
    close(master);
    return std::nullopt;
  }
  const std::string slave_name = ptsname(master);
  struct winsize size {};
  size.ws_row = 24;
  size.ws_col = s.columns;
  if (s.columns != 0 && ioctl(master, TIOCSWINSZ, &size) != 0) {
    close(master);
    return std::nullopt;
  }
  int fifo = -1;
  if (s.fifo) {
    const fs::path path = dir / "dmatrix.txt";
    if (mkfifo(path.c_str(), 0644) != 0) return std::nullopt;
    fifo = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fifo < 0) return std::nullopt;
    fcntl(fifo, F_SETPIPE_SZ, static_cast<int>(fifo_piece));
  }
  const int pipe_size = fifo < 0 ? 0 : fcntl(fifo, F_GETPIPE_SZ);
  const clock::time_point start = clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    // A session of its own, the terminal its controlling one.
    setsid();
    const int slave = open(slave_name.c_str(), O_RDWR);
    if (slave < 0) _exit(127);
    if (s.tostop) {
      struct termios mode {};
      if (tcgetattr(slave, &mode) != 0) _exit(127);
      mode.c_lflag |= TOSTOP;
      if (tcsetattr(slave, TCSANOW, &mode) != 0) _exit(127);
    }
    if (!s.background) exec_run(dir, slave, s);
    // The run in a process group of its own, which is not the terminal's
    // foreground one; its parent stays, so that the group is not orphaned
    // (the terminal would then fail its writes rather than stop it).
    const pid_t run = fork();
    if (run == 0) {
      setpgid(0, 0);
      exec_run(dir, slave, s);
    }
    setpgid(run, run);
    int raw = 0;
    if (s.foreground_after >= 0) {
      poll(nullptr, 0, s.foreground_after);
      if (write(slave, foreground_mark.data(), foreground_mark.size()) < 0) _exit(127);
      tcsetpgrp(slave, run);
    }
    waitpid(run, &raw, WUNTRACED);
    if (WIFSTOPPED(raw)) {
      kill(run, SIGKILL);
      waitpid(run, &raw, 0);
      _exit(stopped_status);
    }
    _exit(WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw));
  }
  terminal_run t;
  t.pipe = pipe_size > 0 ? static_cast<std::size_t>(pipe_size) : 65536;
  if (pid < 0) {
    close(master);
    if (fifo >= 0) close(fifo);
    return t;
  }
  // Until every copy of the terminal's other end is closed (the run has
  // ended) and the FIFO has no writer left.
  bool terminal_open = true;
  bool sent = false;
  std::size_t lines = 0;
  clock::time_point due = clock::now();
  char buf[fifo_piece];
  while (terminal_open || fifo >= 0) {
    pollfd fds[2] = {{master, POLLIN, 0}, {fifo, POLLIN, 0}};
    const clock::time_point now = clock::now();
    const bool fifo_due = fifo >= 0 && now >= due;
    int wait = -1;
    if (fifo >= 0 && !fifo_due) {
      wait = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(due - now).count());
    }
    if (!terminal_open) fds[0].fd = -1;
    if (!fifo_due) fds[1].fd = -1;
    if (poll(fds, 2, wait) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents != 0) {
      const ssize_t r = read(master, buf, sizeof buf);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) {
        terminal_open = false;
        continue;
      }
      if (t.first < 0) t.first = std::chrono::duration<double>(clock::now() - start).count();
      t.terminal.append(buf, static_cast<std::size_t>(r));
      t.taken.emplace_back(t.terminal.size(), lines);
      if (s.stop_by != 0 && !sent && t.terminal.find("\rdmatrix.txt: ") != std::string::npos) {
        sent = true;
        if (s.stop_by == SIGINT) {
          if (write(master, "\x03", 1) != 1) ADD_FAILURE() << "no Ctrl-C typed";
        } else {
          kill(pid, s.stop_by);
        }
      }
      continue;  // the terminal first
    }
    if (fds[1].revents != 0) {
      const ssize_t r = read(fifo, buf, sizeof buf);
      if (r < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (r <= 0) {
        close(fifo);
        fifo = -1;
        continue;
      }
      t.fifo.append(buf, static_cast<std::size_t>(r));
      lines += static_cast<std::size_t>(std::count(buf, buf + r, '\n'));
      due = clock::now() + fifo_pause;
    }
  }
  close(master);
  if (fifo >= 0) close(fifo);
  int raw = 0;
  waitpid(pid, &raw, 0);
  t.seconds = std::chrono::duration<double>(clock::now() - start).count();
  if (WIFSIGNALED(raw)) {
    t.signal = WTERMSIG(raw);
  } else if (s.background && WEXITSTATUS(raw) == stopped_status) {
    t.stopped = true;
  } else if (s.background && WEXITSTATUS(raw) > 128) {
    t.signal = WEXITSTATUS(raw) - 128;
  } else {
    t.status = WEXITSTATUS(raw);
  }
  if (!s.out_too) t.out = slurp(dir / ".stdout");
  return t;
}

// The progress lines drawn, in order, each with the end of its bytes
// among those of the terminal: each begins with a carriage return and the
// file's name, and ends where the next write begins, with its own
// carriage return.
struct drawn_line {
  std::string text;
  std::size_t end;
};

std::vector<drawn_line> drawn(const std::string& bytes) {
  std::vector<drawn_line> lines;
  const std::string mark = "\rdmatrix.txt: ";
  for (std::size_t at = bytes.find(mark); at != std::string::npos; at = bytes.find(mark, at + 1)) {
    const std::size_t next = bytes.find('\r', at + 1);
    const std::size_t end = next == std::string::npos ? bytes.size() : next;
    std::string line = bytes.substr(at + 1, end - at - 1);
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back({line, end});
  }
  return lines;
}

// The bytes as the terminal shows a text written with line feeds.
std::string as_seen(std::string text) {
  for (std::size_t k = text.find('\n'); k != std::string::npos; k = text.find('\n', k + 2)) {
    text.replace(k, 1, "\r\n");
  }
  return text;
}

// Whether pseudo-terminals can be had here; the reason to skip if not.
const char* no_terminal() {
  if (!wrapper.empty()) return "a terminal does not pass through the wrapper";
  folder probe;
  if (!run_on_terminal(probe.path)) return "no pseudo-terminal can be opened here";
  return nullptr;
}

// A run held back by a slow reader of its FIFO shows its progress after
// about a second, redrawn a few times a second at most, every line of the
// form of the README, and leaves the terminal as it was; a failure while
// it is shown begins on a clean line; a run too quick to need it, or with
// standard error a file, shows nothing.
TEST(Progress, OnATerminalOnly) {
  if (const char* why = no_terminal()) GTEST_SKIP() << why;
  // The size is the file's: its header and 14 bytes a line, exactly when
  // the points' extent keeps every distance below 10^6, at least when
  // not (an infinite coordinate).
  const auto line_form = [](const std::string& total) {
    return std::regex("dmatrix\\.txt: [0-9]+(\\.[0-9] [kM]B| B) de " + total +
                      " \\([0-9]{1,2}%\\), [0-9]+\\.[0-9] [kM]B/s, faltam [0-9]+:[0-9]{2}");
  };
  const std::string slow = spread_points(540);  // 145 530 lines, 2.0 MB
  // Only two points with the same infinite coordinate fail the run; the
  // notice of the first is told before the run's first line.
  const std::string failing = spread_points(540, "1e39 0\n1e39 1\n", 2);
  const std::string infinite_notice =
      "Arquivo de dados [coord.txt] com valor fora do alcance: n = 542, 542 de 542 pontos lidos. O x do ponto 540 "
      "e grande demais para a precisao simples na linha 542, coluna 1, e foi lido como +infinito.";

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
      {"a failure while the line is shown", failing, true, true, sqrt_message,
       "pelo menos 2\\.1 MB", 0, infinite_notice},
      // 38 columns of text, which end in the rate's figures, not a blank.
      {"a terminal narrower than the line", slow, true, false, "", "2\\.0 MB", 41},
      {"a run too quick to need it", spread_points(20), false, false, "", "", 0},
  };
  for (const auto& c : cases) {
    const std::string expected = plain_dmatrix(c.coord);
    folder f;
    spit(f.path / "coord.txt", c.coord);
    const std::optional<terminal_run> t =
        run_on_terminal(f.path, {.out_too = c.out_too, .columns = c.columns, .fifo = c.fifo});
    ASSERT_TRUE(t.has_value()) << c.name;
    EXPECT_EQ(t->status, 1) << c.name;
    EXPECT_EQ(c.fifo ? t->fifo : slurp(f.path / "dmatrix.txt"), expected) << c.name;
    if (!c.out_too) EXPECT_EQ(t->out, "") << c.name;

    const std::vector<drawn_line> lines = drawn(t->terminal);
    if (!c.fifo) {
      EXPECT_EQ(t->terminal, "") << c.name;
      continue;
    }
    ASSERT_GT(t->seconds, 1.3) << c.name << ": the run was too quick to show anything";
    ASSERT_FALSE(lines.empty()) << c.name << ": " << t->terminal;
    if (c.notice.empty()) EXPECT_GE(t->first, 1.0) << c.name;
    EXPECT_LE(static_cast<double>(lines.size()), 4.0 * (t->seconds - 1.0) + 1.0) << c.name;
    // On a narrow terminal the line is cut three short of its width, so
    // that neither it nor an echoed ^C ever wraps.
    const std::regex form = line_form(c.total);
    for (const drawn_line& line : lines) {
      if (c.columns == 0) {
        EXPECT_TRUE(std::regex_match(line.text, form)) << c.name << ": " << line.text;
      } else {
        EXPECT_EQ(line.text.size(), c.columns - 3u) << c.name << ": " << line.text;
        EXPECT_EQ(line.text.rfind("dmatrix.txt: ", 0), 0u) << c.name << ": " << line.text;
      }
    }

    // Erased: blanks over the last line drawn and the cursor back at the
    // start, then only the message; the terminal shows nothing of it.
    const std::string& last = lines.back().text;
    const std::string erased = "\r" + std::string(last.size(), ' ') + "\r";
    const std::size_t at = t->terminal.rfind(erased);
    ASSERT_NE(at, std::string::npos) << c.name;
    EXPECT_EQ(t->terminal.substr(at + erased.size()), as_seen(c.message)) << c.name;
    std::vector<std::string> expected_screen = {""};
    if (!c.notice.empty()) expected_screen = {"", c.notice};
    if (!c.message.empty()) {
      expected_screen.push_back("");
      expected_screen.push_back("Sqrt of nonpositive number");
      expected_screen.push_back("");
    }
    EXPECT_EQ(screen(t->terminal, c.columns), expected_screen) << c.name;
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

// Distances of 10^6 and more make lines wider than the shortest: the
// line says the size as the least the file will reach, and its share is
// that of the distance lines, checked against the lines the FIFO's
// reader had taken when the line reached the terminal (the pipe and one
// piece of reading apart at most), with the time left shown to the end,
// past the size that 14 bytes a line would give.
TEST(Progress, WideLines) {
  if (const char* why = no_terminal()) GTEST_SKIP() << why;
  // 560 points 10^8 apart along x: 156 520 lines of 17 to 19 bytes,
  // 3.0 MB, where 14 bytes a line would give 2.2 MB.
  constexpr int n = 560;
  std::string coord = std::to_string(n) + " 0 0\n";
  for (int i = 0; i < n; ++i)
    coord += std::to_string(i) + "00000000 " + std::to_string(i % 37) + "\n";
  const std::string expected = plain_dmatrix(coord);
  constexpr double total = n * (n - 1) / 2.0;
  const double shortest_size = 17 + 14 * total;
  ASSERT_GT(static_cast<double>(expected.size()), shortest_size * 1.3);

  folder f;
  spit(f.path / "coord.txt", coord);
  const std::optional<terminal_run> t = run_on_terminal(f.path, {.fifo = true});
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(t->status, 1);
  EXPECT_EQ(t->out, "");
  EXPECT_TRUE(t->fifo == expected) << t->fifo.size() << " bytes of " << expected.size();
  const std::vector<drawn_line> lines = drawn(t->terminal);
  ASSERT_GE(lines.size(), 3u) << t->terminal;

  // Lines the pipe and one piece of reading hold.
  const double apart = static_cast<double>(t->pipe + fifo_piece) / 14 + 2;
  const std::regex form(
      "dmatrix\\.txt: ([0-9]+\\.[0-9]) MB de pelo menos ([0-9]+\\.[0-9]) MB \\(([0-9]{1,3})%\\), "
      "[0-9]+\\.[0-9] [kM]B/s, faltam [0-9]+:[0-9]{2}");
  double most_bytes = 0;
  for (const drawn_line& line : lines) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line.text, m, form)) << line.text;
    const auto seen = std::find_if(t->taken.begin(), t->taken.end(),
                                   [&](const auto& at) { return at.first >= line.end; });
    ASSERT_NE(seen, t->taken.end());
    const double taken = static_cast<double>(seen->second);
    const double share = std::stod(m[3]);
    EXPECT_LE(share * total / 100 - apart, taken) << line.text;
    EXPECT_GE((share + 1) * total / 100 + apart, taken) << line.text;
    // At least: never more than the file's size, rounded to 0.1 MB.
    EXPECT_LE(std::stod(m[2]) * 1e6, static_cast<double>(expected.size()) + 50000) << line.text;
    most_bytes = std::max(most_bytes, std::stod(m[1]) * 1e6);
  }
  EXPECT_GT(most_bytes, shortest_size + 50000) << "no line drawn past 14 bytes a line";
}

// A background job draws nothing, and is never stopped by the terminal,
// which here stops the jobs that write to it (stty tostop); brought to the
// foreground, the same run draws its line from the next redraw on and
// erases it at the end.
TEST(Progress, BackgroundJob) {
  if (const char* why = no_terminal()) GTEST_SKIP() << why;
  const std::string slow = spread_points(640);  // 204 480 lines, 2.9 MB
  const std::string expected = plain_dmatrix(slow);
  for (const int after : {-1, 1600}) {
    folder f;
    spit(f.path / "coord.txt", slow);
    const std::optional<terminal_run> t = run_on_terminal(
        f.path, {.fifo = true, .background = true, .tostop = true, .foreground_after = after});
    ASSERT_TRUE(t.has_value()) << after;
    EXPECT_FALSE(t->stopped) << after;
    EXPECT_EQ(t->signal, 0) << after;
    EXPECT_EQ(t->status, 1) << after;
    EXPECT_EQ(t->out, "") << after;
    EXPECT_TRUE(t->fifo == expected)
        << after << ": " << t->fifo.size() << " bytes of " << expected.size();
    EXPECT_GT(t->seconds, 1.5) << after << ": the run was too quick to show anything";
    if (after < 0) {
      EXPECT_EQ(t->terminal, "");
      continue;
    }
    // Nothing before the job came to the foreground.
    EXPECT_EQ(t->terminal.rfind(as_seen(foreground_mark), 0), 0u) << t->terminal;
    EXPECT_FALSE(drawn(t->terminal).empty()) << t->terminal;
    EXPECT_EQ(screen(t->terminal), (std::vector<std::string>{"fg", ""})) << t->terminal;
  }
}

// Ctrl-C typed on the terminal, or a SIGTERM or SIGHUP, while the line is
// shown: the line is erased, with the ^C that the terminal echoed after
// it, on a terminal of any width (one that does not say, narrow ones, and
// those about as wide as the line, where the echo would reach the last
// column), and the run ends by that signal, as it would without the line.
// A run started with SIGINT ignored keeps it ignored, and finishes.
TEST(Progress, Interrupted) {
  if (const char* why = no_terminal()) GTEST_SKIP() << why;
  const std::string slow = spread_points(540);
  const std::string expected = plain_dmatrix(slow);
  const struct {
    const char* name;
    int sig;
    bool ignored;
    unsigned short columns;
  } cases[] = {
      {"Ctrl-C", SIGINT, false, 0},
      {"Ctrl-C, 20 columns", SIGINT, false, 20},
      {"Ctrl-C, 40 columns", SIGINT, false, 40},
      {"Ctrl-C, 80 columns", SIGINT, false, 80},
      {"Ctrl-C, 81 columns", SIGINT, false, 81},
      {"SIGTERM, 40 columns", SIGTERM, false, 40},
      {"SIGHUP", SIGHUP, false, 0},
      {"Ctrl-C with SIGINT ignored", SIGINT, true, 0},
  };
  for (const auto& c : cases) {
    folder f;
    spit(f.path / "coord.txt", slow);
    const std::optional<terminal_run> t = run_on_terminal(
        f.path, {.columns = c.columns, .fifo = true, .ignore_sigint = c.ignored, .stop_by = c.sig});
    ASSERT_TRUE(t.has_value()) << c.name;
    ASSERT_FALSE(drawn(t->terminal).empty()) << c.name;
    EXPECT_EQ(t->out, "") << c.name;
    if (c.ignored) {
      EXPECT_EQ(t->status, 1) << c.name;
      EXPECT_TRUE(t->fifo == expected)
          << c.name << ": " << t->fifo.size() << " bytes of " << expected.size();
      continue;
    }
    EXPECT_EQ(t->signal, c.sig) << c.name;
    EXPECT_LT(t->fifo.size(), expected.size()) << c.name;
    EXPECT_TRUE(t->fifo == expected.substr(0, t->fifo.size())) << c.name;
    EXPECT_EQ(screen(t->terminal, c.columns), std::vector<std::string>{""}) << c.name << ": " << t->terminal;
  }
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
       no_room + "1.1 MB. O limite de tamanho de arquivo e 512 B" + goes_on + write_message},
      {"a limit just short", 2099, nullptr,
       no_room + "1.1 MB (1117219 B). O limite de tamanho de arquivo e 1.1 MB (1074688 B)" +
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

// A file system of the test's own on a loop device, for the room check's
// view of it: an image of `size` bytes, sparse, so that only what `mkfs`
// writes takes room on the disk, mounted for each run alone in a mount
// namespace of the run's own (as small_disk_mountable's tmpfs is).
// Returns why none can be had here, or "" when `image` is ready.
const std::string sbin_path = "PATH=\"$PATH:/usr/sbin:/sbin\"; export PATH; ";

std::string make_image(const fs::path& image, const std::string& size, const std::string& mkfs) {
  const std::string tool = mkfs.substr(0, mkfs.find(' '));
  if (std::system((sbin_path + "command -v " + tool + " > /dev/null 2>&1").c_str()) != 0) {
    return tool + " is not installed";
  }
  if (!small_disk_mountable()) return "no file system of our own can be mounted here";
  const std::string make = sbin_path + "truncate -s " + size + " '" + image.string() + "' && " + mkfs + " '" +
                           image.string() + "' > /dev/null 2>&1";
  if (std::system(make.c_str()) != 0) return tool + " cannot make the image";
  folder probe;
  const std::string mount = "unshare -m sh -c 'mount -o loop \"" + image.string() + "\" \"" + probe.path.string() +
                            "\"' > /dev/null 2>&1";
  if (std::system(mount.c_str()) == 0) return "";
  const std::string type = tool.substr(tool.find('.') + 1);
  const std::string listed = "grep -qw " + type + " /proc/filesystems";
  if (std::system(listed.c_str()) != 0) return "the kernel here has no " + type + " driver";
  return "no " + type + " image can be mounted from a loop device here";
}

// Runs the shell commands `script` in the root of `image`, mounted for
// them at dir/disk (with the mount options `options` too, when given) and
// writable by every user; returns their status.
int in_image(const fs::path& dir, const fs::path& image, const std::string& script, const std::string& options = "") {
  const fs::path disk = dir / "disk";
  fs::create_directories(disk);
  spit(dir / "script.sh", sbin_path + "mount -o loop" + options + " '" + image.string() + "' '" + disk.string() +
                              "' || exit 125\nchmod 777 '" + disk.string() + "' 2> /dev/null\ncd '" + disk.string() + "'\n" +
                              script + "\n");
  const int raw = std::system(("unshare -m sh '" + (dir / "script.sh").string() + "'").c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

struct image_run {
  int status = -1;
  std::string said;  // standard output and standard error, in the order written
  std::string kept;  // dmatrix.txt as the run left it
};

// Runs the binary on `coord` in `image`, mounted with `options` too,
// started through `start` (prlimit, setpriv), with both streams in one
// file so that the order shows; dmatrix.txt is copied out (every run here
// keeps it small) and the image left as it was.
image_run run_on_image(const fs::path& dir, const fs::path& image, const std::string& coord,
                       const std::string& start = "", const std::string& options = "") {
  spit(dir / "coord.txt", coord);
  const std::string script = "cp ../coord.txt . && " + start + " '" + binary +
                             "' > ../said 2>&1\ns=$?\ncp dmatrix.txt ../dmatrix.txt\nrm -f coord.txt dmatrix.txt\n"
                             "exit $s";
  image_run r;
  r.status = in_image(dir, image, script, options);
  r.said = slurp(dir / "said");
  r.kept = slurp(dir / "dmatrix.txt");
  return r;
}

// `text` as a regular expression that matches it alone.
std::string literal(const std::string& text) {
  static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
  return std::regex_replace(text, special, R"(\$&)");
}

// `n` points whose first two are at the same infinite place: the first
// distance is no number, and the run stops there with the square-root
// message, having written the header alone.  The room check comes before
// it, so a file of any size is looked at with nothing written.
std::string stopping_points(int n) {
  const std::string rest = spread_points(n - 2);
  return std::to_string(n) + " 3 0.5\n1e39 0\n1e39 0\n" + rest.substr(rest.find('\n') + 1);
}

// What the runs of stopping_points say first: their infinite x, from
// text too large for single precision.
std::string stopping_notice(int n) {
  const std::string count = std::to_string(n);
  return "\nArquivo de dados [coord.txt] com valor fora do alcance: n = " + count + ", " + count + " de " + count +
         " pontos lidos. O x do ponto 0 e grande demais para a precisao simples na linha 2, coluna 1, e foi lido "
         "como +infinito.\n";
}

// The header the runs of stopping_points leave.
std::string header_of(int n) {
  std::string count = std::to_string(n);
  return count + " 3       0.500\r\n";
}

// The blocks an ext4 keeps back (one of 8 MiB with half of it kept back:
// some 2.4 MB free to users, 6.7 MB with the reserve) are room for their
// owners alone: by default the superuser, which writes a file of 4.5 MB
// whole with no warning, and not another user, which is warned with the
// free space it has and then fills it before its write fails.  Mounted
// with resuid= and resgid= another user's, the same holds the other way
// round, for a superuser without CAP_SYS_RESOURCE (as in a container;
// with the capability the reserve is its too, and the warning it misses
// is no warning at all).  The reserve's group may write into it too, but
// for group 0, the default, which the file system never lets in.
TEST(FileRoom, TheReserveIsItsOwners) {
  if (!wrapper.empty()) GTEST_SKIP() << "the wrapper would need the mount too";
  folder f;
  const fs::path image = f.path / "ext4.img";
  const std::string why = make_image(image, "8M", "mkfs.ext4 -q -m 50");
  if (!why.empty()) GTEST_SKIP() << why;
  const std::string user = "setpriv --reuid=65534 --regid=65534 --clear-groups";
  if (std::system((user + " test -x '" + binary + "' > /dev/null 2>&1").c_str()) != 0) {
    GTEST_SKIP() << "the binary cannot be started as user 65534 (setpriv missing, or its folder closed)";
  }
  const std::string no_cap = "setpriv --inh-caps=-sys_resource --bounding-set=-sys_resource";
  const std::string coord = spread_points(800);  // 319 600 lines: 4 474 419 bytes
  const std::string whole = plain_dmatrix(coord);
  ASSERT_EQ(whole.size(), 4474419u);
  const std::regex warned(literal(no_room + "4.5 MB. Ha ") + "([0-9]\\.[0-9])" +
                          literal(" MB livres no disco" + goes_on + write_message));
  const struct {
    const char* name;
    std::string start;
    std::string options;
    bool owner;
  } cases[] = {
      {"the superuser, the default reserve", no_cap, "", true},
      {"another user, the default reserve", user, "", false},
      {"the superuser, the reserve another user's", no_cap, ",resuid=65534,resgid=65534", false},
      {"that user, the reserve its own", user, ",resuid=65534,resgid=65534", true},
      {"the superuser, the reserve's group another", no_cap, ",resgid=65534", true},
      {"a user of the reserve's group", "setpriv --reuid=1000 --regid=65534 --clear-groups", ",resgid=65534", true},
      {"a user of group 0, the default reserve", "setpriv --reuid=1000 --regid=0 --clear-groups", "", false},
  };
  for (const auto& c : cases) {
    folder run;
    const image_run r = run_on_image(run.path, image, coord, c.start, c.options);
    EXPECT_EQ(r.status, 1) << c.name;
    if (c.owner) {
      EXPECT_EQ(r.said, "") << c.name;
      EXPECT_EQ(r.kept, whole) << c.name;
      continue;
    }
    std::smatch m;
    ASSERT_TRUE(std::regex_match(r.said, m, warned)) << c.name << ": " << r.said;
    // The figure is the room the run found: it wrote that much, give or
    // take the rounding and a few blocks of the file system's own.
    const double free = std::stod(m[1]) * 1e6;
    EXPECT_LT(r.kept.size(), whole.size()) << c.name;
    EXPECT_NEAR(static_cast<double>(r.kept.size()), free, 0.05e6 + 16384) << c.name << ": " << r.kept.size();
    EXPECT_EQ(r.kept, whole.substr(0, r.kept.size())) << c.name;
  }
}

// The largest file of a file system that Linux reports, named by no type:
// a file without extents on an ext4 of 1 KiB blocks maps 12 + 256 + 256^2
// + 256^3 blocks, 17 247 252 480 bytes and no more (which the image is
// asked directly, with sparse files as large and a byte larger), and a
// file of 17.3 GB is told so, with the free space it also lacks.
TEST(FileRoom, TheLargestFileTheSystemReports) {
  if (!wrapper.empty()) GTEST_SKIP() << "the wrapper would need the mount too";
  folder f;
  const fs::path image = f.path / "ext2.img";
  const std::string why = make_image(image, "16M", "mkfs.ext4 -q -b 1024 -O ^extent,^64bit,^huge_file");
  if (!why.empty()) GTEST_SKIP() << why;
  folder sizes;
  EXPECT_EQ(in_image(sizes.path, image, "truncate -s 17247252480 a && ! truncate -s 17247252481 b 2> /dev/null && rm a"),
            0);
  const int n = 49700;  // 1 235 020 150 lines: 17 290 282 121 bytes
  folder run;
  const image_run r = run_on_image(run.path, image, stopping_points(n));
  EXPECT_EQ(r.status, 1);
  const std::regex warned(literal(stopping_notice(n) + no_room + "17.3 GB. Ha ") + "[0-9]+\\.[0-9]" +
                          literal(" MB livres no disco. O maior arquivo que o sistema de arquivos aceita e 17.2 GB" +
                                  goes_on + sqrt_message));
  EXPECT_TRUE(std::regex_match(r.said, warned)) << r.said;
  EXPECT_EQ(r.kept, header_of(n));
}

// FAT32, as on a USB stick: 5 GiB (sparse: the image takes some 1.4 MB),
// where a file of 4 GiB or more cannot be made whatever the free space.
// 25 000 points (4.4 GB) are told so, also under a file-size limit; 28 000
// (5.5 GB) pass every bound; 400 fit.
TEST(FileRoom, Fat32) {
  if (!wrapper.empty()) GTEST_SKIP() << "the wrapper would need the mount too";
  folder f;
  const fs::path image = f.path / "fat32.img";
  const std::string why = make_image(image, "5G", "mkfs.vfat -F 32 -s 64");
  if (!why.empty()) GTEST_SKIP() << why;
  const std::string fat32 = "O maior arquivo que o sistema de arquivos FAT32 aceita e 4.3 GB";
  const std::string limit = ". O limite de tamanho de arquivo e 1.0 MB";
  struct fat_case {
    const char* name;
    int n;
    std::string start;
    std::string said;
  };
  const fat_case cases[] = {
      {"4.4 GB", 25000, "", no_room + "4.4 GB. " + fat32 + goes_on + sqrt_message},
      {"4.4 GB under a file-size limit", 25000, "prlimit --fsize=1048576",
       no_room + "4.4 GB. " + fat32 + limit + goes_on + sqrt_message},
      {"5.5 GB under a file-size limit", 28000, "prlimit --fsize=1048576",
       no_room + "5.5 GB. Ha 5.4 GB livres no disco. " + fat32 + limit + goes_on + sqrt_message},
  };
  for (const auto& c : cases) {
    folder run;
    const image_run r = run_on_image(run.path, image, stopping_points(c.n), c.start);
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.said, stopping_notice(c.n) + c.said) << c.name;
    EXPECT_EQ(r.kept, header_of(c.n)) << c.name;
  }
  const std::string coord = spread_points(400);
  folder run;
  const image_run fits = run_on_image(run.path, image, coord);
  EXPECT_EQ(fits.status, 1);
  EXPECT_EQ(fits.said, "");
  EXPECT_EQ(fits.kept, plain_dmatrix(coord));
}

}  // namespace
