// The square-root lanes of a vector family, declared once and included
// inside each family's namespace by its sqrt_lanes.hpp (no include guard:
// once in each namespace).

// newton_sqrt_fast_lanes, a register of lanes at a time.
void newton_sqrt_fast_lanes(const float* x, float* root, int count);

// newton_sqrt_plain of x[0..count), eight lanes at a time: the same passes
// in the same precisions, each lane stopping after its own last pass.
// Every x must be non-negative or a zero (the caller fails on the others
// in order, through newton_sqrt_plain).
void newton_sqrt_plain_lanes(const float* x, float* root, int count);
