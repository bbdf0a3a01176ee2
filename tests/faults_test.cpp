// What the system can do to a run: files that cannot be opened, read,
// created or written, on a real file system; and hostile coord.txt files
// whose memory the run must keep to its arrays and fixed buffers.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <regex>

#include "e2e.hpp"

namespace {

using namespace e2e;

const std::string open_message = "\nArquivo de dados [coord.txt] nao pode ser aberto.\n";
const std::string create_message = "\nArquivo de dados [dmatrix.txt] nao pode ser criado.\n";
const std::string write_message = "\nArquivo de dados [dmatrix.txt] nao pode ser gravado.\n";
const std::string earlier = "earlier result\n";
const std::string small_coord = "2 0 0\n0 0\n3 4\n";

struct setup_case {
  const char* name;
  std::function<void(const fs::path&)> setup;
  std::string message;
  std::string notice = "";  // on standard error; none where empty
};

TEST(Faults, RunStoppingBeforeCreatingLeavesDmatrixUntouched) {
  std::vector<setup_case> cases = {
      {"coord.txt a folder", [](const fs::path& d) { fs::create_directory(d / "coord.txt"); }, open_message},
      {"coord.txt a link to nothing",
       [](const fs::path& d) { fs::create_symlink(d / "missing" / "coord.txt", d / "coord.txt"); }, open_message},
      {"coord.txt a link to itself", [](const fs::path& d) { fs::create_symlink("coord.txt", d / "coord.txt"); },
       open_message},
      // The count far beyond the values is told first.
      {"arrays refused", [](const fs::path& d) { spit(d / "coord.txt", "1073741824 0 0\n1 1\n"); },
       "\n >>> Memoria insuficiente para cx[1073741824].",
       "\nArquivo de dados [coord.txt] com n alem dos dados: n = 1073741824, mas o arquivo tem 2 valores apos o "
       "cabecalho.\n"},
  };
  // Permissions stop everyone but the superuser, whom they do not stop.
  if (geteuid() != 0) {
    cases.push_back({"coord.txt not readable",
                     [](const fs::path& d) {
                       spit(d / "coord.txt", small_coord);
                       fs::permissions(d / "coord.txt", fs::perms::none);
                     },
                     open_message});
  }
  for (const auto& c : cases) {
    folder f;
    c.setup(f.path);
    spit(f.path / "dmatrix.txt", earlier);
    const outcome o = run_in(f.path);
    EXPECT_EQ(o.status, 1) << c.name;
    EXPECT_EQ(o.out, console(c.message)) << c.name;
    if (c.notice.empty()) {
      expect_quiet_stderr(o);
    } else if (wrapper.empty()) {
      EXPECT_EQ(o.err, c.notice) << c.name;
    }
    EXPECT_EQ(o.dmatrix, earlier) << c.name;
  }
}

// A read error ends the data as the end of the file does; the notice of a
// short coord.txt says so.  /proc/self/mem opens as a file, and its first
// read (at address 0, never mapped) fails with EIO.  A FIFO without a writer would
// block the open instead, so none is used.
TEST(Faults, ReadErrorsEndTheData) {
  const int probe = open("/proc/self/mem", O_RDONLY);
  char byte;
  const bool fails = probe >= 0 && read(probe, &byte, 1) < 0 && errno == EIO;
  if (probe >= 0) close(probe);
  if (!fails) GTEST_SKIP() << "no file here whose reads fail";

  folder f;
  fs::create_symlink("/proc/self/mem", f.path / "coord.txt");
  spit(f.path / "dmatrix.txt", earlier);
  const outcome o = run_in(f.path);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, console("\nArquivo de dados [coord.txt] incompleto: nenhum valor do cabecalho lido. n nao pode "
                           "ser lido: a leitura do arquivo falhou apos 0 bytes. Os valores nao lidos valem 0.\n"));
  EXPECT_EQ(o.dmatrix, "0 0       0.000\r\n");
}

