#include "pair_loop.hpp"

#include "distance_field.hpp"
#include "newton_sqrt.hpp"
#include "sqrt_lanes.hpp"

#if defined(DMATRIX_ICELAKE)
#include "icelake/pair_loop.hpp"
#endif
#if defined(DMATRIX_HASWELL)
#include "haswell/pair_loop.hpp"
#endif

namespace dmatrix {

namespace {

using writer = void (*)(dmatrix_file&, std::int32_t, const float*, const float*);

// A path's loops: with the coordinates widened once, and row by row.
struct writers {
  writer widened, rows;
};

// The widest family this processor runs, the baseline when none.
writers widest() {
#if defined(DMATRIX_ICELAKE)
  if (icelake::supported()) return {icelake::write_distances, icelake::write_distances_rows};
#endif
#if defined(DMATRIX_HASWELL)
  if (haswell::supported()) return {haswell::write_distances, haswell::write_distances_rows};
#endif
  return {write_distances_lanes, write_distances_lanes};
}

}  // namespace

void write_distances(dmatrix_file& out, std::int32_t n, const float* cx, const float* cy) {
  static const writers chosen = widest();
  (n <= widened_most ? chosen.widened : chosen.rows)(out, n, cx, cy);
}

void write_distances_lanes(dmatrix_file& out, std::int32_t n, const float* cx, const float* cy) {
  // A row goes in blocks: the squared distances and most roots of a block
  // come from vector loops, then the lines are written in order.  Where
  // the text ends lives in a local, so that the stores of the text do not
  // make the compiler fetch it again for every line; it is handed back to
  // the file before anything that may end the run, since the exit path
  // writes out what the buffer holds.
  constexpr int block = 256;
  static_assert(block <= stretch_lines);
  float sq[block];
  float root[block];
  // Room for a whole block of lines is made before the block.
  char* const limit = room_limit(out, block);
  char* p = text_end(out);
  std::uint64_t lines = 0;  // in the text up to p, for the progress
  for (std::int32_t i = 0; i + 1 < n; ++i) {
    const double xi = cx[i];
    const double yi = cy[i];
    for (std::int32_t j0 = i + 1; j0 < n; j0 += block) {
      const int len = n - j0 < block ? static_cast<int>(n - j0) : block;
      const float* xj = cx + j0;
      const float* yj = cy + j0;
      for (int k = 0; k < len; ++k) {
        const double dx = xi - xj[k];
        const double dy = yi - yj[k];
        sq[k] = static_cast<float>(dx * dx + dy * dy);
      }
      newton_sqrt_fast_lanes(sq, root, len);
      if (p > limit) p = write_pieces(out, p, lines);
      lines += static_cast<unsigned>(len);
      for (int k = 0; k < len; ++k) {
        const float d = root[k];
        char* end = format_distance_fast(p, d);
        if (end == nullptr) {
          // A root the lanes left to the iteration (marked -1), or a value
          // outside the fast field.
          float r = d;
          if (r < 0.0f) {
            set_text_end(out, p);
            r = newton_sqrt_plain(sq[k]);
          }
          end = format_distance(p, r);
        }
        p = end_line(end);
      }
    }
  }
  set_text_end(out, p);
}

}  // namespace dmatrix
