#include "token_scan.hpp"

#include <bit>

#include "decimal_to_float.hpp"

namespace dmatrix {

namespace {

inline bool is_digit(int c) { return c >= '0' && c <= '9'; }

}  // namespace

bool scan_int(source& in, std::int32_t& out) {
  skip_space(in);
  int c = peek(in);
  bool neg = false;
  if (c == '+' || c == '-') {
    neg = c == '-';
    ++in.cur;
    c = peek(in);
  }
  if (!is_digit(c)) return false;
  std::uint32_t v = 0;
  do {
    v = v * 10u + static_cast<std::uint32_t>(c - '0');  // wraps modulo 2^32
    ++in.cur;
    c = peek(in);
  } while (is_digit(c));
  out = static_cast<std::int32_t>(neg ? 0u - v : v);
  return true;
}

bool scan_real(source& in, float& out) {
  skip_space(in);
  int taken = 0;
  int c = peek(in);
  bool neg = false;
  if (c == '+' || c == '-') {
    neg = c == '-';
    ++in.cur;
    ++taken;
    c = peek(in);
  }
  // Significant digits only: leading zeros are dropped, and the point
  // moves the decimal exponent instead of being stored.
  char digits[max_real_token];
  int nd = 0;
  long exp10 = 0;
  bool any_digit = false;
  bool point = false;
  while (taken < max_real_token) {
    if (is_digit(c)) {
      any_digit = true;
      if (nd != 0 || c != '0') digits[nd++] = static_cast<char>(c);
      if (point) --exp10;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
    ++in.cur;
    ++taken;
    c = peek(in);
  }
  if (!any_digit) return false;
  if (taken < max_real_token && (c == 'e' || c == 'E')) {
    ++in.cur;
    ++taken;
    c = peek(in);
    bool eneg = false;
    if (taken < max_real_token && (c == '+' || c == '-')) {
      eneg = c == '-';
      ++in.cur;
      ++taken;
      c = peek(in);
    }
    long e = 0;
    while (taken < max_real_token && is_digit(c)) {
      if (e < 100000000) e = e * 10 + (c - '0');  // far past any finite single
      ++in.cur;
      ++taken;
      c = peek(in);
    }
    exp10 += eneg ? -e : e;
  }
  while (nd > 0 && digits[nd - 1] == '0') {
    --nd;
    ++exp10;
  }
  const std::uint32_t mag = decimal_to_float(digits, nd, exp10);
  out = std::bit_cast<float>(mag | (neg ? 0x80000000u : 0u));
  return true;
}

}  // namespace dmatrix
