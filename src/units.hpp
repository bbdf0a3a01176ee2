// Sizes, rates and times as a person reads them, for what the run says on
// standard error: decimal units (1 kB = 1000 bytes, as disks are sold),
// one decimal, a point as the separator whatever the locale.  Put into
// the caller's text: nothing is allocated.
#pragma once

#include <cstddef>
#include <cstdint>

#include "text_builder.hpp"

namespace dmatrix {

// Longest text put_bytes or put_duration puts.
inline constexpr std::size_t max_unit_text = 32;

// "0 B" to "999 B", then "1.0 kB", "70.0 GB" and so on up to EB, the
// figure rounded to the nearest tenth.
void put_bytes(text_builder& t, std::uint64_t bytes);

// Whole seconds as m:ss below an hour, h:mm:ss above ("0:06", "1:02:03").
void put_duration(text_builder& t, std::uint64_t seconds);

}  // namespace dmatrix
