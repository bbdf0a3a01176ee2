// Decimal to single: the value of a decimal written as significant digits
// and a power of ten, as the nearest single-precision value.  An exact tie
// takes the one of smaller magnitude (16777219 gives 16777218), results
// below the normal range included; a magnitude that rounds past the
// largest finite single gives infinity.
#pragma once

#include <cstdint>

namespace dmatrix {

// The magnitude of digits[0..nd) x 10^exp10 as the bits of a single (sign
// bit clear).  The digits are '0'..'9' with neither leading nor trailing
// zeros, 0 <= nd <= 349 (nd == 0 is zero); |exp10| up to 10^9 is safe.
// Decimals the double arithmetic settles exactly take a fast path; the
// rest go to the exact path below.
std::uint32_t decimal_to_float(const char* digits, int nd, long exp10);

// The same by exact big-integer arithmetic alone: the slow path the fast
// one is proved against.
std::uint32_t decimal_to_float_exact(const char* digits, int nd, long exp10);

}  // namespace dmatrix
