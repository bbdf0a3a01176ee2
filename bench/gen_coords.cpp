// gen_coords N SEED > coord.txt
//
// Writes a coord.txt of N random points for the benchmarks: the header
// "N 0 0.000", then one "x y" line per point, each coordinate in
// [0, 10000) with exactly three decimals, LF line ends.  The generator is
// splitmix64 and the text is built from integers only, so a seed gives the
// same bytes on every platform and with every C library.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "coords.hpp"

namespace {

using bench::splitmix64;
using bench::thousandths;

void put_coord(std::string& out, std::uint32_t t) {
  char text[16];
  const int len = std::snprintf(text, sizeof text, "%u.%03u", t / 1000u, t % 1000u);
  out.append(text, static_cast<std::size_t>(len));
}

bool parse_u64(const char* text, std::uint64_t& out) {
  if (text[0] == '\0' || text[0] == '-') return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text, &end, 10);
  if (errno != 0 || *end != '\0') return false;
  out = v;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t n = 0;
  std::uint64_t seed = 0;
  if (argc != 3 || !parse_u64(argv[1], n) || !parse_u64(argv[2], seed) || n > INT32_MAX) {
    std::fprintf(stderr, "usage: gen_coords N SEED > coord.txt   (0 <= N <= 2147483647)\n");
    return 2;
  }

  std::string out;
  out.reserve(1 << 20);
  out += std::to_string(n);
  out += " 0 0.000\n";
  std::uint64_t state = seed;
  for (std::uint64_t i = 0; i < n; ++i) {
    put_coord(out, thousandths(state));
    out += ' ';
    put_coord(out, thousandths(state));
    out += '\n';
    if (out.size() >= (1u << 20) - 64) {
      if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size()) return 1;
      out.clear();
    }
  }
  if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size()) return 1;
  return std::fflush(stdout) == 0 ? 0 : 1;
}
