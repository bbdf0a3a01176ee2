// Slow, obviously-correct references for the number text rules,
// written from the rules alone (no code shared with the number text code of src/).
// The fast code in src/ is checked against these by the differential and
// exhaustive tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace dmatrix::ref {

// ---------------------------------------------------------------------------
// Formatting

// The exact decimal expansion of a float: value = (neg ? -1 : 1) *
// digits / 10^scale, digits without leading zeros ("" for a zero).  For an
// infinity or a not-a-number `marker` is set instead ("1#INF", ...).
struct expansion {
  bool neg = false;
  const char* marker = nullptr;
  int ndigits = 0;
  int scale = 0;
  char digits[128];
};

// Exact expansion by big-integer arithmetic: m*2^e is m*5^s / 10^s for
// e = -s < 0 and the integer m*2^e for e >= 0.
void expand(float v, expansion& x);

// The fixed-point rule applied literally to an expansion: the
// 17-significant-digit rule, rounding at the P-th decimal (up when the next
// digit is 5 or more), at least one digit before the point, the sign, the
// right alignment.  Markers are rounded as if they were digits.  Writes
// into out (at least 200 bytes) and returns the length.
std::size_t format_expansion(const expansion& x, int width, int decimals, char* out);

std::string format_fixed(float v, int width, int decimals);

// The marker digit string for an infinity / not-a-number bit pattern, or
// nullptr for a finite value.
const char* marker_of(std::uint32_t bits);

// ---------------------------------------------------------------------------
// Scanning

struct real_result {
  bool ok = false;
  std::uint32_t bits = 0;      // the float read, when ok
  std::size_t consumed = 0;    // bytes used up, white space included
};

struct int_result {
  bool ok = false;
  std::int32_t value = 0;
  std::size_t consumed = 0;
};

// The token grammars over the bytes p[0..n); n is the end of
// the data.
real_result scan_real(const unsigned char* p, std::size_t n);
int_result scan_int(const unsigned char* p, std::size_t n);

// The exact single-precision reading of (neg ? -1 : 1) * digits * 10^exp10
// (digits: decimal digits, leading zeros allowed, possibly empty = zero):
// the nearest float, exact ties to the smaller magnitude (subnormal results
// included), magnitudes rounding past FLT_MAX are infinite.  Big-integer
// arithmetic only, no floating point in the decision.
std::uint32_t decimal_to_float_bits(bool neg, std::string_view digits, long long exp10);

// Exact decimal text (digits, scale) of m * 2^e, m >= 0, for test
// generation: value = digits / 10^scale, digits without leading zeros
// ("0" for zero).
struct exact_decimal {
  std::string digits;
  int scale = 0;
};
exact_decimal decimal_of(std::uint64_t m, int e);

// digits (a decimal integer string) plus delta (-1, 0, +1); "0" stays >= 0.
std::string add_small(const std::string& digits, int delta);

}  // namespace dmatrix::ref
