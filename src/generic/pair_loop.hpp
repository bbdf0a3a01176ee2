// The entry points of a vector family's pair loop, declared once and
// included inside each family's namespace by its pair_loop.hpp (no include
// guard: once in each namespace).  The lines, their order and the failure
// are those of write_distances_lanes.

// Whether this processor (and its system, which must save the family's
// registers) can run the family's code.
bool supported();

void write_distances(dmatrix_file& out, std::int32_t n, const float* cx, const float* cy);

// The same, with the coordinates widened to double row by row, as for a
// point count too large to widen them all at once.
void write_distances_rows(dmatrix_file& out, std::int32_t n, const float* cx, const float* cy);
