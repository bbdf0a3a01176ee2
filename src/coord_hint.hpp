// Choosing the hint of a slip in coord.txt: what the odd text most likely
// is, for the slips common in files exported from other programs, and
// what the layout of the file's lines says of it.  The choice is a
// function of the reading report alone; the words of each hint are the
// notice's (coord_notice).
#pragma once

#include "coord_file.hpp"

namespace dmatrix {

enum class hint : unsigned char {
  none,
  utf8_bom,      // a UTF-8 byte-order mark
  utf16_bom,     // a UTF-16 byte-order mark
  utf16,         // UTF-16 with no byte-order mark
  nbsp,          // a no-break space between values
  minus,         // the Unicode minus sign
  dash,          // an en or em dash for a minus
  wide_digit,    // full-width digits
  thousands,     // a comma that groups thousands
  comma,         // a decimal comma, or commas between values
  semicolon,     // semicolons between values
  quote,         // quotes around a number
  comment,       // a comment line with '#'
  nan_inf,       // nan, inf or infinity (or R's NA) for a value
  names,         // column names or a title before the header
  names_after,   // column names after the header
  brackets,      // brackets or parentheses around numbers
  fortran,       // an exponent written with D
  no_header,     // the header line missing
  header_three,  // a header short of its three values
  xyz,           // lines of three values, x y z
  index,         // lines of three values, an index first
  count_small,   // a count smaller than the points
  header_ints,   // a header integer written as a real
  lone_sign,     // a sign or point with no digit
  exponent,      // a number that begins with its exponent
  long_token,    // a real of more than max_real_token characters
  long_rest,     // the same, its rest read as another value
};

// The hint of the report's first slip, or hint::none.
hint choose_hint(const reading_report& r);

}  // namespace dmatrix
