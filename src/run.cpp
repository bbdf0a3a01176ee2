#include "run.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "coord_file.hpp"
#include "coord_notice.hpp"
#include "dmatrix_file.hpp"
#include "fail.hpp"
#include "file_room.hpp"
#include "pair_loop.hpp"
#include "text_builder.hpp"

namespace dmatrix {

// The coordinate arrays keep the limits of a 32-bit program on every
// platform: the count is taken as an unsigned 32-bit number of 4-byte
// elements, and a byte size past 2^32 - 1 (every negative count among
// them) is refused as out of memory rather than allowed to wrap.
float* try_coords(std::int32_t n) {
  const std::uint32_t count = static_cast<std::uint32_t>(n);
  if (count > UINT32_MAX / sizeof(float)) return nullptr;
  return static_cast<float*>(std::calloc(count == 0 ? 1 : count, sizeof(float)));
}

void no_memory(std::int32_t n, const char* name) {
  // Composed in place, in room for the longest: the memory has just run
  // out.
  char message[msg_no_memory.pt.size() + sizeof "-2147483648"];
  text_builder w = build_in(message);
  fill(w, msg_no_memory, {{"array", name}, {"n", n}});
  fail(w.text());
}

float* obtain_coords(std::int32_t n, const char* name) {
  float* p = try_coords(n);
  if (p == nullptr) no_memory(n, name);
  return p;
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
  reading_report read;
  read_header(input, read, n, aux_int, aux_real);
  float* cx = try_coords(n);
  float* cy = cx == nullptr ? nullptr : try_coords(n);
  if (cy == nullptr) {
    // The notice says how many values the file holds, against the count.
    count_values(input, read);
    // The header may be why the count is what it is.
    tell_reading(input, read);
    no_memory(n, cx == nullptr ? "cx" : "cy");
  }
  read_points(input, read, n, cx, cy);
  judge_origin(read, n, cx, cy);
  // At most one notice of the reading, and the origin's.
  tell_reading(input, read);
  tell_origin(read.origin);
  close_coords(input);

  dmatrix_file out;
  open_dmatrix(out, "dmatrix.txt");
  write_header(out, n, aux_int, aux_real);
  expect_lines(out, n, points_touched(read, n), cx, cy);
  tell_if_no_room(out);
  write_distances(out, n, cx, cy);
  const int closed = close_dmatrix(out);
  std::free(cy);
  std::free(cx);
  return closed;
}

}  // namespace dmatrix
