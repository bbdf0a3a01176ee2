#include "progress.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "terminal_line.hpp"
#include "units.hpp"

namespace {

// The line as drawn: the bytes of the total as a share, cut rather than
// rounded; the rate; the time left, rounded to the second; past the
// total (lines wider than the shortest) neither share nor time left.
TEST(Progress, TheLine) {
  struct line_case {
    std::uint64_t done, total;
    double rate;
    const char* text;
  };
  const line_case cases[] = {
      {1200000000, 3400000000, 410e6,
       "dmatrix.txt: 1.2 GB de 3.4 GB (35%), 410.0 MB/s, faltam 0:05"},
      {3399999999, 3400000000, 410e6,
       "dmatrix.txt: 3.4 GB de 3.4 GB (99%), 410.0 MB/s, faltam 0:00"},
      {3400000000, 3400000000, 410e6,
       "dmatrix.txt: 3.4 GB de 3.4 GB (100%), 410.0 MB/s, faltam 0:00"},
      {262144, 70000000000, 262144,
       "dmatrix.txt: 262.1 kB de 70.0 GB (0%), 262.1 kB/s, faltam 74:10:28"},
      {4100000000, 3400000000, 410e6, "dmatrix.txt: 4.1 GB gravados, 410.0 MB/s"},
      {262144, 3400000000, 0.5, "dmatrix.txt: 262.1 kB de 3.4 GB (0%), 0 B/s"},
      // The longest there can be still fits the terminal line.
      {999849999999999999, UINT64_MAX, 1.0,
       "dmatrix.txt: 999.8 PB de 18.4 EB (5%), 1 B/s, faltam 1000000000:00:00"},
  };
  for (const auto& c : cases) {
    char buf[dmatrix::max_terminal_line + dmatrix::max_unit_text];
    dmatrix::text_builder t = dmatrix::build_in(buf);
    dmatrix::put_progress(t, c.done, c.total, c.rate);
    EXPECT_EQ(std::string(t.text()), c.text) << c.done;
    EXPECT_LE(t.size, dmatrix::max_terminal_line) << c.done;
  }
}

}  // namespace
