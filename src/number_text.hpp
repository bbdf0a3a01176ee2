// Number text: the exact rules by which integers and single-precision
// reals are read from text and written as text.  Nothing here depends on
// the C library's conversions, its locale or its rounding of ties.
#pragma once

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

// "00" "01" ... "99"
extern const char digit_pairs[201];

// format_fixed(out, v, 12, 5), the distance field, with a fast path for
// the values distances usually take: positive, normal and below 10^6.
// There the text is the exact value rounded at the fifth decimal, an exact
// half away from zero, which integer arithmetic on the significand gives:
// v * 10^5 = m * 10^5 / 2^s with m below 2^24, so m * 10^5 fits 41 bits.
inline char* format_distance(char* out, float v) {
  const std::uint32_t b = std::bit_cast<std::uint32_t>(v);
  const std::uint32_t field = b >> 23;  // the sign bit makes negatives large
  if (field - 1u < 149u) {               // 2^-126 <= v < 2^23
    const std::uint64_t m = (b & 0x7FFFFFu) | 0x800000u;
    const unsigned s = 150u - field;     // v = m / 2^s, s >= 1
    const std::uint64_t total = s > 41u ? 0 : (m * 100000u + (std::uint64_t{1} << (s - 1))) >> s;
    if (total < 100000000000u) {
      auto ip = static_cast<std::uint32_t>(total / 100000u);
      const auto fp = static_cast<std::uint32_t>(total % 100000u);
      std::memcpy(out, "      .", 7);
      std::memcpy(out + 7, digit_pairs + 2 * (fp / 1000u), 2);
      std::memcpy(out + 9, digit_pairs + 2 * (fp / 10u % 100u), 2);
      out[11] = static_cast<char>('0' + fp % 10u);
      char* p = out + 6;
      do {
        p -= 2;
        std::memcpy(p, digit_pairs + 2 * (ip % 100u), 2);
        ip /= 100u;
      } while (ip != 0);
      if (*p == '0') *p = ' ';  // an odd digit count: the pad, or a lone 0
      return out + 12;
    }
  }
  return format_fixed(out, v, 12, 5);
}

}  // namespace dmatrix