// Nothing said on standard error changes the run: a notice whose reader
// has gone (a log collector that died) is lost, and the run goes on to
// the same dmatrix.txt, standard output and status as with its reader.
TEST(Faults, NoticeWithoutAReaderChangesNothing) {
  if (!wrapper.empty()) GTEST_SKIP() << "the pipe does not pass through the wrapper";
  const char* coords[] = {small_coord.c_str(), "3 0 0\n0 0\n3,5 4\n", "5.0 7 2.5\n0 0\n3 4\n6 8\n1 1\n2 2\n",
                          "2 7", ""};
  for (const char* coord : coords) {
    folder f;
    spit(f.path / "coord.txt", coord);
    const measured heard = run_limited(f.path, {});
    const measured lost = run_limited(f.path, {.stderr_gone = true});
    EXPECT_EQ(lost.run.status, 1) << coord;
    EXPECT_EQ(lost.run.out, heard.run.out) << coord;
    EXPECT_EQ(lost.run.dmatrix, heard.run.dmatrix) << coord;
    EXPECT_TRUE(lost.run.dmatrix.has_value()) << coord;
  }
}

// A caller that closed standard output or standard error before starting
// the tool gets the same dmatrix.txt: what the run says there (the room
// warning after dmatrix.txt is created, a failure message) goes nowhere,
// never into the file that would take the free descriptor.
TEST(Faults, ClosedConsoleWritesNothingIntoTheFile) {
  if (!wrapper.empty()) GTEST_SKIP() << "the closed descriptors do not pass through the wrapper";
  const struct {
    const char* coord;
    rlim_t file_limit;
    int closed;
  } cases[] = {
      {"300 0 0\n0 0\n3,5 4\n", 4096, 2},  // the notice, the room warning and the gravado message
      {"3 0 0\n0 0\n1e39 0\n1e39 1\n", 0, 1},  // the square-root message after two lines
  };
  for (const auto& c : cases) {
    folder f;
    spit(f.path / "coord.txt", c.coord);
    const measured heard = run_limited(f.path, {.file = c.file_limit});
    EXPECT_NE(heard.run.out + heard.run.err, "") << c.coord;  // the run has something to say
    const measured closed = run_limited(f.path, {.file = c.file_limit, .closed = c.closed});
    EXPECT_EQ(closed.run.status, 1) << c.coord;
    ASSERT_TRUE(closed.run.dmatrix.has_value()) << c.coord;
    EXPECT_EQ(closed.run.dmatrix, heard.run.dmatrix) << c.coord;
  }
}

// A failure message that standard output cannot take (a full disk, a
// pipe whose reader has gone, a descriptor not open for writing, one the
// caller closed, which the run holds with /dev/null), or takes only a
// part of (the file-size limit reached in the middle of it), is written
// on standard error too, which is another file here; standard output
// gets what it always did.  One that standard output takes is not.
TEST(Faults, MessageStandardOutputCannotTake) {
  if (!wrapper.empty()) GTEST_SKIP() << "the descriptors do not pass through the wrapper";
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  enum class out_kind { file, full, gone_reader, read_only, closed, cut };
  // A standard output 12 bytes short of its file-size limit.
  const std::string before_cut(500, '.');
  constexpr rlim_t cut_limit = 512;
  const struct {
    const char* name;
    out_kind kind;
  } cases[] = {
      {"a file", out_kind::file},
      {"a full disk (/dev/full)", out_kind::full},
      {"a pipe whose reader has gone", out_kind::gone_reader},
      {"a descriptor open for reading only", out_kind::read_only},
      {"closed by the caller", out_kind::closed},
      {"cut by the file-size limit", out_kind::cut},
  };
  for (const auto& c : cases) {
    folder f;  // no coord.txt: the run fails at once
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(f.path.c_str()) != 0) _exit(127);
      signal(SIGPIPE, SIG_DFL);
      const int err = open(".stderr", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (err < 0 || dup2(err, 2) < 0) _exit(127);
      int out = -1;
      switch (c.kind) {
        case out_kind::file:
          out = open(".stdout", O_WRONLY | O_CREAT | O_TRUNC, 0644);
          break;
        case out_kind::full:
          out = open("/dev/full", O_WRONLY);
          break;
        case out_kind::read_only:
          out = open("/dev/null", O_RDONLY);
          break;
        case out_kind::gone_reader: {
          int ends[2];
          if (pipe(ends) != 0) _exit(127);
          close(ends[0]);
          out = ends[1];
          break;
        }
        case out_kind::closed:
          break;
        case out_kind::cut: {
          out = open(".stdout", O_WRONLY | O_CREAT | O_TRUNC, 0644);
          const struct rlimit limit = {cut_limit, cut_limit};
          if (out < 0 || write(out, before_cut.data(), before_cut.size()) != 500 ||
              setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(127);
          break;
        }
      }
      if (c.kind == out_kind::closed) {
        close(1);
      } else if (out < 0 || dup2(out, 1) < 0) {
        _exit(127);
      }
      execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int raw = 0;
    ASSERT_EQ(waitpid(pid, &raw, 0), pid) << c.name;
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 1) << c.name << ": " << raw;
    const bool taken = c.kind == out_kind::file;
    if (taken) EXPECT_EQ(slurp(f.path / ".stdout"), open_message) << c.name;
    if (c.kind == out_kind::cut)
      EXPECT_EQ(slurp(f.path / ".stdout"), before_cut + open_message.substr(0, cut_limit - 500)) << c.name;
    EXPECT_EQ(slurp(f.path / ".stderr"), taken ? "" : open_message) << c.name;
    EXPECT_FALSE(fs::exists(f.path / "dmatrix.txt")) << c.name;
  }
}

