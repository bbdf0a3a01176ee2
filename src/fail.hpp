// Ending the run, and telling the user.  Every failure prints one fixed
// message on standard output and ends the process at once with status 1;
// nothing is passed back to a caller.  A notice goes to standard error and
// leaves the run going.  Every text printed is a sentence of the catalog
// (catalog.hpp).
#pragma once

#include <string_view>

#include "catalog.hpp"

namespace dmatrix {

// Prints `text` on standard error; the run goes on, whether the text
// could be written or not.
void warn(std::string_view text);

// Prints `text` on standard output, on a line of its own, and ends the
// process (status 1) through the standard exit path, which flushes every
// open stream.  When standard output does not take all of it (a full
// disk, a pipe whose reader has gone, a descriptor closed or not open for
// writing), it is printed on standard error too, whatever file that is: a
// caller that finds standard output empty would take the run for a
// success.
[[noreturn]] void fail(std::string_view text);

// The same for a sentence of the catalog that has no fields.
inline void warn(const sentence& s) { warn(s.pt); }
[[noreturn]] inline void fail(const sentence& s) { fail(s.pt); }

// Has /dev/null hold each of the descriptors 0, 1 and 2 that the caller
// left closed (POSIX): the next file opened would take one, dmatrix.txt
// among them, and a message or notice meant for the console would then be
// written into it.  What is said there then goes nowhere; a failure
// message meant for a closed standard output goes to standard error too.
void hold_standard_descriptors();

}  // namespace dmatrix
