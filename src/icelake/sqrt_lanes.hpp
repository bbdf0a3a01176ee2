// The square roots of a block of squared distances with AVX-512: the fast
// root sixteen lanes at a time, each lane it settles getting
// newton_sqrt's result, and the iteration on the lanes it leaves, eight at
// a time.  Compiled only for x86-64 (see CMakeLists.txt); callers make
// sure the processor has the family's features.
#pragma once

#if defined(__AVX512F__) && defined(__AVX512DQ__) && defined(__AVX512VL__)
#include "x86_intrinsics.hpp"
#define DMATRIX_IN_ICELAKE 1
#endif

#include <bit>
#include <cstdint>
#include <type_traits>

#include "newton_sqrt.hpp"

namespace dmatrix::icelake {

#if defined(DMATRIX_IN_ICELAKE)
#include "generic/sqrt_band.inl"

// The roots of x[0..16) at root (both on a 64-byte boundary), the
// unsettled lanes as they come; returns the settled lanes, a bit each.
inline unsigned roots16(const float* x, float* root) {
  const __m512 v = _mm512_load_ps(x);
  const __m512 r = _mm512_sqrt_ps(v);
  _mm512_store_ps(root, r);
  return _mm512_movepi32_mask(_mm512_castps_si512(settled_lanes(v, r, _mm512_fnmadd_ps(r, r, v))));
}

// The iteration on the eight lanes of x: g = x / 2 rounded to single, then
// passes t = (x / g + g) * 0.5, g' = t rounded to single and
// r = |g' - g| / g rounded to single, while r > 0.00001; a lane keeps its
// last g' once its pass ends the loop.  A zero gives +0 without a pass, a
// not-a-number result the x86 default one, as newton_sqrt_plain does.
//
// plain_start, plain_pass and plain_root are that loop a pass at a time,
// for callers that run other work between the passes (each pass waits on
// two divisions), and `running` tells whether a lane has passes left.
// The guess g of a lane is its root once the lane's passes are over: a
// zero starts at +0 and never passes.
struct plain_state {
  __m512d x, g;
  __mmask8 active;
};

inline plain_state plain_start(__m256 x) {
  plain_state s;
  s.x = _mm512_cvtps_pd(x);
  s.active = _mm512_cmp_pd_mask(s.x, _mm512_setzero_pd(), _CMP_NEQ_UQ);
  s.g = _mm512_maskz_mov_pd(
      s.active, _mm512_cvtps_pd(_mm512_cvtpd_ps(_mm512_div_pd(s.x, _mm512_set1_pd(2.0)))));
  return s;
}

// One pass on the lanes still active.
inline void plain_pass(plain_state& s) {
  const auto single = [](__m512d v) { return _mm512_cvtps_pd(_mm512_cvtpd_ps(v)); };
  const __m512d magnitude = _mm512_castsi512_pd(_mm512_set1_epi64(0x7FFFFFFFFFFFFFFF));
  const __m512d t = _mm512_mul_pd(_mm512_add_pd(_mm512_div_pd(s.x, s.g), s.g), _mm512_set1_pd(0.5));
  const __m512d n = single(t);
  const __m512d r = single(_mm512_div_pd(_mm512_and_pd(_mm512_sub_pd(n, s.g), magnitude), s.g));
  s.g = _mm512_mask_mov_pd(s.g, s.active, n);
  s.active = _mm512_mask_cmp_pd_mask(s.active, r, _mm512_set1_pd(0.00001),
                                     _CMP_GT_OQ);  // not a number ends it
}

inline bool running(const plain_state& s) { return s.active != 0; }

inline __m256 plain_root(const plain_state& s) {
  const __m256 root = _mm512_cvtpd_ps(s.g);
  const __mmask8 nan = _mm256_cmp_ps_mask(root, root, _CMP_UNORD_Q);
  // A masked broadcast from a general register, not a masked move of a
  // constant, which the compiler would make an aligned load from memory:
  // this code makes none (see CMakeLists.txt on Windows).
  return _mm256_castsi256_ps(
      _mm256_mask_set1_epi32(_mm256_castps_si256(root), nan, static_cast<int>(0xFFC00000u)));
}

// The same from and to memory, eight lanes on a 32-byte boundary, as the
// shared pair loop takes them.
inline plain_state plain_start(const float* x) { return plain_start(_mm256_load_ps(x)); }
inline void plain_root(const plain_state& s, float* root) { _mm256_store_ps(root, plain_root(s)); }
#endif

}  // namespace dmatrix::icelake