// The notice asks for no memory after the arrays have taken theirs: under
// the smallest address-space limit (to 8 KiB above it) at which a
// well-formed coord.txt of the same count runs as it does without one, a
// short one still gets its notice and the same run.  The file-size limit
// ends both runs at their first write.
TEST(Faults, NoticeNeedsNoMemoryAfterTheArrays) {
  if (!wrapper.empty()) GTEST_SKIP() << "resource limits do not pass through the wrapper";
#ifdef DMATRIX_SANITIZED
  GTEST_SKIP() << "a sanitized binary reserves terabytes of shadow memory and cannot start under an address limit";
#endif
  constexpr rlim_t file_limit = 65536;
  std::string points;
  for (int i = 0; i < 1000000; ++i) points += "0 0\n";
  folder good, odd;
  spit(good.path / "coord.txt", "1000000 0 0\n" + points);
  spit(odd.path / "coord.txt", "1000000 0 0\n0 0\n3 4\n1,5 2\n");
  const measured free_run = run_limited(odd.path, {.file = file_limit});
  ASSERT_EQ(free_run.run.out, write_message);
  const std::string notice = free_run.run.err;
  ASSERT_NE(notice.find("O x do ponto 2 termina sem espaco"), std::string::npos) << notice;
  rlim_t low = 1 << 20, high = rlim_t{1} << 32;
  while (high - low > 4096) {
    const rlim_t mid = low + (high - low) / 2;
    fs::remove(good.path / "dmatrix.txt");
    const measured m = run_limited(good.path, {.file = file_limit, .address = mid});
    (m.run.status == 1 && m.run.out == write_message ? high : low) = mid;
  }
  const measured tight = run_limited(odd.path, {.file = file_limit, .address = high + 8192});
  EXPECT_EQ(tight.run.status, 1);
  EXPECT_EQ(tight.run.out, write_message);
  // The room warning that follows the notice names the disk's free
  // space, which other programs change between the runs.
  const auto steady = [](const std::string& err) {
    return std::regex_replace(err, std::regex("Ha [0-9.]+ [kMGTPE]?B livres"), "Ha ... livres");
  };
  EXPECT_EQ(steady(tight.run.err), steady(notice));
  EXPECT_EQ(tight.run.dmatrix, free_run.run.dmatrix);
}

