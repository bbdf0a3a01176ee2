// Sizes, rates, times and spacings as a person reads them, for what the run says on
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

// A spacing of single precision (a power of two): whole from 1 up
// ("4096"), below it to three significant digits, in fixed point to 11
// decimals ("0.5", "0.000977"), with an exponent beyond ("7.11e-15").
void put_fine(text_builder& t, double v);

}  // namespace dmatrix
