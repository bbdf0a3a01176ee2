// Number text: the exact rules by which integers and single-precision
// reals are read from text and written as text.  Nothing here depends on
// the C library's conversions, its locale or its rounding of ties.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace dmatrix {

// A byte source with one byte of look-ahead.  `cur`..`end` is the data at
// hand; when it runs out, `refill` (if set) is asked for more and returns
// false once the data has ended.
struct source {
  const unsigned char* cur = nullptr;
  const unsigned char* end = nullptr;
  bool (*refill)(source&) = nullptr;
  void* ctx = nullptr;
};

// Next byte without taking it, or -1 at the end of the data.
inline int peek(source& s) {
  if (s.cur == s.end && (s.refill == nullptr || !s.refill(s))) return -1;
  return *s.cur;
}

// The longest real token the scanner takes; the rest of a longer one
// begins the next token.
inline constexpr int max_real_token = 349;

// Each scan skips white space, then takes one token.  On success the
// target is set; on failure it is untouched.  Either way the byte that
// ended the token stays unread.
bool scan_int(source& in, std::int32_t& out);
bool scan_real(source& in, float& out);

// Longest text format_int or format_fixed can write (for widths up to 16).
inline constexpr std::size_t max_number_text = 64;

// Writes the decimal text of v; returns the end of what was written.
char* format_int(char* out, std::int32_t v);

// Writes v in fixed point with `decimals` digits after the point (0..9),
// right-aligned in at least `width` characters; returns the end.
char* format_fixed(char* out, float v, int width, int decimals);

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
