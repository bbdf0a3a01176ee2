// The square roots of a block of squared distances, sixteen lanes at a
// time with AVX-512: the same contract as newton_sqrt_fast_lanes, each
// lane the fast root settles getting newton_sqrt's result and the others
// -1 for the iteration.  Compiled only for x86-64 (see CMakeLists.txt);
// callers make sure the processor has AVX-512 F, DQ and VL.
#pragma once

#if defined(__AVX512F__) && defined(__AVX512DQ__)
#include "x86_intrinsics.hpp"
#endif

#include <bit>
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
// The single square root r is the correctly rounded root s of x, and the
// band test needs only how far s lies from r, in units of the last place:
// s - r = (x - r*r) / (s + r), where the fused multiply-add gives x - r*r
// to within a part in 2^24 (it is in fact exact), and s + r is 2r to within
// a part in 2^24.  A lane is settled when |x - r*r| is at most
// (1 - 2^-9 - 2^-20) * r * u, u the last place of the single below r (half
// r's own at a power of two, where the midpoint below is nearer): then s
// lies within (1/2 - 2^-10) u of r, at least 2^-10 units from either
// midpoint: the band of sqrt_midpoint_band, 2^19 of the double root's
// 2^29 units below a single's last place, which holds the iteration's
// farthest departure, with room for every rounding here; the
// exhaustive check holds these lanes to newton_sqrt on every argument.
// The argument must also be at least 2^-100, so that nothing here comes
// near the subnormals; one that is infinite or not a number has a
// difference x - r*r that is not a number, and is left.
//
// sqrt_settled16 leaves the unsettled lanes as they come, for callers
// that overwrite them.
inline __m512 sqrt_settled16(__m512 x, __mmask16& settled) {
  const __m512 r = _mm512_sqrt_ps(x);
  const __m512 e = _mm512_fnmadd_ps(r, r, x);  // x - r*r
  // 1 - 2 band / 2^29 - 2^-20 (1 - 2^-9 - 2^-20 with the band of 2^19):
  // twice the band, since s + r is about 2r
  constexpr float share = 1.0f - static_cast<float>(sqrt_midpoint_band) * 0x1p-28f - 0x1p-20f;
  // share * u, u the last place of the single below r: the exponent of
  // the single below r, less 23, given to share (whose own is -1) by
  // adding to its bit pattern; r is at least 2^-50 here, so the result
  // is a normal single
  constexpr std::int32_t share_less_150 =
      static_cast<std::int32_t>(std::bit_cast<std::uint32_t>(share)) - (150 << 23);
  const __m512 share_u = _mm512_castsi512_ps(_mm512_add_epi32(
      _mm512_and_si512(_mm512_sub_epi32(_mm512_castps_si512(r), _mm512_set1_epi32(1)),
                       _mm512_set1_epi32(0x7F800000)),
      _mm512_set1_epi32(share_less_150)));
  const __m512 room = _mm512_mul_ps(r, share_u);
  const __m512 size =
      _mm512_castsi512_ps(_mm512_and_si512(_mm512_castps_si512(e), _mm512_set1_epi32(0x7FFFFFFF)));
  const __mmask16 usual = _mm512_cmp_ps_mask(x, _mm512_set1_ps(0x1p-100f), _CMP_GE_OQ);
  settled = _mm512_mask_cmp_ps_mask(usual, size, room, _CMP_LE_OQ);
  return r;
}

inline __m512 sqrt_lanes16(__m512 x, __mmask16& settled) {
  const __m512 r = sqrt_settled16(x, settled);
  return _mm512_mask_mov_ps(_mm512_set1_ps(-1.0f), settled, r);
}

// The iteration on the eight lanes of x: g = x / 2 rounded to single, then
// passes t = (x / g + g) * 0.5, g' = t rounded to single and
// r = |g' - g| / g rounded to single, while r > 0.00001; a lane keeps its
// last g' once its pass ends the loop.  A zero gives +0 without a pass, a
// not-a-number result the x86 default one, as newton_sqrt_plain does.
//
// plain_start, plain_pass and plain_root are that loop a pass at a time,
// for callers that run other work between the passes (each pass waits on
// two divisions); plain_lanes8 runs it through.  The guess g of a lane is
// its root once the lane's passes are over: a zero starts at +0 and never
// passes.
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

inline __m256 plain_root(const plain_state& s) {
  const __m256 root = _mm512_cvtpd_ps(s.g);
  const __mmask8 nan = _mm256_cmp_ps_mask(root, root, _CMP_UNORD_Q);
  return _mm256_mask_mov_ps(root, nan, _mm256_castsi256_ps(_mm256_set1_epi32(static_cast<int>(0xFFC00000u))));
}

inline __m256 plain_lanes8(__m256 x) {
  plain_state s = plain_start(x);
  while (s.active != 0) plain_pass(s);
  return plain_root(s);
}
#endif

}  // namespace dmatrix
