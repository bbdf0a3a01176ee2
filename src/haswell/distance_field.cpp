#include "haswell/distance_field.hpp"

namespace dmatrix::haswell {

// Only intrinsics and this file's own code are used here: an inline
// function of a shared header, compiled with these flags, could be the
// copy the linker keeps for every caller, the baseline's included.

char* distance_lines32(char* out, const float* d) {
  codes32 c;
  return make_codes(d, c) ? lay_out(out, c) : nullptr;
}

}  // namespace dmatrix::haswell
