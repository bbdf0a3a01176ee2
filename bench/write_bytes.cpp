// write_bytes PATH BYTES [CHUNK [AHEAD]]
//
// Writes BYTES bytes to PATH (created or truncated) in unbuffered writes of
// CHUNK bytes (default 1 MiB), the same way the tool hands its output to
// the system; with AHEAD (Linux), the file's blocks are asked for AHEAD
// bytes at a time ahead of the writes, as the tool does.  Timed with the
// tool's own buffer size, it is the floor for writing a file of that size;
// untimed, it is the scratch write that gets the host's memory back before
// a timed run.  Built for Windows (write_bytes.exe), where each unbuffered
// write is one WriteFile, it is that floor under Wine.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__linux__)
#include <fcntl.h>
#endif

namespace {

bool parse_count(const char* text, unsigned long long& out) {
  if (text[0] == '\0' || text[0] == '-') return false;
  errno = 0;
  char* end = nullptr;
  out = std::strtoull(text, &end, 10);
  return errno == 0 && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 5) {
    std::fprintf(stderr, "usage: write_bytes PATH BYTES [CHUNK [AHEAD]]\n");
    return 2;
  }
  unsigned long long total = 0;
  unsigned long long chunk = 1u << 20;
  unsigned long long ahead = 0;
  if (!parse_count(argv[2], total) || (argc >= 4 && (!parse_count(argv[3], chunk) || chunk == 0)) ||
      (argc == 5 && !parse_count(argv[4], ahead))) {
    std::fprintf(stderr, "write_bytes: bad byte count\n");
    return 2;
  }
  std::FILE* f = std::fopen(argv[1], "wb");
  if (f == nullptr) {
    std::fprintf(stderr, "write_bytes: cannot create %s\n", argv[1]);
    return 1;
  }
  std::setvbuf(f, nullptr, _IONBF, 0);
  // Text-like content rather than zeros, so nothing along the way can
  // treat the data specially.
  std::vector<char> block(static_cast<std::size_t>(chunk));
  const char line[] = "  1234.56789\r\n";
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = line[i % (sizeof line - 1)];
  unsigned long long left = total;
#if defined(__linux__)
  unsigned long long asked = 0;
#endif
  while (left != 0) {
    const std::size_t len = left < block.size() ? static_cast<std::size_t>(left) : block.size();
#if defined(__linux__)
    const unsigned long long done = total - left;
    if (ahead != 0 && done + len > asked && asked < total) {
      const unsigned long long more = total - asked < ahead ? total - asked : ahead;
      if (fallocate(fileno(f), FALLOC_FL_KEEP_SIZE, static_cast<off_t>(asked), static_cast<off_t>(more)) != 0) {
        std::fprintf(stderr, "write_bytes: cannot ask for the blocks of %s\n", argv[1]);
        return 1;
      }
      asked += more;
    }
#endif
    if (std::fwrite(block.data(), 1, len, f) != len) {
      std::fprintf(stderr, "write_bytes: write to %s failed\n", argv[1]);
      return 1;
    }
    left -= len;
  }
  if (std::fclose(f) != 0) {
    std::fprintf(stderr, "write_bytes: closing %s failed\n", argv[1]);
    return 1;
  }
  return 0;
}
