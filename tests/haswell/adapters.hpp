// The AVX2 family's entries for the tests (see generic/adapters.hpp).
#pragma once

namespace dmatrix::haswell {
#include "../generic/adapters.hpp"
}  // namespace dmatrix::haswell
