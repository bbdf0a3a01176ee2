// The pair loop with AVX-512 (F, BW, DQ, VL, VBMI): the same lines, in the
// same order, with the same failure, as write_distances_lanes.  Compiled
// only for x86-64 (see CMakeLists.txt); write_distances calls it when the
// processor reports every feature it needs.
#pragma once

#include <cstdint>

#include "dmatrix_file.hpp"

namespace dmatrix {

// Whether this processor can run write_distances_avx512.
bool avx512_pair_loop_supported();

void write_distances_avx512(dmatrix_file& out, std::int32_t n, const float* cx, const float* cy);

// The same, with the coordinates widened to double row by row, as for a
// point count too large to widen them all at once.
void write_distances_avx512_rows(dmatrix_file& out, std::int32_t n, const float* cx,
                                 const float* cy);

}  // namespace dmatrix
