#include "run.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>

#include "coord_file.hpp"
#include "coord_notice.hpp"
#include "dmatrix_file.hpp"
#include "fail.hpp"
#include "file_room.hpp"
#include "fixed_point.hpp"
#include "pair_loop.hpp"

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
    std::string message(msg_no_memory);
    message += name;
    message += '[';
    message.append(text, format_int(text, n));
    message += "].";
    fail(message);
  }
  return static_cast<float*>(p);
}

int build_distance_matrix() {
  static coord_file input;  // large buffer: kept off the stack
  open_coords(input, "coord.txt");

  // Header values that the file does not supply stay 0, as unread
  // coordinates do.
  std::int32_t n = 0;
  std::int32_t aux_int = 0;
  float aux_real = 0.0f;
  // The user hears of the first place where coord.txt is not what it
  // should be, once and before any distance is written; the run goes on
  // with what was read, as it would without the notice.
  odd_place odd;
  reading_state read;
  read.values = read_header(input.in, n, aux_int, aux_real, odd);
  read.header_whole = !odd.seen;
  read.n = n;
  if (!read.header_whole || (n == 0 && !ends_after_header(input.in, odd))) tell_odd(input, odd, read);

  float* cx = obtain_coords(n, "cx");
  float* cy = obtain_coords(n, "cy");
  read.points = n;
  for (std::int32_t i = 0; i < n; ++i) {
    if (!read_point(input.in, cx[i], cy[i], odd) && read.points == n) read.points = i;
  }
  if (read.header_whole && read.points != n) tell_odd(input, odd, read);
  close_coords(input);

  dmatrix_file out;
  open_dmatrix(out, "dmatrix.txt");
  write_header(out, n, aux_int, aux_real);
  expect_lines(out,
               n < 2 ? 0 : static_cast<std::uint64_t>(n) * static_cast<std::uint64_t>(n - 1) / 2);
  tell_if_no_room(out);
  write_distances(out, n, cx, cy);
  const int closed = close_dmatrix(out);
  std::free(cy);
  std::free(cx);
  return closed;
}

}  // namespace dmatrix
