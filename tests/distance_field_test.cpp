#include "distance_field.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// The distance field's fast path against the general formatter on the
// values distances take and on a seeded sample of all bit patterns; the
// exhaustive suite covers every float.
TEST(FormatDistance, AgreesWithTheGeneralFormatter) {
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  // 0.99999994 and 63.999996 round up into the next whole part.
  std::vector<float> values = {0.0f,        -0.0f,     0.5f,       0.000005f,  0.0000049999996f,
                               0.99999994f, 9.999995f, 63.999996f, 99999.99f,  999999.94f,
                               999999.99f,  1e6f,      8388607.5f, 8388608.0f, 16777215.0f};
  for (int i = 0; i < 1000000; ++i) {
    values.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(next())));
    values.push_back(static_cast<float>(next() % 1414214000000u) / 1e5f);
  }
  for (const float v : values) {
    char fast[dmatrix::max_number_text];
    char slow[dmatrix::max_number_text];
    const std::string a(fast, dmatrix::format_distance(fast, v));
    const std::string b(slow, dmatrix::format_fixed(slow, v, 12, 5));
    ASSERT_EQ(a, b) << "bits 0x" << std::hex << std::bit_cast<std::uint32_t>(v);
    // Both forms of the fast path, whichever this target runs.
    char wide[dmatrix::max_number_text];
    char narrow[dmatrix::max_number_text];
    char* we = dmatrix::format_distance_fast_wide(wide, v);
    char* ne = dmatrix::format_distance_fast_narrow(narrow, v);
    ASSERT_EQ(we != nullptr, ne != nullptr)
        << "bits 0x" << std::hex << std::bit_cast<std::uint32_t>(v);
    if (we != nullptr) {
      ASSERT_EQ(std::string(wide, we), b)
          << "wide form, bits 0x" << std::hex << std::bit_cast<std::uint32_t>(v);
      ASSERT_EQ(std::string(narrow, ne), b)
          << "narrow form, bits 0x" << std::hex << std::bit_cast<std::uint32_t>(v);
    }
  }
}

}  // namespace
