// Whether dmatrix.txt can fit where it is written: before the first
// distance line, the size the file will at least reach (the header and
// 14 bytes a line, known from the point count) against the free space of
// the file system that holds it and the file-size limit of the process,
// where there is one.  When it cannot fit, one line on standard error
// says so with both figures; the run goes on as it would without it (a
// file system that compresses may still hold the file, and a write that
// fails is reported as it always is).  A file that is no plain file on a
// disk (a pipe, a device) is not looked at.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dmatrix_file.hpp"

namespace dmatrix {

// Tells the user when the file `f`, which will hold at least f.expected
// bytes, cannot fit.
void tell_if_no_room(const dmatrix_file& f);

// A figure that is not known or does not bind: no limit, say.
inline constexpr std::uint64_t no_bound = UINT64_MAX;

// The warning for a file of at least `need` bytes where `free` bytes are
// free and `limit` is the file-size limit; empty (0) when the file fits
// both.  `out` has room for max_room_text bytes.  Returns the length.
std::size_t no_room_text(char* out, std::uint64_t need, std::uint64_t free, std::uint64_t limit);

inline constexpr std::size_t max_room_text = 256;

}  // namespace dmatrix
