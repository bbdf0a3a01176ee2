// The square roots of a block of squared distances, sixteen lanes at a
// time with AVX-512: the same contract as newton_sqrt_fast_lanes, each
// lane the fast root settles getting newton_sqrt's result and the others
// -1 for the iteration.  Compiled only for x86-64 (see CMakeLists.txt);
// callers make sure the processor has AVX-512 F, DQ and VL.
#pragma once

#if defined(__AVX512F__) && defined(__AVX512DQ__)
#include "avx512_intrinsics.hpp"
#endif

#include <cstdint>

#include "newton_sqrt.hpp"

namespace dmatrix {

// newton_sqrt_fast_lanes, sixteen lanes at a time.
void newton_sqrt_fast_lanes_avx512(const float* x, float* root, int count);

// newton_sqrt_plain of x[0..count), eight lanes at a time: the same passes
// in the same precisions, each lane stopping after its own last pass.
// Every x must be non-negative or a zero (the caller fails on the others
// in order, through newton_sqrt_plain).
void newton_sqrt_plain_lanes_avx512(const float* x, float* root, int count);

#if defined(__AVX512F__) && defined(__AVX512DQ__)
// For code compiled with the same flags: the sixteen roots of x in one
// register, the settled lanes in `settled`; the other lanes hold -1.
//
// The single square root r is the correctly rounded root, and here the
// band test needs the root in double only to within a small part of the
// band: x - r*r is exact in double (r*r has 48 bits, and the difference is
// small beside x), and the root lies at r + (x - r*r) / (2r) to second
// order, an offset of at most half a unit in r's last place.  A 14-bit
// reciprocal of r makes that offset good to 2^-15 of r's last place, 2^14
// units of the band, with the second-order term and the roundings adding a
// few units more; the band leaves room for that beyond the farthest
// departure of the iteration (see sqrt_midpoint_band), and the exhaustive
// check holds these lanes to newton_sqrt on every argument.  The hardware
// single root is some four times quicker than two double roots, and the
// rest is ordinary arithmetic.  The other tests are sqrt_settled's: the
// argument positive, normal and finite (no class fpclass reports), and the
// low 29 bits of the double root outside the band around the midpoint,
// (low - start) mod 2^29 at least the band's width.
inline __m512 sqrt_lanes16(__m512 x, __mmask16& settled) {
  const __m512 r = _mm512_sqrt_ps(x);
  const __m512d half = _mm512_set1_pd(0.5);
  const auto near_root = [half](__m256 xh, __m256 rh) {
    const __m512d xd = _mm512_cvtps_pd(xh);
    const __m512d rd = _mm512_cvtps_pd(rh);
    const __m512d e = _mm512_fnmadd_pd(rd, rd, xd);  // x - r*r, exact
    return _mm512_fmadd_pd(_mm512_mul_pd(e, _mm512_rcp14_pd(rd)), half, rd);
  };
  const __m512d lo = near_root(_mm512_castps512_ps256(x), _mm512_castps512_ps256(r));
  const __m512d hi = near_root(_mm512_extractf32x8_ps(x, 1), _mm512_extractf32x8_ps(r, 1));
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
  return _mm512_mask_mov_ps(_mm512_set1_ps(-1.0f), settled, r);
}

// The iteration on the eight lanes of x: g = x / 2 rounded to single, then
// passes t = (x / g + g) * 0.5, g' = t rounded to single and
// r = |g' - g| / g rounded to single, while r > 0.00001; a lane keeps its
// last g' once its pass ends the loop.  A zero gives +0 without a pass, a
// not-a-number result the x86 default one, as newton_sqrt_plain does.
inline __m256 plain_lanes8(__m256 x) {
  const auto single = [](__m512d v) { return _mm512_cvtps_pd(_mm512_cvtpd_ps(v)); };
  const __m512d xd = _mm512_cvtps_pd(x);
  const __m512d half = _mm512_set1_pd(0.5);
  const __m512d magnitude = _mm512_castsi512_pd(_mm512_set1_epi64(0x7FFFFFFFFFFFFFFF));
  const __m512d threshold = _mm512_set1_pd(0.00001);
  __mmask8 active = _mm512_cmp_pd_mask(xd, _mm512_setzero_pd(), _CMP_NEQ_UQ);
  __m512d g = single(_mm512_div_pd(xd, _mm512_set1_pd(2.0)));
  __m512d next = _mm512_setzero_pd();
  while (active != 0) {
    const __m512d t = _mm512_mul_pd(_mm512_add_pd(_mm512_div_pd(xd, g), g), half);
    const __m512d n = single(t);
    const __m512d r = single(_mm512_div_pd(_mm512_and_pd(_mm512_sub_pd(n, g), magnitude), g));
    next = _mm512_mask_mov_pd(next, active, n);
    g = _mm512_mask_mov_pd(g, active, n);
    active = _mm512_mask_cmp_pd_mask(active, r, threshold, _CMP_GT_OQ);  // not a number ends it
  }
  const __m256 root = _mm512_cvtpd_ps(next);
  const __mmask8 nan = _mm256_cmp_ps_mask(root, root, _CMP_UNORD_Q);
  return _mm256_mask_mov_ps(root, nan, _mm256_castsi256_ps(_mm256_set1_epi32(static_cast<int>(0xFFC00000u))));
}
#endif

}  // namespace dmatrix
