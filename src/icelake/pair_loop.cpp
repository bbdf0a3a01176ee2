#include "icelake/pair_loop.hpp"

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

#include "icelake/distance_field.hpp"
#include "icelake/sqrt_lanes.hpp"
#include "newton_sqrt.hpp"

namespace dmatrix::icelake {

bool supported() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl") &&
         __builtin_cpu_supports("avx512vbmi");
}

namespace {

#include "generic/squares.inl"

// c[0..count) widened to double at w.
inline void widen(const float* c, double* w, int count) {
  for (int k = 0; k < count; k += 8) {
    const int part = count - k < 8 ? count - k : 8;
    const auto lanes = static_cast<__mmask8>((1u << part) - 1);
    _mm512_mask_storeu_pd(w + k, lanes, _mm512_cvtps_pd(_mm256_maskz_loadu_ps(lanes, c + k)));
  }
}

inline __m512d broadcast(double v) { return _mm512_set1_pd(v); }

// Sixteen columns, two registers of eight.
inline void square16(float* to, const double* wx, const double* wy, __m512d xi, __m512d yi) {
  const __m512d low = square_sum(xi, yi, _mm512_load_pd(wx), _mm512_load_pd(wy));
  const __m512d high = square_sum(xi, yi, _mm512_load_pd(wx + 8), _mm512_load_pd(wy + 8));
  _mm256_storeu_ps(to, _mm512_cvtpd_ps(low));
  _mm256_storeu_ps(to + 8, _mm512_cvtpd_ps(high));
}

// The columns before `from` and from `upto` on are not loaded.  (A
// compressing store only where the lanes need moving: it is much the
// slower one on some processors.)
inline void square8_part(float* to, const double* wx, const double* wy, __m512d xi, __m512d yi,
                         int from, int upto) {
  const auto lanes = static_cast<__mmask8>(((1u << upto) - 1) & ~((1u << from) - 1));
  const __m256 s = _mm512_cvtpd_ps(
      square_sum(xi, yi, _mm512_maskz_load_pd(lanes, wx), _mm512_maskz_load_pd(lanes, wy)));
  if (from == 0) {
    _mm256_mask_storeu_ps(to, lanes, s);
  } else {
    _mm256_mask_compressstoreu_ps(to, lanes, s);
  }
}

}  // namespace

#include "generic/pair_loop.inl"

}  // namespace dmatrix::icelake
