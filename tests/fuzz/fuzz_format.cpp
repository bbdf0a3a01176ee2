// The formatter on arbitrary float bit patterns, against the slow
// reference: the two fields the files use, the distance field's own fast
// path, and a width and decimals picked by a fifth byte.  Four bytes read
// as an integer also go through the integer text.

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "distance_field.hpp"
#include "fixed_point.hpp"
#include "reference.hpp"

namespace {

void check(const char* what, std::uint32_t bits, const std::string& want, const char* got, const char* got_end) {
  const std::string text(got, got_end);
  if (text != want) {
    std::fprintf(stderr, "format mismatch (%s) for bits %08x: fast \"%s\", reference \"%s\"\n", what,
                 static_cast<unsigned>(bits), text.c_str(), want.c_str());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  std::uint32_t bits;
  std::memcpy(&bits, data, 4);
  const float v = std::bit_cast<float>(bits);
  char out[dmatrix::max_number_text + 1];

  check("header field", bits, dmatrix::ref::format_fixed(v, 11, 3), out, dmatrix::format_fixed(out, v, 11, 3));
  check("distance field", bits, dmatrix::ref::format_fixed(v, 12, 5), out, dmatrix::format_fixed(out, v, 12, 5));
  check("distance fast path", bits, dmatrix::ref::format_fixed(v, 12, 5), out, dmatrix::format_distance(out, v));
  if (size >= 5) {
    const int width = data[4] % 17;            // the formatter serves widths up to 16
    const int decimals = (data[4] / 17) % 10;  // and 0..9 decimals
    check("other field", bits, dmatrix::ref::format_fixed(v, width, decimals), out,
          dmatrix::format_fixed(out, v, width, decimals));
  }

  char want[16];
  std::snprintf(want, sizeof want, "%d", static_cast<int>(static_cast<std::int32_t>(bits)));
  check("integer", bits, want, out, dmatrix::format_int(out, static_cast<std::int32_t>(bits)));
  return 0;
}
