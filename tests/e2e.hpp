// Running the built binary in a fresh folder, for the end-to-end tests.
//
// DMATRIX_BIN names another binary to test, DMATRIX_WRAPPER a command to
// start it with (an emulator, say).
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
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

// Runs the binary in `dir`; `limit` is a shell prefix such as "ulimit -v N;".
inline outcome run_in(const fs::path& dir, const std::string& limit = "") {
  const std::string cmd = "cd '" + dir.string() + "' && " + limit + " exec " + wrapper + " '" +
                          binary + "' > .stdout 2> .stderr";
  const int raw = std::system(cmd.c_str());
  outcome o;
  o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  o.out = slurp(dir / ".stdout");
  o.err = slurp(dir / ".stderr");
  if (fs::is_regular_file(dir / "dmatrix.txt")) o.dmatrix = slurp(dir / "dmatrix.txt");
  return o;
}

inline outcome run_on(const std::string& coord) {
  folder f;
  spit(f.path / "coord.txt", coord);
  return run_in(f.path);
}

// An emulated console may add its own noise on standard error.
inline void expect_quiet_stderr(const outcome& o) {
  if (wrapper.empty()) EXPECT_EQ(o.err, "");
}

}  // namespace e2e
