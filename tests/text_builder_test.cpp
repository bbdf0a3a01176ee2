#include "text_builder.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Integers of both signs at their extremes, and a full buffer that keeps
// what fits and leaves the rest out without writing past its end.
TEST(TextBuilder, PutsWhatFitsAndNoMore) {
  char buf[64];
  dmatrix::text_builder t = dmatrix::build_in(buf);
  t.put("n = ");
  t.put_int(INT64_MIN);
  t.put(", ");
  t.put_uint(UINT64_MAX);
  t.put('.');
  EXPECT_EQ(std::string(t.text()), "n = -9223372036854775808, 18446744073709551615.");

  char small[8] = {};
  dmatrix::text_builder s = dmatrix::build_in(small);
  s.put("cx[");
  s.put_int(-123456);
  s.put(']');
  EXPECT_EQ(std::string(s.text()), "cx[-1234");
}

}  // namespace
