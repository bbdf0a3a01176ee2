#include "run.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "coord_file.hpp"
#include "dmatrix_file.hpp"
#include "newton_sqrt.hpp"
#include "number_text.hpp"

namespace dmatrix {

// The coordinate arrays keep the limits of a 32-bit program on every
// platform: the count is taken as an unsigned 32-bit number of 4-byte
// elements, and a byte size past 2^32 - 1 (every negative count among
// them) is refused as out of memory rather than allowed to wrap.
float* obtain_coords(std::int32_t n, const char* name) {
  const std::uint32_t count = static_cast<std::uint32_t>(n);
  void* p = nullptr;
  if (count <= UINT32_MAX / sizeof(float)) p = std::calloc(count == 0 ? 1 : count, sizeof(float));
  if (p == nullptr) {
    char text[max_number_text];
    std::string message = "\n >>> Memoria insuficiente para ";
    message += name;
    message += '[';
    message.append(text, format_int(text, n));
    message += "].";
    fail(message);
  }
  return static_cast<float*>(p);
}

void write_distances(dmatrix_file& out, std::int32_t n, const float* cx, const float* cy) {
  // A row goes in blocks: the squared distances and most roots of a block
  // come from vector loops, then the lines are written in
  // order.  The buffer's bounds live in locals, so that the stores of the
  // text do not make the compiler fetch them again for every line; the
  // length is brought up to date before anything that may end the run,
  // since the exit path writes out what the buffer holds.
  constexpr int block = 256;
  float sq[block];
  float root[block];
  char* const base = out.buf;
  // Room for a whole block of lines is made before the block.
  char* const limit = out.buf + (out.cap - block * line_room);
  char* p = out.buf + out.len;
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
      if (p > limit) {
        out.len = static_cast<std::size_t>(p - base);
        flush_dmatrix(out);
        p = base;
      }
      for (int k = 0; k < len; ++k) {
        const float d = root[k];
        char* end = format_distance_fast(p, d);
        if (end == nullptr) {
          // A root the lanes left to the iteration (marked -1), or a value
          // outside the fast field.
          float r = d;
          if (r < 0.0f) {
            out.len = static_cast<std::size_t>(p - base);
            r = newton_sqrt_plain(sq[k]);
          }
          end = format_distance(p, r);
        }
        p = end_line(end);
      }
    }
  }
  out.len = static_cast<std::size_t>(p - base);
}

void fail(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::exit(1);
}

int build_distance_matrix() {
  static coord_file input;  // large buffer: kept off the stack
  open_coords(input, "coord.txt");

  // Header values that the file does not supply stay 0, as unread
  // coordinates do.
  std::int32_t n = 0;
  std::int32_t aux_int = 0;
  float aux_real = 0.0f;
  read_header(input.in, n, aux_int, aux_real);

  float* cx = obtain_coords(n, "cx");
  float* cy = obtain_coords(n, "cy");
  for (std::int32_t i = 0; i < n; ++i) read_point(input.in, cx[i], cy[i]);
  close_coords(input);

  dmatrix_file out;
  open_dmatrix(out, "dmatrix.txt");
  write_header(out, n, aux_int, aux_real);
  write_distances(out, n, cx, cy);
  const int closed = close_dmatrix(out);
  std::free(cy);
  std::free(cx);
  return closed;
}

}  // namespace dmatrix
