// The square roots of a block of squared distances, sixteen lanes at a
// time with AVX-512: the same contract as newton_sqrt_fast_lanes, each
// lane the fast root settles getting newton_sqrt's result and the others
// -1 for the iteration.  Compiled only for x86-64 (see CMakeLists.txt);
// callers make sure the processor has AVX-512 F, DQ and VL.
#pragma once

#if defined(__AVX512F__) && defined(__AVX512DQ__)
// GCC 12 reports its own headers' undefined registers as uninitialized
// where some AVX-512 intrinsics are inlined; the warning is about the
// header, not this code.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

#include <cstdint>

#include "newton_sqrt.hpp"

namespace dmatrix {

// newton_sqrt_fast_lanes, sixteen lanes at a time.
void newton_sqrt_fast_lanes_avx512(const float* x, float* root, int count);

#if defined(__AVX512F__) && defined(__AVX512DQ__)
// For code compiled with the same flags: the sixteen roots of x in one
// register, the settled lanes in `settled`; the other lanes hold -1.  The
// tests of sqrt_settled, in registers: the argument positive, normal and
// finite (no class fpclass reports), and the low 29 bits of its double
// root outside the band around the midpoint, (low - start) mod 2^29
// below the band's width.
inline __m512 sqrt_lanes16(__m512 x, __mmask16& settled) {
  const __m512d lo = _mm512_sqrt_pd(_mm512_cvtps_pd(_mm512_castps512_ps256(x)));
  const __m512d hi = _mm512_sqrt_pd(_mm512_cvtps_pd(_mm512_extractf32x8_ps(x, 1)));
  // The low halves of the sixteen double roots, in order.
  const __m512i even = _mm512_set_epi32(30, 28, 26, 24, 22, 20, 18, 16, 14, 12, 10, 8, 6, 4, 2, 0);
  const __m512i lows = _mm512_permutex2var_epi32(_mm512_castpd_si512(lo), even, _mm512_castpd_si512(hi));
  const __m512i off = _mm512_and_si512(
      _mm512_sub_epi32(lows, _mm512_set1_epi32(static_cast<int>(0x10000000u - sqrt_midpoint_band))),
      _mm512_set1_epi32(0x1FFFFFFF));
  // zero, subnormal, infinite, negative, not a number
  const __mmask16 odd = _mm512_fpclass_ps_mask(x, 0xFF);
  settled = _mm512_mask_cmpge_epu32_mask(static_cast<__mmask16>(~odd), off,
                                         _mm512_set1_epi32(static_cast<int>(2 * sqrt_midpoint_band)));
  const __m512 r = _mm512_insertf32x8(_mm512_castps256_ps512(_mm512_cvtpd_ps(lo)), _mm512_cvtpd_ps(hi), 1);
  return _mm512_mask_mov_ps(_mm512_set1_ps(-1.0f), settled, r);
}
#endif

}  // namespace dmatrix