// Under any address-space limit the run ends with status 1 and either the
// memory message or the whole file, never by a crash that says nothing:
// every limit, a page apart, from the least at which the program starts
// (127 below it, the loader's) to where the file is written at each.
TEST(Faults, EveryAddressLimitGivesTheFileOrTheMemoryMessage) {
  if (!wrapper.empty()) GTEST_SKIP() << "resource limits do not pass through the wrapper";
#ifdef DMATRIX_SANITIZED
  GTEST_SKIP() << "a sanitized binary reserves terabytes of shadow memory and cannot start under an address limit";
#endif
  folder f;
  const std::string coord = spread_points(300);
  spit(f.path / "coord.txt", coord);
  const std::string memory = console("\n >>> Memoria insuficiente para cx[300].");
  const std::string memory_cy = console("\n >>> Memoria insuficiente para cy[300].");
  const auto run_at = [&](rlim_t limit) {
    fs::remove(f.path / "dmatrix.txt");
    return run_limited(f.path, {.address = limit}).run;
  };
  const outcome free_run = run_at(0);
  ASSERT_EQ(free_run.status, 1);
  ASSERT_EQ(free_run.out, "");
  ASSERT_TRUE(free_run.dmatrix.has_value());
  const std::string whole = *free_run.dmatrix;
  // The least limit at which the program starts.
  rlim_t low = 1 << 20, high = rlim_t{1} << 30;
  while (high - low > 4096) {
    const rlim_t mid = low + (high - low) / 2;
    (run_at(mid).status == 127 ? low : high) = mid;
  }
  // Up from there, a page at a time, until the file has been written at
  // 16 limits in a row.
  int in_a_row = 0;
  for (rlim_t limit = high; in_a_row < 16 && limit < high + (rlim_t{64} << 20); limit += 4096) {
    const outcome o = run_at(limit);
    EXPECT_EQ(o.status, 1) << limit;
    if (o.out.empty()) {
      EXPECT_TRUE(o.dmatrix == whole) << limit << ": dmatrix.txt not the whole file";
      ++in_a_row;
    } else {
      EXPECT_TRUE(o.out == memory || o.out == memory_cy) << limit << ": " << o.out;
      EXPECT_FALSE(o.dmatrix.has_value()) << limit;
      in_a_row = 0;
    }
  }
  EXPECT_EQ(in_a_row, 16) << "no limit of the range let the run write its file";
}

TEST(Faults, DevicesAsCoordFile) {
  // An endless stream of bytes that are no numbers stops the first read
  // at once: the run does not wait for the stream to end.
  const std::pair<const char*, const char*> cases[] = {
      {"/dev/null", "0 0       0.000\r\n"},
      {"/dev/zero", "0 0       0.000\r\n"},
  };
  for (const auto& [device, dmatrix] : cases) {
    if (!fs::exists(device)) continue;
    folder f;
    fs::create_symlink(device, f.path / "coord.txt");
    const outcome o = run_in(f.path);
    EXPECT_EQ(o.status, 1) << device;
    EXPECT_EQ(o.out, "") << device;
    EXPECT_EQ(o.dmatrix, dmatrix) << device;
  }
}

// coord.txt a FIFO whose writer sends the whole file and then keeps its
// end open: the run reads what has arrived and goes on, never waiting for
// more that it does not need (the look past a count of 0 for more data
// included), and is done while the writer still holds the FIFO.  Points
// that come a moment after the header are waited for, being needed.  A
// place in a FIFO shows as a byte number, the file not being readable
// twice.
TEST(Faults, FifoWhoseWriterStaysOpen) {
  if (windows_binary) GTEST_SKIP() << "a FIFO of this system is no pipe that a Windows program meets";
  const struct {
    const char* name;
    std::string coord;
    std::string dmatrix;
    std::string notice;
    std::string later = "";  // sent a moment after the rest
  } cases[] = {
      {"points", small_coord, "2 0       0.000\r\n     5.00000\r\n", ""},
      {"points sent after the header", "2 0 0\n", "2 0       0.000\r\n     5.00000\r\n", "", "0 0\n3 4\n"},
      {"a count of 0", "0 0 0\n", "0 0       0.000\r\n", ""},
      {"a count of 0 and data after it", "0 0 0\n3 4\n", "0 0       0.000\r\n",
       "\nArquivo de dados [coord.txt] mal formado: n = 0, mas ha dados apos o cabecalho. Os dados seguem no "
       "byte numero 7 do arquivo, em '3'. Os dados apos o cabecalho nao sao usados.\n"},
  };
  for (const auto& c : cases) {
    folder f;
    ASSERT_EQ(mkfifo((f.path / "coord.txt").c_str(), 0644), 0) << c.name;
    const pid_t writer = fork();
    if (writer == 0) {
      // The open waits for the run to open its end; the file goes in one
      // write (or two), and the end stays open for a minute.
      const int fd = open((f.path / "coord.txt").c_str(), O_WRONLY);
      if (fd < 0 || write(fd, c.coord.data(), c.coord.size()) != static_cast<ssize_t>(c.coord.size())) _exit(1);
      if (!c.later.empty()) {
        usleep(300000);
        if (write(fd, c.later.data(), c.later.size()) != static_cast<ssize_t>(c.later.size())) _exit(1);
      }
      sleep(60);
      _exit(0);
    }
    ASSERT_GT(writer, 0) << c.name;
    const outcome o = run_in(f.path);
    // The run ended while the writer was still there.
    int raw = 0;
    EXPECT_EQ(waitpid(writer, &raw, WNOHANG), 0) << c.name << ": the run waited for the writer to close";
    kill(writer, SIGKILL);
    waitpid(writer, &raw, 0);
    EXPECT_EQ(o.status, 1) << c.name;
    EXPECT_EQ(o.out, "") << c.name;
    EXPECT_EQ(o.dmatrix, c.dmatrix) << c.name;
    EXPECT_EQ(o.err, console(c.notice)) << c.name;
  }
}

