/*
 * Appends text to the caller's fixed buffer, cutting off whatever passes cap instead of growing;
 * integers are formatted by format_uint into a local array, then copied in through the string put.
 */
#include "text_builder.hpp"

#include <cstring>

#include "fixed_point.hpp"

namespace dmatrix {

void text_builder::put(std::string_view s) {
  const std::size_t room = cap - size;
  const std::size_t count = s.size() < room ? s.size() : room;
  if (count != 0) std::memcpy(out + size, s.data(), count);
  size += count;
}

void text_builder::put(char c) {
  if (size < cap) out[size++] = c;
}

void text_builder::put_uint(std::uint64_t v) {
  char digits[max_number_text];
  put(std::string_view(digits, static_cast<std::size_t>(format_uint(digits, v) - digits)));
}

void text_builder::put_int(std::int64_t v) {
  if (v < 0) put('-');
  // Negating in unsigned arithmetic makes INT64_MIN give 2^63 with no signed overflow.
  put_uint(v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v));
}

}  // namespace dmatrix
