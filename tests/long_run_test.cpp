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
  const std::string failing = spread_points(540, "1e39 0\n1e39 1\n", 2);

  struct terminal_case {
    const char* name;
    std::string coord;
    bool fifo;     // dmatrix.txt a FIFO read slowly
    bool out_too;  // standard output on the terminal too
    std::string message;
    std::string total;       // as the line shows it, a pattern
    unsigned short columns;  // the terminal's width, 0 when it does not say
  };
  const terminal_case cases[] = {
      {"a run of more than a second", slow, true, false, "", "2\\.0 MB", 0},
      {"a failure while the line is shown", failing, true, true, sqrt_message, "2\\.1 MB", 0},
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
    EXPECT_GE(t->first, 1.0) << c.name;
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
    if (!c.message.empty()) expected_screen = {"", "Sqrt of nonpositive number", ""};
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
// them at dir/disk and writable by every user; returns their status.
int in_image(const fs::path& dir, const fs::path& image, const std::string& script) {
  const fs::path disk = dir / "disk";
  fs::create_directories(disk);
  spit(dir / "script.sh", sbin_path + "mount -o loop '" + image.string() + "' '" + disk.string() +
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

// Runs the binary on `coord` in `image`, started through `start` (prlimit,
// setpriv), with both streams in one file so that the order shows;
// dmatrix.txt is copied out (every run here keeps it small) and the image
// left as it was.
image_run run_on_image(const fs::path& dir, const fs::path& image, const std::string& coord,
                       const std::string& start = "") {
  spit(dir / "coord.txt", coord);
  const std::string script = "cp ../coord.txt . && " + start + " '" + binary +
                             "' > ../said 2>&1\ns=$?\ncp dmatrix.txt ../dmatrix.txt\nrm -f coord.txt dmatrix.txt\n"
                             "exit $s";
  image_run r;
  r.status = in_image(dir, image, script);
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

// The header the runs of stopping_points leave.
std::string header_of(int n) {
  std::string count = std::to_string(n);
  return count + " 3       0.500\r\n";
}

// The blocks kept back for the superuser (an ext4 of 8 MiB with half of
// it kept back: some 2.4 MB free to users, 6.7 MB to the superuser): a
// file of 4.5 MB is no warning for the superuser, which writes it whole;
// a user is warned with the free space that user has, which the run then
// fills before its write fails.
TEST(FileRoom, TheSuperuserHasTheReserve) {
  if (!wrapper.empty()) GTEST_SKIP() << "the wrapper would need the mount too";
  folder f;
  const fs::path image = f.path / "ext4.img";
  const std::string why = make_image(image, "8M", "mkfs.ext4 -q -m 50");
  if (!why.empty()) GTEST_SKIP() << why;
  const std::string user = "setpriv --reuid=65534 --regid=65534 --clear-groups";
  if (std::system((user + " test -x '" + binary + "' > /dev/null 2>&1").c_str()) != 0) {
    GTEST_SKIP() << "the binary cannot be started as user 65534 (setpriv missing, or its folder closed)";
  }
  const std::string coord = spread_points(800);  // 319 600 lines: 4 474 419 bytes
  const std::string whole = plain_dmatrix(coord);
  ASSERT_EQ(whole.size(), 4474419u);

  folder as_root;
  const image_run root = run_on_image(as_root.path, image, coord);
  EXPECT_EQ(root.status, 1);
  EXPECT_EQ(root.said, "");
  EXPECT_EQ(root.kept, whole);

  folder as_user;
  const image_run other = run_on_image(as_user.path, image, coord, user);
  EXPECT_EQ(other.status, 1);
  const std::regex warned(literal(no_room + "4.5 MB, mas ha ") + "([0-9]\\.[0-9])" +
                          literal(" MB livres no disco" + goes_on + write_message));
  std::smatch m;
  ASSERT_TRUE(std::regex_match(other.said, m, warned)) << other.said;
  // The figure is the room the run found: it wrote that much, give or
  // take the rounding and a few blocks of the file system's own.
  const double free = std::stod(m[1]) * 1e6;
  EXPECT_LT(other.kept.size(), whole.size());
  EXPECT_NEAR(static_cast<double>(other.kept.size()), free, 0.05e6 + 16384) << other.kept.size();
  EXPECT_EQ(other.kept, whole.substr(0, other.kept.size()));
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
  const std::regex warned(literal(no_room + "17.3 GB, mas ha ") + "[0-9]+\\.[0-9]" +
                          literal(" MB livres no disco e o maior arquivo que o sistema de arquivos aceita e 17.2 GB" +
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
  const std::string fat32 = "o maior arquivo que o sistema de arquivos FAT32 aceita e 4.3 GB";
  const std::string limit = " e o limite de tamanho de arquivo e 1.0 MB";
  struct fat_case {
    const char* name;
    int n;
    std::string start;
    std::string said;
  };
  const fat_case cases[] = {
      {"4.4 GB", 25000, "", no_room + "4.4 GB, mas " + fat32 + goes_on + sqrt_message},
      {"4.4 GB under a file-size limit", 25000, "prlimit --fsize=1048576",
       no_room + "4.4 GB, mas " + fat32 + limit + goes_on + sqrt_message},
      {"5.5 GB under a file-size limit", 28000, "prlimit --fsize=1048576",
       no_room + "5.5 GB, mas ha 5.4 GB livres no disco, " + fat32 + limit + goes_on + sqrt_message},
  };
  for (const auto& c : cases) {
    folder run;
    const image_run r = run_on_image(run.path, image, stopping_points(c.n), c.start);
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.said, c.said) << c.name;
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
