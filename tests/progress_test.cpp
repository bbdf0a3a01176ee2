#include "progress.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "terminal_line.hpp"
#include "units.hpp"

namespace {

// The line as drawn: the bytes of the size ("pelo menos" before a size
// that is only the least the file will reach); the share of the distance
// lines, cut rather than rounded; the rate; the time left at the lines'
// rate, rounded to the second, shown to the end, none before a line is in.
TEST(Progress, TheLine) {
  struct line_case {
    dmatrix::progress_figures f;
    const char* text;
  };
  const line_case cases[] = {
      {{1200000000, 3400000000, true, 85000000, 242857142, 410e6, 29285714.0},
       "dmatrix.txt: 1.2 GB de 3.4 GB (35%), 410.0 MB/s, faltam 0:05"},
      // Lines of 18 bytes at 61% of them: the bytes are past what 14 a line
      // would give, the size is the least the file will reach, and the
      // share and the time left are those of the lines.
      {{10980017, 16440017, false, 610000, 1000000, 3.66e6, 203333.0},
       "dmatrix.txt: 11.0 MB de pelo menos 16.4 MB (61%), 3.7 MB/s, faltam 0:02"},
      {{17999999, 18000017, false, 999999, 1000000, 3.66e6, 203333.0},
       "dmatrix.txt: 18.0 MB de pelo menos 18.0 MB (99%), 3.7 MB/s, faltam 0:00"},
      {{18000017, 18000017, false, 1000000, 1000000, 3.66e6, 203333.0},
       "dmatrix.txt: 18.0 MB de pelo menos 18.0 MB (100%), 3.7 MB/s, faltam 0:00"},
      {{262144, 70000000000, true, 18724, 4999950000, 262144, 18724.0},
       "dmatrix.txt: 262.1 kB de 70.0 GB (0%), 262.1 kB/s, faltam 74:10:33"},
      {{17, 14000017, true, 0, 1000000, 0.5, 0.0}, "dmatrix.txt: 17 B de 14.0 MB (0%), 0 B/s"},
      // The longest there can be with an exact size still fits the
      // terminal line.
      {{999849999999999999, UINT64_MAX, true, 1, 20, 1.0, 1e-20},
       "dmatrix.txt: 999.8 PB de 18.4 EB (5%), 1 B/s, faltam 1000000000:00:00"},
  };
  for (const auto& c : cases) {
    char buf[dmatrix::max_terminal_line + dmatrix::max_unit_text];
    dmatrix::text_builder t = dmatrix::build_in(buf);
    dmatrix::put_progress(t, c.f);
    EXPECT_EQ(std::string(t.text()), c.text) << c.f.bytes;
    EXPECT_LE(t.size, dmatrix::max_terminal_line) << c.f.bytes;
  }
}

}  // namespace
