// Fixed-point text: integers as plain decimals, and singles in fixed point
// with a width and a number of decimals.  The decimal expansion is kept to
// 17 significant digits (the 17th rounded on the 18th, later digits written
// as 0), then rounded at the last decimal with an exact half away from
// zero; a negative value that rounds to zero keeps its sign, a negative
// zero prints unsigned, and the text is right-aligned, never cut.
// Infinities and not-a-numbers are written as markers (1.#INF0, -1.#IND0,
// 1.#QNAN, 1.#SNAN, rounded like digits to the decimals asked for).
#pragma once

#include <cstddef>
#include <cstdint>

namespace dmatrix {

// Longest text format_int or format_fixed can write (for widths up to 16).
inline constexpr std::size_t max_number_text = 64;

// Writes the decimal text of v; returns the end of what was written.
char* format_int(char* out, std::int32_t v);
char* format_uint(char* out, std::uint64_t v);

// Writes v in fixed point with `decimals` digits after the point (0..9),
// right-aligned in at least `width` characters (at most 16); returns the
// end.
char* format_fixed(char* out, float v, int width, int decimals);

}  // namespace dmatrix
