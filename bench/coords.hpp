// The benchmark's random coordinates: splitmix64, so that a seed gives the
// same points on every platform, and values in thousandths of [0, 10000).
#pragma once

#include <cstdint>

namespace bench {

inline std::uint64_t splitmix64(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// A coordinate in thousandths: 0 .. 9 999 999.  The modulo bias is below
// one part in 10^12 and does not matter for a benchmark.
inline std::uint32_t thousandths(std::uint64_t& state) {
  return static_cast<std::uint32_t>(splitmix64(state) % 10000000u);
}

}  // namespace bench
