#include "units.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

std::string bytes(std::uint64_t v) {
  char buf[dmatrix::max_unit_text];
  dmatrix::text_builder t = dmatrix::build_in(buf);
  dmatrix::put_bytes(t, v);
  return std::string(t.text());
}

std::string duration(std::uint64_t s) {
  char buf[dmatrix::max_unit_text];
  dmatrix::text_builder t = dmatrix::build_in(buf);
  dmatrix::put_duration(t, s);
  return std::string(t.text());
}

// The edges of each unit, the rounding to the nearest tenth, and the
// largest figure there is.
TEST(Units, Bytes) {
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "0 B"},
      {999, "999 B"},
      {1000, "1.0 kB"},
      {1049, "1.0 kB"},
      {1050, "1.1 kB"},
      {65536, "65.5 kB"},
      {999849, "999.8 kB"},
      {999850, "999.9 kB"},
      {999950, "1.0 MB"},
      {1117219, "1.1 MB"},
      {6993019, "7.0 MB"},
      {2799860019, "2.8 GB"},
      {69999300019, "70.0 GB"},
      {999999999999999999, "1.0 EB"},
      {UINT64_MAX, "18.4 EB"},
  };
  for (const auto& [v, text] : cases) EXPECT_EQ(bytes(v), text) << v;
}

TEST(Units, Durations) {
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "0:00"},     {6, "0:06"},       {59, "0:59"},      {60, "1:00"},          {754, "12:34"},
      {3599, "59:59"}, {3600, "1:00:00"}, {3723, "1:02:03"}, {360000, "100:00:00"},
  };
  for (const auto& [s, text] : cases) EXPECT_EQ(duration(s), text) << s;
}

// A spacing of single precision to three significant digits: its trailing
// zeros dropped, whole powers of two above 1, an exponent where fixed point
// would need more than eleven decimals.
TEST(Units, Fine) {
  const std::pair<double, const char*> cases[] = {
      {0.5, "0.5"},
      {0.0009765625, "0.000977"},
      {0.125, "0.125"},
      {0.0625, "0.0625"},
      {1.0, "1"},
      {4096.0, "4096"},
      {6.103515625e-05, "0.000061"},
      {1.16415321826934814453125e-10, "1.16e-10"},
      {7.105427357601002e-15, "7.11e-15"},
  };
  for (const auto& c : cases) {
    char buf[dmatrix::max_unit_text];
    dmatrix::text_builder t = dmatrix::build_in(buf);
    dmatrix::put_fine(t, c.first);
    EXPECT_EQ(std::string(t.text()), c.second) << c.first;
  }
}

}  // namespace
