/*
 * Builds this family's test entries out of line with its own flags: the shared ones, plus two that
 * each run one of make_codes's two kinds of lines alone.
 */
#include "adapters.hpp"

#include "icelake/distance_field.hpp"
#include "icelake/sqrt_lanes.hpp"

namespace dmatrix::icelake {

#include "../generic/adapters.inl"

char* lines32_any(char* out, const float* d) {
  codes32 c;
  // The lines are laid out only when make_codes<false> accepts both 16-value halves; otherwise
  // nullptr.
  return make_codes<false>(_mm512_load_ps(d), _mm512_load_ps(d + 16), c) ? lay_out(out, c)
                                                                          : nullptr;
}

char* lines32_mid(char* out, const float* d) {
  const __m512 v0 = _mm512_load_ps(d);
  const __m512 v1 = _mm512_load_ps(d + 16);
  codes32 c;
  // The && means make_codes<true> runs only after mid32 accepts both halves, so it never sees
  // values outside its range.
  return mid32(v0, v1) && make_codes<true>(v0, v1, c) ? lay_out(out, c) : nullptr;
}

}  // namespace dmatrix::icelake
