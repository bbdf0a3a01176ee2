#include "units.hpp"

#include <charconv>

namespace dmatrix {

namespace {

char* put(char* out, const char* text) {
  while (*text != '\0') *out++ = *text++;
  return out;
}

char* put_uint(char* out, std::uint64_t v) { return std::to_chars(out, out + 20, v).ptr; }

char* put_two(char* out, std::uint64_t v) {
  *out++ = static_cast<char>('0' + v / 10);
  *out++ = static_cast<char>('0' + v % 10);
  return out;
}

}  // namespace

char* format_bytes(char* out, std::uint64_t bytes) {
  if (bytes < 1000) return put(put_uint(out, bytes), " B");
  static const char* const names[] = {" kB", " MB", " GB", " TB", " PB", " EB"};
  // In tenths of the unit, rounded to nearest: the unit is the largest
  // power of 1000 whose tenths stay below 10 000, so that the figure has
  // at most three digits before the point.  A tenth of a unit is a whole
  // number of bytes, and the sum cannot wrap: the largest tenth is 10^17.
  std::uint64_t tenth = 100;
  int unit = 0;
  while (unit < 5 && bytes / tenth >= 9999) {
    tenth *= 1000;
    ++unit;
  }
  const std::uint64_t tenths = bytes / tenth + (bytes % tenth >= tenth / 2 ? 1 : 0);
  out = put_uint(out, tenths / 10);
  *out++ = '.';
  *out++ = static_cast<char>('0' + tenths % 10);
  return put(out, names[unit]);
}

char* format_duration(char* out, std::uint64_t seconds) {
  const std::uint64_t hours = seconds / 3600;
  const std::uint64_t minutes = seconds / 60 % 60;
  if (hours != 0) {
    out = put_uint(out, hours);
    *out++ = ':';
    out = put_two(out, minutes);
  } else {
    out = put_uint(out, minutes);
  }
  *out++ = ':';
  return put_two(out, seconds % 60);
}

}  // namespace dmatrix
