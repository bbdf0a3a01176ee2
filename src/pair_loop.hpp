// The pair loop: the distance line of every unordered pair of points, in
// row order (0,1), (0,2), ..., (0,n-1), (1,2), ..., (n-2,n-1), each pair
// point i minus point j.  A squared distance that is not a number ends the
// run with the square-root message once every line before it is in the
// buffer.
#pragma once

#include <cstdint>

#include "dmatrix_file.hpp"

namespace dmatrix {

// Writes the distance line of every pair (i, j), i < j, in row order, by
// the widest path the processor runs (x86 builds; icelake's on x86-64
// alone): icelake's where it
// reports AVX-512 F, BW, DQ, VL and VBMI, haswell's where it reports AVX2,
// FMA, BMI1 and BMI2, otherwise write_distances_lanes.  The choice is made
// once, at the first call, from what the processor reports, never from
// anything a user sets.  A vector family widens the coordinates to double
// once for the whole run up to widened_most points, which takes at most
// 1 MiB, and each row's part of a block as it comes above that.
void write_distances(dmatrix_file& out, std::int32_t n, const float* cx, const float* cy);

inline constexpr std::int32_t widened_most = 65536;

// The baseline path, on every machine: SSE2 square-root lanes where the
// machine has them (always on x86), the scalar fast root elsewhere, and
// the distance field line by line.
void write_distances_lanes(dmatrix_file& out, std::int32_t n, const float* cx, const float* cy);

}  // namespace dmatrix
