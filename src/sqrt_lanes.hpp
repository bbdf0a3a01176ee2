// The square roots of a block of squared distances, several lanes at a
// time: each lane the fast root settles gets newton_sqrt's result, the
// others are marked for the iteration.
#pragma once

namespace dmatrix {

// newton_sqrt over x[0..count) for the lanes the fast path settles, four
// at a time where the machine has SSE2.  A lane it does not settle gets -1 (no
// root is negative) and is left for newton_sqrt_plain, which the caller
// runs in order, so that a failure comes after the lines before it.
void newton_sqrt_fast_lanes(const float* x, float* root, int count);

}  // namespace dmatrix
