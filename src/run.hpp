// The run: reads coord.txt, writes the distance of every unordered pair of
// points to dmatrix.txt.  A failure prints its message on standard output
// and ends the process with status 1 at once.
#pragma once

#include <cstdint>
#include <string_view>

#include "dmatrix_file.hpp"

namespace dmatrix {

// Prints `text` on standard output and ends the process (status 1)
// through the standard exit path, which flushes every open stream.
[[noreturn]] void fail(std::string_view text);

// Obtains a zero-filled array of n coordinates, failing with
// "\n >>> Memoria insuficiente para <name>[n]." when it cannot.
float* obtain_coords(std::int32_t n, const char* name);

// Writes the distance line of every pair (i, j), i < j, in row order.
void write_distances(dmatrix_file& out, std::int32_t n, const float* cx, const float* cy);

// The whole run.  Returns the result of closing dmatrix.txt; does not
// return when something fails.
int build_distance_matrix();

}  // namespace dmatrix
