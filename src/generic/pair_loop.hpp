// The entry points of a vector family's pair loop, declared once and
// included inside each family's namespace by its pair_loop.hpp (no include
// guard: once in each namespace).  The lines, their order and the failure
// are those of write_distances_lanes.

// Whether this processor (and its system, which must save the family's
// registers) can run the family's code.
bool supported();

// The coordinates widened to double once for the whole run, for point
// counts up to widened_most (1 MiB of them at most); without the memory
// for them, as write_distances_rows.
void write_distances(dmatrix_file& out, std::int32_t n, const float* cx, const float* cy);

// The same, each row's part of a block widened as it comes: for larger
// point counts.
void write_distances_rows(dmatrix_file& out, std::int32_t n, const float* cx, const float* cy);

// The roots the iteration settles, eight lanes at a time: those of the
// squares sq[at[0..count)], into root at the same places.  Every such
// square is non-negative (the loop fails on the others first, in order).
// The pair loop's own, for the lanes the fast root leaves past those it
// settles beside the text; the tests drive it on every argument.
void settle(const float* sq, float* root, const int* at, int count);
