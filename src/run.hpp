// The run: reads coord.txt, writes the distance of every unordered pair of
// points to dmatrix.txt.  A failure prints its message on standard output
// and ends the process with status 1 at once.
#pragma once

#include <string_view>

namespace dmatrix {

// Prints `text` on standard output and ends the process (status 1)
// through the standard exit path, which flushes every open stream.
[[noreturn]] void fail(std::string_view text);

// The whole run.  Returns the result of closing dmatrix.txt; does not
// return when something fails.
int build_distance_matrix();

}  // namespace dmatrix
