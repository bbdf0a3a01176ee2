// The distance field: a distance in fixed point with five decimals,
// right-aligned in 12 characters, exactly as format_fixed(out, v, 12, 5)
// writes it.  The values distances usually take, non-negative and below
// 10^6 on a little-endian machine, are written from tables in two stores;
// every other value goes to the general formatter.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "fixed_point.hpp"

namespace dmatrix {

// The text of n < 10^4 as four digits with leading zeros, as a
// little-endian word: "0000" "0001" ... "9999".
extern const std::array<std::uint32_t, 10000> digit_quads;

// The first eight bytes of the distance field for a whole part ip below
// 10^6, as a little-endian word: ip right-aligned in six characters, the
// point, and a zero byte where the first decimal goes.
constexpr std::uint64_t whole_head(std::uint32_t ip) {
  std::uint64_t word = std::uint64_t{'.'} << 48;
  int shift = 40;
  do {
    word |= std::uint64_t{'0' + ip % 10} << shift;
    ip /= 10;
    shift -= 8;
  } while (ip != 0);
  for (; shift >= 0; shift -= 8) word |= std::uint64_t{' '} << shift;
  return word;
}

// whole_head of every whole part below 65536, the distances met in
// practice.
extern const std::array<std::uint64_t, 65536> whole_heads;

// The distance field, format_fixed(out, v, 12, 5), on its fast path: the
// values distances usually take, non-negative and below 10^6.  There
// the text is the exact value rounded at the fifth decimal, an exact half
// away from zero.  v has 24 significant bits and 10^5 has 17, so v * 10^5
// is exact in double; it has at most 41 significant bits, so adding 0.5 is
// exact as well whenever the sum reaches 1, and the truncated sum is the
// rounded count of units of 10^-5.
// Returns the end of the field, or nullptr, having written nothing of
// use, for a value outside the fast path.  Stores 16 bytes.
inline char* format_distance_fast(char* out, float v) {
  const double t = static_cast<double>(v) * 100000.0 + 0.5;
  if (std::endian::native == std::endian::little && v >= 0.0f && t < 100000000000.0) {
    const auto total = static_cast<std::uint64_t>(static_cast<std::int64_t>(t));
    const auto ip = static_cast<std::uint32_t>(total / 100000u);  // below 10^6
    const auto q = static_cast<std::uint32_t>(total - std::uint64_t{ip} * 100000u);
    const std::uint32_t q_hi = q / 10000u;
    std::uint64_t head = ip < whole_heads.size() ? whole_heads[ip] : whole_head(ip);
    head |= std::uint64_t{'0' + q_hi} << 56;  // D6
    const std::uint64_t tail = digit_quads[q - q_hi * 10000u];  // D7..D10
    std::memcpy(out, &head, 8);
    std::memcpy(out + 8, &tail, 8);
    return out + 12;
  }
  return nullptr;
}

// format_fixed(out, v, 12, 5); needs max_number_text bytes of room.
inline char* format_distance(char* out, float v) {
  char* end = format_distance_fast(out, v);
  return end != nullptr ? end : format_fixed(out, v, 12, 5);
}

}  // namespace dmatrix
