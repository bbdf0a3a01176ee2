/*
 * A processor check, then helpers that widen coordinates to double and turn them into
 * single-precision squares, sixteen columns or a masked part of eight at a time, all defined ahead
 * of the shared loop text included at the end.
 */
#include "haswell/pair_loop.hpp"

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

#include "haswell/distance_field.hpp"
#include "haswell/sqrt_lanes.hpp"
#include "newton_sqrt.hpp"

namespace dmatrix::haswell {

bool supported() {
  // The feature queries below need the processor data set up by this call first.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") &&
         __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
}

namespace {

#include "generic/squares.inl"

// The lanes [from, upto) of four doubles, as a mask for the masked loads
// and stores.
inline __m256i quad_lanes(int from, int upto) {
  const __m256i at = _mm256_setr_epi64x(0, 1, 2, 3);
  // Lane i is set when from <= i < upto: from 1 and upto 3 give lanes 1 and 2.
  return _mm256_andnot_si256(_mm256_cmpgt_epi64(_mm256_set1_epi64x(from), at),
                             _mm256_cmpgt_epi64(_mm256_set1_epi64x(upto), at));
}

// c[0..count) widened to double at w.
inline void widen(const float* c, double* w, int count) {
  int k = 0;
  for (; k + 4 <= count; k += 4) _mm256_storeu_pd(w + k, _mm256_cvtps_pd(_mm_loadu_ps(c + k)));
  if (k < count) {
    const __m256i lanes = quad_lanes(0, count - k);
    // Dwords 0, 2, 4, 6 of the 64-bit mask make the four-lane float mask, so only the count - k
    // tail floats are read and written.
    const __m128i floats = _mm256_castsi256_si128(
        _mm256_permutevar8x32_epi32(lanes, _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6)));
    _mm256_maskstore_pd(w + k, lanes, _mm256_cvtps_pd(_mm_maskload_ps(c + k, floats)));
  }
}

inline __m256d broadcast(double v) { return _mm256_set1_pd(v); }

inline void square16(float* to, const double* wx, const double* wy, __m256d xi, __m256d yi) {
  // wx + q and wy + q must lie on a 32-byte boundary for these loads.
  for (int q = 0; q < 16; q += 4) {
    const __m256d sum = square_sum(xi, yi, _mm256_load_pd(wx + q), _mm256_load_pd(wy + q));
    _mm_storeu_ps(to + q, _mm256_cvtpd_ps(sum));
  }
}

// The columns before `from` and from `upto` on are not loaded.
inline void square8_part(float* to, const double* wx, const double* wy, __m256d xi, __m256d yi,
                         int from, int upto) {
  alignas(32) float s[8];
  for (int q = 0; q < 8; q += 4) {
    const __m256i lanes = quad_lanes(from - q, upto - q);
    const __m256d sum =
        square_sum(xi, yi, _mm256_maskload_pd(wx + q, lanes), _mm256_maskload_pd(wy + q, lanes));
    _mm_store_ps(s + q, _mm256_cvtpd_ps(sum));
  }
  // The columns are copied from to[0]: from 2 and upto 5 put s[2..5) in to[0..3).
  for (int k = from; k < upto; ++k) to[k - from] = s[k];
}

}  // namespace

#include "generic/pair_loop.inl"

}  // namespace dmatrix::haswell
