// The square root every distance is written with: Newton's iteration from
// x/2, ended by the first pass whose relative change is 1e-5 or below,
// whose result it keeps.  That result is sometimes one unit in the last
// place above the correctly rounded root, and that is the value the
// output must show.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace dmatrix {

// The iteration itself, pass by pass.  x negative or not a number prints
// "\nSqrt of nonpositive number\n" and ends the process.
float newton_sqrt_plain(float x);

// The same iteration, also counting its passes; for tests and tools.
struct sqrt_trace {
  float root;
  int passes;
};
sqrt_trace newton_sqrt_traced(float x);

// Half-width of the band around a rounding midpoint where the iteration
// may end on the other side of it, in units of 2^-29 of a single's last
// place (one unit in the last place of a double).  The last pass starts
// from a guess within about 1e-5 of the root, so its unrounded result is
// within 5.0001e-11 of the root relative, at most 450 363 such units, and
// the exhaustive check finds the farthest departure at 443 560.  The band,
// 524 288, leaves room beyond that for roots that are themselves
// approximate, as the AVX-512 lanes' are (within 2^15 units).
inline constexpr std::uint64_t sqrt_midpoint_band = std::uint64_t{1} << 19;

// Whether the fast path settles x with its double root: x positive,
// normal and finite, and the root's low 29 bits outside the band around
// the midpoint.
inline bool sqrt_settled(float x, double root) {
  const std::uint32_t b = std::bit_cast<std::uint32_t>(x);
  const std::uint64_t low = std::bit_cast<std::uint64_t>(root) & 0x1FFFFFFFu;
  return (b - 0x00800000u < 0x7F000000u) &
         (low - (0x10000000u - sqrt_midpoint_band) >= 2 * sqrt_midpoint_band);
}

// Equal to newton_sqrt_plain on every input.  Away from the midpoints the
// iteration ends on the correctly rounded root, which the double square
// root gives at once; near a midpoint, and for zero, subnormal, infinite
// and not-a-number arguments, the iteration runs.
inline float newton_sqrt(float x) {
  const double root = std::sqrt(static_cast<double>(x));
  return sqrt_settled(x, root) ? static_cast<float>(root) : newton_sqrt_plain(x);
}

}  // namespace dmatrix