TEST(Faults, DmatrixCannotBeCreated) {
  std::vector<setup_case> cases = {
      {"a link into a missing folder",
       [](const fs::path& d) { fs::create_symlink(d / "missing" / "dmatrix.txt", d / "dmatrix.txt"); },
       create_message},
      {"a link to itself", [](const fs::path& d) { fs::create_symlink("dmatrix.txt", d / "dmatrix.txt"); },
       create_message},
  };
  if (geteuid() != 0) {
    cases.push_back({"a folder that cannot be written",
                     [](const fs::path& d) {
                       fs::create_directory(d / "ro");
                       spit(d / "ro" / "coord.txt", small_coord);
                       fs::permissions(d / "ro", fs::perms::owner_read | fs::perms::owner_exec);
                     },
                     create_message});
  }
  for (const auto& c : cases) {
    folder f;
    spit(f.path / "coord.txt", small_coord);
    c.setup(f.path);
    std::error_code ec;
    const fs::path dir = fs::is_directory(f.path / "ro", ec) ? f.path / "ro" : f.path;
    const outcome o = run_in(dir);
    EXPECT_EQ(o.status, 1) << c.name;
    EXPECT_EQ(o.out, console(c.message)) << c.name;
    expect_quiet_stderr(o);
    EXPECT_FALSE(o.dmatrix.has_value()) << c.name;
    EXPECT_EQ(slurp(dir / "coord.txt"), small_coord) << c.name;
    if (dir != f.path) fs::permissions(dir, fs::perms::owner_all);
  }
}

// A file size limit makes writes on the real file system fail past it, as
// a full disk does: the tool ignores the signal that would end it without
// a word, so the write returns the error.  The file keeps the bytes written
// before the failure, a beginning of the full output, and no block asked
// for ahead stays past its end.  The run starts as from a plain shell, with
// the signal's default disposition.  The limit was told of on standard
// error before the first line.
TEST(Faults, WriteFailureOnTheFileSystem) {
  if (!wrapper.empty()) GTEST_SKIP() << "resource limits do not pass through the wrapper";
  const std::string many = spread_points(400);
  struct limit_case {
    const char* name;
    std::string coord;
    int blocks;  // of 512 bytes; the limit holds for standard output too,
                 // which goes to a file here, so the message needs one
    std::string limit_said;  // the warning's figure of the limit
  };
  const limit_case cases[] = {
      {"one block", many, 1, "512 B"},
      {"the limit inside the first buffer", many, 128, "65.5 kB"},
      {"the limit past the first buffer", many, 2100, "1.1 MB (1075200 B)"},
  };
  for (const auto& c : cases) {
    folder full;
    spit(full.path / "coord.txt", c.coord);
    const outcome whole = run_in(full.path);
    ASSERT_TRUE(whole.dmatrix.has_value()) << c.name;
    const std::size_t limit = static_cast<std::size_t>(c.blocks) * 512;
    ASSERT_GT(whole.dmatrix->size(), limit) << c.name;

    folder f;
    spit(f.path / "coord.txt", c.coord);
    spit(f.path / "dmatrix.txt", earlier);
    const outcome o = run_measured(f.path, static_cast<rlim_t>(limit)).run;
    EXPECT_EQ(o.status, 1) << c.name;
    EXPECT_EQ(o.out, console(write_message)) << c.name;
    const std::string need = c.limit_said.find('(') == std::string::npos ? "1.1 MB" : "1.1 MB (1117219 B)";
    EXPECT_EQ(o.err, "\nArquivo de dados [dmatrix.txt] nao cabe: tera pelo menos " + need +
                         ". O limite de tamanho de arquivo e " + c.limit_said + ". A gravacao continua.\n")
        << c.name;
    ASSERT_TRUE(o.dmatrix.has_value()) << c.name;
    EXPECT_EQ(o.dmatrix->size(), limit) << c.name;
    EXPECT_EQ(*o.dmatrix, whole.dmatrix->substr(0, o.dmatrix->size())) << c.name;
    struct stat st {};
    ASSERT_EQ(stat((f.path / "dmatrix.txt").c_str(), &st), 0) << c.name;
    EXPECT_LE(static_cast<long long>(st.st_blocks) * 512, static_cast<long long>(st.st_size) + 65536) << c.name;
  }
}

