// Composing what the run says: a message, a notice, the progress line, a
// warning.  Text is put into a buffer the caller owns, of a fixed size, so
// that composing asks for no memory (a message may be composed just after
// the memory ran out); what would not fit is left out, and every text the
// program composes is far shorter than the buffer it is put into.
// Integers go through format_uint, the one integer text of the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace dmatrix {

struct text_builder {
  char* out = nullptr;
  std::size_t cap = 0;
  std::size_t size = 0;

  void put(std::string_view s);
  void put(char c);
  void put_uint(std::uint64_t v);
  void put_int(std::int64_t v);
  std::string_view text() const { return std::string_view(out, size); }
};

// A builder over `buffer`, starting empty.
template <std::size_t n>
text_builder build_in(char (&buffer)[n]) {
  return text_builder{buffer, n, 0};
}

}  // namespace dmatrix
