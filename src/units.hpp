// Sizes, rates and times as a person reads them, for what the run says on
// standard error: decimal units (1 kB = 1000 bytes, as disks are sold),
// one decimal, a point as the separator whatever the locale.  Written
// into the caller's buffer: nothing is allocated.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dmatrix {

// Longest text format_bytes or format_duration writes.
inline constexpr std::size_t max_unit_text = 32;

// "0 B" to "999 B", then "1.0 kB", "70.0 GB" and so on up to EB, the
// figure rounded to the nearest tenth; returns the end.
char* format_bytes(char* out, std::uint64_t bytes);

// Whole seconds as m:ss below an hour, h:mm:ss above ("0:06", "1:02:03");
// returns the end.
char* format_duration(char* out, std::uint64_t seconds);

}  // namespace dmatrix
