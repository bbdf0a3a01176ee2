/*
 * Builds at compile time the two tables put_distance_field reads: the four-digit text of each n
 * below 10^4, and whole_head of each whole part below 65536.
 */
#include "distance_field.hpp"

namespace dmatrix {

namespace {

constexpr std::array<std::uint32_t, 10000> make_quads() {
  std::array<std::uint32_t, 10000> quads{};
  for (std::uint32_t n = 0; n < 10000; ++n) {
    // The thousands digit goes in the lowest byte, so a little-endian store writes it first: 42
    // gives the bytes "0042".
    quads[n] = ('0' + n / 1000) | ('0' + n / 100 % 10) << 8 | ('0' + n / 10 % 10) << 16 |
               ('0' + n % 10) << 24;
  }
  return quads;
}

constexpr std::array<std::uint64_t, 65536> make_heads() {
  std::array<std::uint64_t, 65536> heads{};
  for (std::uint32_t n = 0; n < heads.size(); ++n) heads[n] = whole_head(n);
  return heads;
}

}  // namespace

constexpr std::array<std::uint32_t, 10000> digit_quads = make_quads();
constexpr std::array<std::uint64_t, 65536> whole_heads = make_heads();

}  // namespace dmatrix
