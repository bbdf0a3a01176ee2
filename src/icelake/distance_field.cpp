#include "icelake/distance_field.hpp"

namespace dmatrix::icelake {

// Only intrinsics and this file's own code are used here: an inline
// function of a shared header, compiled with these flags, could be the
// copy the linker keeps for every caller, the baseline's included.

char* distance_lines32(char* out, const float* d) {
  return lines32<false>(out, _mm512_loadu_ps(d), _mm512_loadu_ps(d + 16));
}

char* distance_lines32_mid(char* out, const float* d) {
  return lines32<true>(out, _mm512_loadu_ps(d), _mm512_loadu_ps(d + 16));
}

}  // namespace dmatrix::icelake
