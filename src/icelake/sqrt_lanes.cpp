#include "icelake/sqrt_lanes.hpp"

namespace dmatrix::icelake {

// Only intrinsics and this file's own code are used here: an inline
// function of a shared header, compiled with these flags, could be the
// copy the linker keeps for every caller, the baseline's included.
void newton_sqrt_fast_lanes(const float* x, float* root, int count) {
  for (int k = 0; k < count; k += 16) {
    const int left = count - k;
    const __mmask16 lanes = left >= 16 ? static_cast<__mmask16>(0xFFFF)
                                       : static_cast<__mmask16>((1u << left) - 1);
    unsigned settled;
    const __m512 r = sqrt_lanes16(_mm512_maskz_loadu_ps(lanes, x + k), settled);
    _mm512_mask_storeu_ps(root + k, lanes, r);
  }
}

void newton_sqrt_plain_lanes(const float* x, float* root, int count) {
  for (int k = 0; k < count; k += 8) {
    const int left = count - k;
    const __mmask8 lanes = left >= 8 ? static_cast<__mmask8>(0xFF) : static_cast<__mmask8>((1u << left) - 1);
    _mm256_mask_storeu_ps(root + k, lanes, plain_lanes8(_mm256_maskz_loadu_ps(lanes, x + k)));
  }
}

}  // namespace dmatrix::icelake
