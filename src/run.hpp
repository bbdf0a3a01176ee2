// The run: reads coord.txt, writes the distance of every unordered pair of
// points to dmatrix.txt.  A failure prints its message on standard output
// and ends the process with status 1 at once.
#pragma once

#include <cstdint>

namespace dmatrix {

// Obtains a zero-filled array of n coordinates, failing with
// "\n >>> Memoria insuficiente para <name>[n]." when it cannot.
float* obtain_coords(std::int32_t n, const char* name);

// The whole run.  Returns the result of closing dmatrix.txt; does not
// return when something fails.
int build_distance_matrix();

}  // namespace dmatrix
