// The run: reads coord.txt, writes the distance of every unordered pair of
// points to dmatrix.txt.  A failure prints its message on standard output
// and ends the process with status 1 at once.
#pragma once

#include <cstdint>

namespace dmatrix {

// A zero-filled array of n coordinates, or nullptr when it cannot be
// had; obtain_coords fails with "\n >>> Memoria insuficiente para
// <name>[n]." instead, which no_memory prints.
float* try_coords(std::int32_t n);
float* obtain_coords(std::int32_t n, const char* name);
[[noreturn]] void no_memory(std::int32_t n, const char* name);

// The whole run.  Returns the result of closing dmatrix.txt; does not
// return when something fails.
int build_distance_matrix();

}  // namespace dmatrix
