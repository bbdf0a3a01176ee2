#include "units.hpp"

namespace dmatrix {

namespace {

void put_two(text_builder& t, std::uint64_t v) {
  t.put(static_cast<char>('0' + v / 10));
  t.put(static_cast<char>('0' + v % 10));
}

}  // namespace

void put_bytes(text_builder& t, std::uint64_t bytes) {
  if (bytes < 1000) {
    t.put_uint(bytes);
    t.put(" B");
    return;
  }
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
  t.put_uint(tenths / 10);
  t.put('.');
  t.put(static_cast<char>('0' + tenths % 10));
  t.put(names[unit]);
}

void put_duration(text_builder& t, std::uint64_t seconds) {
  const std::uint64_t hours = seconds / 3600;
  const std::uint64_t minutes = seconds / 60 % 60;
  if (hours != 0) {
    t.put_uint(hours);
    t.put(':');
    put_two(t, minutes);
  } else {
    t.put_uint(minutes);
  }
  t.put(':');
  put_two(t, seconds % 60);
}

}  // namespace dmatrix
