// The pair loop with AVX-512 (F, BW, DQ, VL, VBMI).  Compiled only for
// x86-64 (see CMakeLists.txt); write_distances picks it when the processor
// reports every feature it needs.
#pragma once

#include <cstdint>

#include "dmatrix_file.hpp"

namespace dmatrix::icelake {
#include "generic/pair_loop.hpp"
}  // namespace dmatrix::icelake
