#include "fail.hpp"

#include <cstdio>
#include <cstdlib>

namespace dmatrix {

void warn(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stderr); }

void fail(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::exit(1);
}

}  // namespace dmatrix