// A file system that is really full: a 64 KiB one of its own, mounted in a
// mount namespace of the run's own where the system allows it (the
// superuser on Linux).  Standard output and the file written go to the
// folder around it, since the mount ends with the run.
TEST(Faults, FullFileSystem) {
  if (!wrapper.empty()) GTEST_SKIP() << "the wrapper would need the mount too";
  if (!small_disk_mountable()) GTEST_SKIP() << "no file system of our own can be mounted here";

  const std::string many = spread_points(400);
  const outcome full_run = run_on(many);
  ASSERT_TRUE(full_run.dmatrix.has_value());

  folder f;
  const outcome o = run_on_small_disk(f.path, many);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, console(write_message));
  // Told of first: the free space is what the mount leaves after coord.txt
  // (one page of 4 KiB).
  EXPECT_EQ(o.err,
            "\nArquivo de dados [dmatrix.txt] nao cabe: tera pelo menos 1.1 MB. Ha 61.4 kB livres no disco. A "
            "gravacao continua.\n");
  ASSERT_TRUE(o.dmatrix.has_value());
  const std::string& kept = *o.dmatrix;
  EXPECT_GT(kept.size(), 0u);
  EXPECT_LT(kept.size(), 65536u);
  EXPECT_EQ(kept, full_run.dmatrix->substr(0, kept.size()));
}

// ---------------------------------------------------------------------------
// Memory on hostile input.  The peak resident memory of a run on a tiny
// coord.txt is the baseline; a hostile run may add its arrays and the
// fixed buffers (the 256 KiB output buffer, which a tiny run barely
// touches, and the input buffer), and a little more for the system's own
// variation, nothing in proportion to a token or to the file.

// head, then `unit` repeated `count` times, then tail, written in large
// pieces so that the test itself never holds the file.
void write_big(const fs::path& p, const std::string& head, const std::string& unit, std::size_t count,
               const std::string& tail) {
  std::ofstream out(p, std::ios::binary);
  out << head;
  const std::size_t per_block = (std::size_t{1} << 20) / unit.size() + 1;
  std::string block;
  for (std::size_t i = 0; i < per_block; ++i) block += unit;
  for (std::size_t done = 0; done < count;) {
    const std::size_t take = std::min(per_block, count - done);
    out.write(block.data(), static_cast<std::streamsize>(take * unit.size()));
    done += take;
  }
  out << tail;
}

constexpr long fixed_buffers_kib = 256 + 64;
constexpr long margin_kib = 2048;

// The warning that dmatrix.txt cannot fit depends on the free space of the
// disk the tests run on (a large count writes more than a small CI disk
// holds); its own tests fix that space.  Elsewhere it is taken out.
std::string without_room_warning(const std::string& err) {
  return std::regex_replace(err, std::regex("\nArquivo de dados \\[dmatrix\\.txt\\] nao cabe: [^\n]*\n"), "");
}

