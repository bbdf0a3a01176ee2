#include "newton_sqrt.hpp"

#include <bit>
#include <cmath>
#include <cstdint>

#include "fail.hpp"

namespace dmatrix {

namespace {

// Every step is written out with its precision: the guesses are singles,
// the arithmetic between them is double, and each store into a single
// rounds to nearest even.  Counting the passes is compiled out of the run.
template <bool count>
inline float iterate(float x, int* passes) {
  if (!(x >= 0.0f)) fail(msg_sqrt);
  if (x == 0.0f) return 0.0f;  // -0 too, without iterating
  float g = static_cast<float>(static_cast<double>(x) / 2.0);
  float next;
  float r;
  do {
    const double t = (static_cast<double>(x) / g + g) * 0.5;
    next = static_cast<float>(t);
    // std::abs, not std::fabs: MinGW's 32-bit fabs is inline x87 code.
    r = static_cast<float>(std::abs(static_cast<double>(next) - g) / g);
    g = next;
    if constexpr (count) ++*passes;
  } while (r > 0.00001);  // a not-a-number r ends the loop too
  if (next != next) {
    // Infinity over infinity: report the x86 default not-a-number on every
    // machine, whatever sign its hardware gives the quotient.
    return std::bit_cast<float>(std::uint32_t{0xFFC00000u});
  }
  return next;
}

}  // namespace

float newton_sqrt_plain(float x) { return iterate<false>(x, nullptr); }

sqrt_trace newton_sqrt_traced(float x) {
  int passes = 0;
  const float root = iterate<true>(x, &passes);
  return {root, passes};
}

}  // namespace dmatrix
