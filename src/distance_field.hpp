// The distance field: a distance in fixed point with five decimals,
// right-aligned in 12 characters, exactly as format_fixed(out, v, 12, 5)
// writes it.  The values distances usually take, non-negative and below
// 10^6 on a little-endian machine, are written from tables in three stores;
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

// The distance field of a value on the fast path, given in units of 10^-5
// as its whole part ip (below 10^6) and its five decimals q (below 10^5):
// the whole part's word from the table, the first decimal over its last
// byte, the other four from digit_quads.  Stores 12 bytes; returns the end
// of the field.
inline char* put_distance_field(char* out, std::uint32_t ip, std::uint32_t q) {
  const std::uint32_t q_hi = q / 10000u;
  const std::uint64_t head = ip < whole_heads.size() ? whole_heads[ip] : whole_head(ip);
  const std::uint32_t tail = digit_quads[q - q_hi * 10000u];  // D7..D10
  std::memcpy(out, &head, 8);
  out[7] = static_cast<char>('0' + q_hi);  // D6
  std::memcpy(out + 8, &tail, 4);
  return out + 12;
}

// The distance field, format_fixed(out, v, 12, 5), on its fast path: the
// values distances usually take, non-negative and below 10^6.  There the
// text is the exact value rounded at the fifth decimal, an exact half away
// from zero.  Both forms below return the end of the field, or nullptr,
// having written nothing of use, for a value outside the fast path; each
// stores 12 bytes.  format_distance_fast is the one of the target's word
// size.
//
// With one 64-bit integer, for 64-bit targets, where dividing it by 10^5
// is one multiply-high.  v has 24 significant bits and 10^5 has 17, so
// v * 10^5 is exact in double; it has at most 41 significant bits, so
// adding 0.5 is exact as well whenever the sum reaches 1, and the
// truncated sum is the rounded count of units of 10^-5.  The sum is below
// 10^11 exactly when v < 10^6.
inline char* format_distance_fast_wide(char* out, float v) {
  const double t = static_cast<double>(v) * 100000.0 + 0.5;
  if (std::endian::native == std::endian::little && v >= 0.0f && t < 100000000000.0) {
    const auto total = static_cast<std::uint64_t>(static_cast<std::int64_t>(t));
    const auto ip = static_cast<std::uint32_t>(total / 100000u);  // below 10^6
    return put_distance_field(out, ip,
                              static_cast<std::uint32_t>(total - std::uint64_t{ip} * 100000u));
  }
  return nullptr;
}

// With 32-bit integers and exact doubles alone, for 32-bit targets, where
// a 64-bit division is a call to the runtime and a double becomes a 64-bit
// integer only through the x87 unit.  The truncated whole part w of
// v < 10^6 < 2^31 is exact, and so is the fraction f = v - w: v is a
// multiple of its last place, at least 2^-149, and so is w (zero below 1,
// an integer above), so f is a multiple of it, below 1 and below v, with
// no more bits than v's 24.  10^5 = 3125 * 2^5 has 12 significant bits,
// so y = f * 10^5 has at most 36 and is exact in double.  y < 10^5 < 2^17:
// where y >= 0.5 its last bit is at least 2^-36 and the last place of
// y + 0.5 at most 2^(16-52), so the sum is exact and its truncation is y
// rounded half up.  Where y < 0.5 the sum is rounded, but it stays below
// 1: a y within 2^-54 of 0.5 would lie in [0.25, 0.5), where its last bit
// is at least 2^(-2-35), so y <= 0.5 - 2^-37.  So q = trunc(y + 0.5) is y
// rounded half up, in [0, 10^5], and v * 10^5 rounded half up is
// w * 10^5 + q, w * 10^5 being an integer: q = 10^5 carries one into the
// whole part (from some v below 64 only, whose fraction can come within
// 5 * 10^-6 of 1).  The whole part stays below 10^6: no single lies in
// (10^6 - 2^-4, 10^6), and 10^6 - 2^-4 rounds to 999999.93750.
inline char* format_distance_fast_narrow(char* out, float v) {
  if (std::endian::native == std::endian::little && v >= 0.0f && v < 1000000.0f) {
    const auto w = static_cast<std::int32_t>(v);
    const double f = static_cast<double>(v) - static_cast<double>(w);
    const auto q = static_cast<std::uint32_t>(static_cast<std::int32_t>(f * 100000.0 + 0.5));
    const std::uint32_t carry = q == 100000u;
    return put_distance_field(out, static_cast<std::uint32_t>(w) + carry, carry != 0 ? 0u : q);
  }
  return nullptr;
}

inline char* format_distance_fast(char* out, float v) {
#if UINTPTR_MAX > 0xFFFFFFFFu
  return format_distance_fast_wide(out, v);
#else
  return format_distance_fast_narrow(out, v);
#endif
}

// format_fixed(out, v, 12, 5); needs max_number_text bytes of room.
inline char* format_distance(char* out, float v) {
  char* end = format_distance_fast(out, v);
  return end != nullptr ? end : format_fixed(out, v, 12, 5);
}

}  // namespace dmatrix
