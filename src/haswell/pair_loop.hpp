// The pair loop with AVX2, FMA, BMI1 and BMI2.  Compiled only for x86,
// 64-bit and 32-bit (see CMakeLists.txt); write_distances picks it when
// the processor reports every feature it needs but not those of the
// AVX-512 family, which 32-bit builds do not have.
#pragma once

#include <cstdint>

#include "dmatrix_file.hpp"

namespace dmatrix::haswell {
#include "generic/pair_loop.hpp"
}  // namespace dmatrix::haswell
