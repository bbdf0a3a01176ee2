/*
 * Takes the square roots of a block of floats in double precision. A lane keeps its root, rounded
 * to single, only when that rounding lies clear of a midpoint and the argument is a positive
 * normal; any other lane gets -1. Under SSE2 each unsigned range test subtracts the range's start
 * and compares with the top bit flipped.
 */
#include "sqrt_lanes.hpp"

#include <climits>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "newton_sqrt.hpp"

namespace dmatrix {

void newton_sqrt_fast_lanes(const float* x, float* root, int count) {
  int k = 0;
#if defined(__SSE2__)
  // Four lanes at a time, the tests of sqrt_settled in vector form.
  // Unsigned comparisons are signed ones on values with the top bit
  // flipped.
  const __m128i flip = _mm_set1_epi32(INT32_MIN);
  const __m128i low_bits = _mm_set1_epi32(0x1FFFFFFF);
  const __m128i band_start = _mm_set1_epi32(static_cast<std::int32_t>(0x10000000u - sqrt_midpoint_band));
  const __m128i band_width = _mm_set1_epi32(static_cast<std::int32_t>((2 * sqrt_midpoint_band) ^ 0x80000000u));
  const __m128i normal_start = _mm_set1_epi32(0x00800000);
  const __m128i normal_width = _mm_set1_epi32(static_cast<std::int32_t>(0x7F000000u ^ 0x80000000u));
  const __m128 unsettled = _mm_set1_ps(-1.0f);
  for (; k + 4 <= count; k += 4) {
    const __m128 xv = _mm_loadu_ps(x + k);
    const __m128d r01 = _mm_sqrt_pd(_mm_cvtps_pd(xv));
    const __m128d r23 = _mm_sqrt_pd(_mm_cvtps_pd(_mm_movehl_ps(xv, xv)));
    // the low 32 bits of the four double roots
    const __m128i lows = _mm_castps_si128(
        _mm_shuffle_ps(_mm_castpd_ps(r01), _mm_castpd_ps(r23), _MM_SHUFFLE(2, 0, 2, 0)));
    // The low 29 bits are the double root's bits below a single's last place; near is set when
    // they lie within sqrt_midpoint_band of the half-way value 0x10000000.
    const __m128i off = _mm_sub_epi32(_mm_and_si128(lows, low_bits), band_start);
    const __m128i near = _mm_cmpgt_epi32(band_width, _mm_xor_si128(off, flip));
    // For x = 1.0f (0x3F800000), b is 0x3F000000, below 0x7F000000, so it is normal; zeros,
    // subnormals, negatives, infinities and NaNs wrap or land past that bound.
    const __m128i b = _mm_sub_epi32(_mm_castps_si128(xv), normal_start);
    const __m128i normal = _mm_cmpgt_epi32(normal_width, _mm_xor_si128(b, flip));
    const __m128 settled = _mm_castsi128_ps(_mm_andnot_si128(near, normal));
    const __m128 r = _mm_movelh_ps(_mm_cvtpd_ps(r01), _mm_cvtpd_ps(r23));
    _mm_storeu_ps(root + k, _mm_or_ps(_mm_and_ps(settled, r), _mm_andnot_ps(settled, unsettled)));
  }
#endif
  // These are the lanes SSE2 left, or every lane without SSE2.
  for (; k < count; ++k) {
    const double r = std::sqrt(static_cast<double>(x[k]));
    root[k] = sqrt_settled(x[k], r) ? static_cast<float>(r) : -1.0f;
  }
}

}  // namespace dmatrix
