#include "fail.hpp"

#include <cstdio>
#include <cstdlib>

#include "terminal_line.hpp"

namespace dmatrix {

// A line being redrawn on the terminal (the progress) is blanked out
// first, so that the message does not begin in the middle of it.
void warn(std::string_view text) {
  erase_line();
  std::fwrite(text.data(), 1, text.size(), stderr);
}

void fail(std::string_view text) {
  erase_line();
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::exit(1);
}

}  // namespace dmatrix
