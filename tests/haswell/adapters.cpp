#include "adapters.hpp"

#include "haswell/distance_field.hpp"
#include "haswell/sqrt_lanes.hpp"

namespace dmatrix::haswell {

#include "../generic/adapters.inl"

}  // namespace dmatrix::haswell
