#include "haswell/sqrt_lanes.hpp"

namespace dmatrix::haswell {

// Only intrinsics and this file's own code are used here: an inline
// function of a shared header, compiled with these flags, could be the
// copy the linker keeps for every caller, the baseline's included.

namespace {

// The lanes [0, count) of eight, as a mask for the masked loads and
// stores.
inline __m256i first_lanes(int count) {
  return _mm256_cmpgt_epi32(_mm256_set1_epi32(count), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

}  // namespace

void newton_sqrt_fast_lanes(const float* x, float* root, int count) {
  for (int k = 0; k < count; k += 8) {
    const __m256i lanes = first_lanes(count - k);
    const __m256 v = _mm256_maskload_ps(x + k, lanes);
    const __m256 r = _mm256_sqrt_ps(v);
    const __m256 settled = settled_lanes(v, r, _mm256_fnmadd_ps(r, r, v));
    _mm256_maskstore_ps(root + k, lanes, _mm256_blendv_ps(_mm256_set1_ps(-1.0f), r, settled));
  }
}

void newton_sqrt_plain_lanes(const float* x, float* root, int count) {
  alignas(32) float lanes[8];
  for (int k = 0; k < count; k += 8) {
    const int take = count - k < 8 ? count - k : 8;
    for (int m = 0; m < 8; ++m) lanes[m] = m < take ? x[k + m] : 0.0f;
    plain_state s = plain_start(lanes);
    while (running(s)) plain_pass(s);
    plain_root(s, lanes);
    for (int m = 0; m < take; ++m) root[k + m] = lanes[m];
  }
}

}  // namespace dmatrix::haswell
