// Number text: the exact rules by which integers and single-precision
// reals are read from text and written as text.  Nothing here depends on
// the C library's conversions, its locale or its rounding of ties.
#pragma once

#include <cstddef>
#include <cstdint>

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

}  // namespace dmatrix