struct big_case {
  const char* name;
  std::function<void(const fs::path&)> make;
  long arrays_kib;
  bool full_disk;  // dmatrix.txt is /dev/full: the run stops at the first flush
  std::string message;
  std::string notice;
  std::optional<std::string> dmatrix;
};

TEST(BoundedMemory, HostileInputNeedsOnlyTheArrays) {
  // A sanitized build still runs every case, for its checks of every
  // access; its shadow memory and quarantine are no measure of the tool's
  // own memory, so the peak is not compared.
#ifdef DMATRIX_SANITIZED
  constexpr bool measure = false;
#else
  constexpr bool measure = true;
#endif
  if (!wrapper.empty()) GTEST_SKIP() << "the peak of a wrapper is not the tool's";
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";

  folder tiny;
  spit(tiny.path / "coord.txt", "3 2 1.5\n0 0\n3 4\n6 8\n");
  const measured base = run_measured(tiny.path);
  ASSERT_EQ(base.run.status, 1);
  ASSERT_GT(base.peak_kib, 0);

  // The 10 MB real token "0.123...": its first 349 characters read as a
  // finite x, every later piece of 349 digits as infinite; the first pair
  // then has a difference that is not a number, after the whole token has
  // been read.
  std::string digits;
  for (int i = 0; i < 1000; ++i) digits += "1234567890";
  const big_case cases[] = {
      {"100 MB integer token",
       [](const fs::path& p) { write_big(p, "2 ", "0", 100'000'000, "7 0.5\n0 0\n3 4\n"); }, 0, false, "", "",
       "2 7       0.500\r\n     5.00000\r\n"},
      {"100 MB of white space",
       [](const fs::path& p) { write_big(p, "2", " \t\n\v\f\r\r\n  ", 10'000'000, "0 0.25 0 0 3 4\n"); }, 0,
       false, "",
       "\nArquivo de dados [coord.txt] com linhas fora do padrao: a linha 1 tem 1 valor. Os valores sao lidos dois a "
       "dois, em ordem, quaisquer que sejam as linhas. A primeira linha deve ter os tres valores do cabecalho, e cada "
       "linha seguinte um ponto, x e y.\n",
       "2 0       0.250\r\n     5.00000\r\n"},
      {"10 MB real token",
       [&](const fs::path& p) { write_big(p, "15000 0 0\n0.", digits, 1000, "\n"); }, 2 * 15000 * 4 / 1024,
       false, "\nSqrt of nonpositive number\n",
       "\nArquivo de dados [coord.txt] mal formado: n = 15000, 14327 de 15000 pontos lidos. O x do ponto 0 foi "
       "cortado na linha 2, coluna 350, em '8'. Numero com mais de 349 caracteres: o resto foi lido como outro "
       "valor. A leitura seguiu, e os valores seguintes podem estar fora do lugar. Os valores nao lidos valem 0.\n",
       "15000 0       0.000\r\n"},
      {"10^7 points", [](const fs::path& p) { write_big(p, "10000000 0 0\n", "1 2\n-3.5 4e1\n", 5'000'000, ""); },
       2 * 10'000'000 * 4 / 1024, true, write_message, "", std::nullopt},
  };
  for (const auto& c : cases) {
    folder f;
    c.make(f.path / "coord.txt");
    if (c.full_disk) fs::create_symlink("/dev/full", f.path / "dmatrix.txt");
    const measured m = run_measured(f.path);
    fs::remove(f.path / "coord.txt");
    EXPECT_EQ(m.run.status, 1) << c.name;
    EXPECT_EQ(m.run.out, console(c.message)) << c.name;
    EXPECT_EQ(without_room_warning(m.run.err), c.notice) << c.name;
    EXPECT_EQ(m.run.dmatrix, c.dmatrix) << c.name;
    const long bound = base.peak_kib + c.arrays_kib + fixed_buffers_kib + margin_kib;
    if (measure) {
      EXPECT_LE(m.peak_kib, bound) << c.name << ": peak " << m.peak_kib << " KiB, baseline " << base.peak_kib
                                   << " KiB";
    }
  }
}

}  // namespace
