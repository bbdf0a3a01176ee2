#include "units.hpp"

#include <string_view>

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

void put_fine(text_builder& t, double v) {
  if (!(v > 0.0) || v >= 1e15) {
    t.put_uint(v > 0.0 ? 1000000000000000 : 0);
    return;
  }
  // A spacing of 1 or more is a whole power of two: all its digits.
  if (v >= 1.0) {
    t.put_uint(static_cast<std::uint64_t>(v + 0.5));
    return;
  }
  // The digits as an integer of three (100 to 999) and the power of ten
  // of its last digit.
  int power = 0;
  double scaled = v;
  while (scaled >= 999.5) {
    scaled /= 10.0;
    ++power;
  }
  while (scaled < 99.95) {
    scaled *= 10.0;
    --power;
  }
  std::uint64_t digits = static_cast<std::uint64_t>(scaled + 0.5);
  if (power >= 0) {
    for (int k = 0; k < power; ++k) digits *= 10;
    t.put_uint(digits);
    return;
  }
  // Trailing zeros of the decimals are dropped.
  while (power < 0 && digits % 10 == 0) {
    digits /= 10;
    ++power;
  }
  if (power >= 0) {
    t.put_uint(digits);
    return;
  }
  char text[24];
  text_builder d = build_in(text);
  d.put_uint(digits);
  const std::string_view all = d.text();
  const int decimals = -power;
  if (decimals > 11) {
    // d.dd e-E: the first digit, the others after the point.
    t.put(all[0]);
    if (all.size() > 1) {
      t.put('.');
      t.put(all.substr(1));
    }
    t.put("e-");
    t.put_uint(static_cast<std::uint64_t>(decimals - static_cast<int>(all.size()) + 1));
    return;
  }
  const int whole = static_cast<int>(all.size()) - decimals;
  if (whole > 0) {
    t.put(all.substr(0, static_cast<std::size_t>(whole)));
  } else {
    t.put('0');
  }
  t.put('.');
  for (int k = whole; k < 0; ++k) t.put('0');
  t.put(all.substr(whole > 0 ? static_cast<std::size_t>(whole) : 0));
}

}  // namespace dmatrix
