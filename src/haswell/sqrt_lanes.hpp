// The square roots of a block of squared distances with AVX2 and FMA: the
// fast root eight lanes at a time, each lane it settles getting
// newton_sqrt's result, and the iteration on the lanes it leaves, eight at
// a time.  Compiled only for x86, 64-bit and 32-bit (see CMakeLists.txt);
// callers make sure the processor has the family's features.
#pragma once

#if defined(__AVX2__) && defined(__FMA__)
#include "x86_intrinsics.hpp"
#define DMATRIX_IN_HASWELL 1
#endif

#include <bit>
#include <cstdint>
#include <type_traits>

#include "newton_sqrt.hpp"

namespace dmatrix::haswell {

#if defined(DMATRIX_IN_HASWELL)
#include "generic/sqrt_band.inl"

// The roots of x[0..16) at root (both on a 32-byte boundary), the
// unsettled lanes as they come; returns the settled lanes, a bit each.
inline unsigned roots16(const float* x, float* root) {
  unsigned settled = 0;
  for (int h = 0; h < 16; h += 8) {
    const __m256 v = _mm256_load_ps(x + h);
    const __m256 r = _mm256_sqrt_ps(v);
    _mm256_store_ps(root + h, r);
    const __m256 lanes = settled_lanes(v, r, _mm256_fnmadd_ps(r, r, v));
    settled |= static_cast<unsigned>(_mm256_movemask_ps(lanes)) << h;
  }
  return settled;
}

// The iteration on eight lanes, four in each half: g = x / 2 rounded to
// single, then passes t = (x / g + g) * 0.5, g' = t rounded to single and
// r = |g' - g| / g rounded to single, while r > 0.00001; a lane keeps its
// last g' once its pass ends the loop.  A zero gives +0 without a pass, a
// not-a-number result the x86 default one, as newton_sqrt_plain does.
// A pass at a time (plain_start, plain_pass, running, plain_root), for
// callers that run other work between the passes.  The guess g of a lane
// is its root once the lane's passes are over: a zero starts at +0 and
// never passes.
struct plain_state {
  __m256d x[2], g[2], active[2];  // active: all ones while a lane passes
};

inline __m256d single(__m256d v) { return _mm256_cvtps_pd(_mm256_cvtpd_ps(v)); }

// From eight lanes on a 32-byte boundary.
inline plain_state plain_start(const float* x) {
  plain_state s;
  for (int h = 0; h < 2; ++h) {
    s.x[h] = _mm256_cvtps_pd(_mm_load_ps(x + 4 * h));
    s.active[h] = _mm256_cmp_pd(s.x[h], _mm256_setzero_pd(), _CMP_NEQ_UQ);
    s.g[h] = _mm256_and_pd(s.active[h], single(_mm256_div_pd(s.x[h], _mm256_set1_pd(2.0))));
  }
  return s;
}

// One pass on the lanes still active.
inline void plain_pass(plain_state& s) {
  const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFF));
  for (int h = 0; h < 2; ++h) {
    const __m256d t = _mm256_mul_pd(_mm256_add_pd(_mm256_div_pd(s.x[h], s.g[h]), s.g[h]),
                                    _mm256_set1_pd(0.5));
    const __m256d n = single(t);
    const __m256d r =
        single(_mm256_div_pd(_mm256_and_pd(_mm256_sub_pd(n, s.g[h]), magnitude), s.g[h]));
    s.g[h] = _mm256_blendv_pd(s.g[h], n, s.active[h]);
    // not a number ends it
    s.active[h] =
        _mm256_and_pd(s.active[h], _mm256_cmp_pd(r, _mm256_set1_pd(0.00001), _CMP_GT_OQ));
  }
}

inline bool running(const plain_state& s) {
  return _mm256_movemask_pd(_mm256_or_pd(s.active[0], s.active[1])) != 0;
}

// The eight roots to memory on a 32-byte boundary.
inline void plain_root(const plain_state& s, float* root) {
  const __m256 r = _mm256_set_m128(_mm256_cvtpd_ps(s.g[1]), _mm256_cvtpd_ps(s.g[0]));
  const __m256 nan = _mm256_cmp_ps(r, r, _CMP_UNORD_Q);
  const __m256 default_nan = _mm256_castsi256_ps(_mm256_set1_epi32(static_cast<int>(0xFFC00000u)));
  _mm256_store_ps(root, _mm256_blendv_ps(r, default_nan, nan));
}
#endif

}  // namespace dmatrix::haswell
