#include "coord_file.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using dmatrix::source;

// Hands the text over `piece` bytes a read (the first read `first`
// bytes, where that is set), so that tokens and lines straddle refills
// wherever the reads of a file or a pipe may end.
struct pieces {
  std::string text;
  std::size_t piece = 1;
  std::size_t first = 0;
  std::size_t pos = 0;
};

std::ptrdiff_t pull_piece(void* ctx, unsigned char* to, std::size_t room) {
  auto& p = *static_cast<pieces*>(ctx);
  std::size_t want = p.pos == 0 && p.first != 0 ? p.first : p.piece;
  want = std::min({want, room, p.text.size() - p.pos});
  std::memcpy(to, p.text.data() + p.pos, want);
  p.pos += want;
  return static_cast<std::ptrdiff_t>(want);
}

// `head`, `count` zeros, then `tail`: a real at the longest a token may be.
std::string zeros(const char* head, std::size_t count, const char* tail) {
  std::string s = head;
  s.append(count, '0');
  s += tail;
  return s;
}

struct parsed {
  std::int32_t n = 0, aux_int = 0;
  float aux_real = 0;
  std::vector<float> x, y;
  dmatrix::reading_report report;
};

// Reads the header, then `points` points (the count as read when -1),
// the text handed over `piece` bytes a read or, `at_once`, all of it at
// hand from the start.
parsed read_all(const std::string& text, int points = -1, bool at_once = false, std::size_t piece = 1,
                std::size_t first = 0) {
  static pieces t;
  t = pieces{text, piece, first, 0};
  static dmatrix::coord_file f;  // large buffer: kept off the stack
  const auto* data = reinterpret_cast<const unsigned char*>(t.text.data());
  if (at_once) {
    f.in = source{data, data + t.text.size(), nullptr, nullptr, t.text.size()};
    f.end = dmatrix::data_end::open;
  } else {
    dmatrix::open_pulled(f, pull_piece, &t);
  }
  parsed p;
  dmatrix::read_header(f, p.report, p.n, p.aux_int, p.aux_real);
  if (points < 0) points = p.n < 0 ? 0 : p.n;
  p.x.assign(static_cast<std::size_t>(points), 0.0f);
  p.y.assign(static_cast<std::size_t>(points), 0.0f);
  dmatrix::read_points(f, p.report, points, p.x.data(), p.y.data());
  return p;
}

TEST(CoordFile, LayoutDoesNotMatter) {
  const char* layouts[] = {
      "3 2 1.5\n0 0\n3 4\n6 8\n",
      "3 2 1.5\r\n0 0\r\n3 4\r\n6 8\r\n",
      "3\n2\n1.5\n0\n0\n3\n4\n6\n8",
      "  3 2 1.5 0 0 3 4 6 8 9 9 9",
      "3 2 1.5\t0\v0\f3 4 6 8",
      "+3 2 1.5e0 0 -0 3 4 6 8",
  };
  for (const char* text : layouts) {
    const parsed p = read_all(text, 3);
    EXPECT_EQ(p.n, 3) << text;
    EXPECT_EQ(p.aux_int, 2) << text;
    EXPECT_EQ(p.aux_real, 1.5f) << text;
    EXPECT_EQ(p.x, (std::vector<float>{0, 3, 6})) << text;
    EXPECT_EQ(p.y, (std::vector<float>{0, 4, 8})) << text;
  }
}

TEST(CoordFile, AReadStopsAtWhatItCannotTakeAndLeavesIt) {
  // After the header stops, nothing more is read from it.
  struct header_case {
    const char* text;
    std::int32_t n, aux_int;
    float aux_real;
  };
  const header_case headers[] = {
      {"", 0, 0, 0.0f},
      {"\xEF\xBB\xBF" "3 2 1.5", 0, 0, 0.0f},
      {"abc", 0, 0, 0.0f},
      {"3 x 1.5", 3, 0, 0.0f},
      {"3 2 x", 3, 2, 0.0f},
      {"3 2", 3, 2, 0.0f},
      {"3 2.5 1.5", 3, 2, 0.5f},  // the integer ends at the point; the real takes ".5"
  };
  for (const auto& h : headers) {
    const parsed p = read_all(h.text, 0);
    EXPECT_EQ(p.n, h.n) << h.text;
    EXPECT_EQ(p.aux_int, h.aux_int) << h.text;
    EXPECT_EQ(p.aux_real, h.aux_real) << h.text;
  }

  // A non-number among the pairs: every later read stops at it again.
  parsed p = read_all("4 0 0 1 2 3 x 5 6 7 8", 4);
  EXPECT_EQ(p.x, (std::vector<float>{1, 3, 0, 0}));
  EXPECT_EQ(p.y, (std::vector<float>{2, 0, 0, 0}));

  // A sign or point alone is used up, so the read after it goes on.
  p = read_all("3 0 0 1 2 - 3 4", 3);
  EXPECT_EQ(p.x, (std::vector<float>{1, 0, 3}));
  EXPECT_EQ(p.y, (std::vector<float>{2, 0, 4}));
  p = read_all("2 0 0 . 1 2", 2);
  EXPECT_EQ(p.x, (std::vector<float>{0, 1}));
  EXPECT_EQ(p.y, (std::vector<float>{0, 2}));

  // Short files leave the rest at 0.
  p = read_all("3 0 0 1 2 3", 3);
  EXPECT_EQ(p.x, (std::vector<float>{1, 3, 0}));
  EXPECT_EQ(p.y, (std::vector<float>{2, 0, 0}));

  // The points past those the reads may have touched are still (0, 0),
  // so a look at the points can stop there; a read after a sign used up
  // touches a point further on.
  struct touched_case {
    const char* text;
    std::int32_t touched;
  };
  const touched_case touched[] = {
      {"6 0 0 1 2 3 4", 3},        // read whole; the next x might have been there
      {"6 0 0 1 2 3", 2},          // the second point's x alone
      {"6 0 0 1 2 x 5 6", 2},      // every read stops at the x
      {"6 0 0 1 2 - - - 7 8", 5},  // three x used up, the next read takes 7
      {"6 0 0 - - - - - 7 8", 6},
      {"2 0 0 1 2 3 4 5 6", 2},    // never past the count
  };
  for (const auto& c : touched) {
    p = read_all(c.text);
    EXPECT_EQ(dmatrix::points_touched(p.report, p.n), c.touched) << c.text;
    for (std::size_t i = static_cast<std::size_t>(c.touched); i < p.x.size(); ++i)
      EXPECT_TRUE(p.x[i] == 0 && p.y[i] == 0) << c.text << " point " << i;
  }
}

TEST(CoordFile, ReportsTheFirstOddPlaceAndWhatTheReadsDidAfterIt) {
  using dmatrix::slip;
  using dmatrix::x_value;
  using dmatrix::y_value;
  constexpr std::int64_t n_value = dmatrix::count_value, int_value = dmatrix::aux_int_value,
                         real_value = dmatrix::aux_real_value;
  enum next { none, stopped, went_on };
  struct odd_case {
    const char* name;
    std::string text;
    slip kind;
    std::int64_t value;
    std::uint64_t offset;
    int byte;  // -1: the data ended
    next after;
    int header_values, points;
  };
  const odd_case cases[] = {
      {"well formed", "3 2 1.5\n0 0\n3 4\n6 8\n", slip::none, 0, 0, 0, none, 3, 3},
      {"notes after the last point", "2 0 0\n0 0\n3 4\nrubbish,;\n100 100\n", slip::none, 0, 0, 0, none, 3, 2},
      {"a sign alone after the last point", "1 0 0 1 2 - 5", slip::none, 0, 0, 0, none, 3, 1},
      {"a sign and a point before a word", "1 0 0 1 2 +.x", slip::none, 0, 0, 0, none, 3, 1},
      {"a number after the last point", "2 0 0\n0 0\n3 4\n100 100\nrubbish,;\n", slip::surplus, x_value(2), 14,
       '1', none, 3, 2},
      {"a sign and a point before a digit", "1 0 0 1 2 -.5", slip::surplus, x_value(1), 10, '-', none, 3, 1},
      {"a point before a digit", "1 0 0 1 2\n.5", slip::surplus, x_value(1), 10, '.', none, 3, 1},
      {"last value at the end of the data", "2 0 0 0 0 3 4", slip::none, 0, 0, 0, none, 3, 2},
      {"empty", "", slip::ended, n_value, 0, -1, none, 0, 0},
      {"byte-order mark", "\xEF\xBB\xBF" "2 0 0\n", slip::failed, n_value, 0, 0xEF, none, 0, 0},
      {"header integer written as a real", "3 2.5 1.5\n0 0\n", slip::ran_on, int_value, 3, '.', went_on, 3, 1},
      {"count written as a real", "3.0 2 1.5\n0 0\n", slip::ran_on, n_value, 1, '.', went_on, 1, 2},
      {"count with an exponent", "3e2 0 0\n", slip::ran_on, n_value, 1, 'e', stopped, 1, 0},
      {"header real starting with its exponent", "3 2 e5\n", slip::failed, real_value, 4, 'e', stopped, 2, 0},
      {"header cut short", "2 7", slip::ended, real_value, 3, -1, stopped, 2, 0},
      {"decimal comma", "3 0 0\n1,5 2\n", slip::ran_on, x_value(0), 7, ',', stopped, 3, 0},
      {"fewer points than the count", "3 0 0\n1 2\n", slip::ended, x_value(1), 10, -1, stopped, 3, 1},
      {"only the first slip", "3 0 0\n1 x\ny 2\n", slip::failed, y_value(0), 8, 'x', stopped, 3, 0},
      // A sign or point used up with no digit: the byte shown is that one,
      // and the next read goes on after it.
      {"lone sign", "3 0 0\n0 0\n- 1\n2 2\n", slip::failed, x_value(1), 10, '-', went_on, 3, 2},
      {"lone point", "2 0 0\n. 1\n2 2\n", slip::failed, x_value(0), 6, '.', went_on, 3, 1},
      {"two signs", "2 0 0\n--3 1\n2 2\n", slip::failed, x_value(0), 6, '-', went_on, 3, 1},
      {"sign and point", "2 0 0\n-.x\n", slip::failed, x_value(0), 6, '-', stopped, 3, 0},
      {"lone sign last", "2 0 0\n0 0\n1 -", slip::failed, y_value(1), 12, '-', none, 3, 1},
      {"sign after a number", "2 0 0\n0 2- 1\n3 4\n", slip::ran_on, y_value(0), 9, '-', stopped, 3, 1},
      {"a sign begins the next value", "2 0 0 1.5-2.5 -1 +2", slip::ran_on, x_value(0), 9, '-', went_on, 3, 2},
      {"two points", "2 0 0\n1.5.5 1\n0 0\n", slip::ran_on, x_value(0), 9, '.', went_on, 3, 2},
      {"exponent without digits", "2 0 0\n1.5e 4\n0 0\n", slip::bare_exponent, x_value(0), 9, 'e', went_on, 3, 2},
      {"exponent sign without digits", "2 0 0\n1e+ 4\n0 0\n", slip::bare_exponent, x_value(0), 7, 'e', went_on, 3, 2},
      {"the last value runs on", "1 0 0\n3 4x", slip::ran_on, y_value(0), 9, 'x', none, 3, 1},
      {"y runs on, x after it taken", "2 0 0\n1 2x 3 4", slip::ran_on, y_value(0), 9, 'x', stopped, 3, 1},
      {"data after a count of 0", "0 0\n3 4\n", slip::extra, x_value(0), 6, '4', none, 3, 0},
      // A real cut at 349 characters: the place is the byte after the part
      // read, wherever the cut falls, and the rest begins the next value.
      {"cut in the digits", "2 0 0\n" + zeros("0.", 347, "12 7\n3 4\n"), slip::cut, x_value(0), 355, '1',
       went_on, 3, 2},
      {"cut right after the marker", "2 0 0\n" + zeros("0.", 345, "1e5 7\n3 4\n"), slip::cut, x_value(0), 355,
       '5', went_on, 3, 2},
      {"cut after the marker and its sign", "2 0 0\n" + zeros("0.", 344, "1e+5 7\n3 4\n"), slip::cut, x_value(0),
       355, '5', went_on, 3, 2},
      {"cut before the marker", "1 0 0\n" + zeros("0.", 346, "1e5 2\n"), slip::cut, x_value(0), 355, 'e',
       stopped, 3, 0},
      {"cut as the last value", "1 0 0\n0 " + zeros("0.", 347, "12\n"), slip::cut, y_value(0), 357, '1', none,
       3, 1},
      // A value whose text is whole but whose value is lost: the place is
      // where its text begins, and the reads after it are in their places.
      {"a coordinate too large", "2 0 0\n0 0\n  -7e50 4\n", slip::infinite, x_value(1), 12, -1, went_on, 3, 2},
      {"the header real too large", "0 0 1e39\n5 5\n", slip::infinite, real_value, 4, -1, none, 3, 0},
      {"too large, the rest short", "2 0 0\n0 1e39\n", slip::infinite, y_value(0), 8, -1, stopped, 3, 1},
      {"a negative count", " -3 0 0\n", slip::negative_count, n_value, 1, -1, went_on, 3, 0},
      // An integer whose text overflows 32 bits wraps, and is told as a wrap
      // even where it wraps to a negative count.
      {"a count that wraps to negative", "2147483648 0 0\n", slip::wrapped, n_value, 0, -1, went_on, 3, 0},
      {"a count that wraps", "4294967299 0 0\n0 0\n1 1\n2 2\n", slip::wrapped, n_value, 0, -1, went_on, 3, 3},
      {"a header integer that wraps", "1 -2147483649 0\n0 0\n", slip::wrapped, int_value, 2, -1, went_on, 3, 1},
      {"the lowest integer fits", "1 -2147483648 0\n0 0\n", slip::none, 0, 0, 0, none, 3, 1},
      {"an integer of 2^16 digits and more", "2 " + std::string(70000, '0') + "4294967299 0\n0 0\n1 1\n",
       slip::wrapped, int_value, 2, -1, went_on, 3, 2},
      // Only the first slip is told: its text before what a value became.
      {"too large after a slip", "2 0 0\n1.5.5 0\n1e39 4\n", slip::ran_on, x_value(0), 9, '.', went_on, 3, 2},
      {"a slip after a value too large", "2 0 0\n1e39 0\n1,5 4\n", slip::infinite, x_value(0), 6, -1, went_on,
       3, 1},
      {"text wrong and the value too large", "1 0 0\n1e39x 0\n", slip::ran_on, x_value(0), 10, 'x', stopped, 3,
       0},
  };
  for (const auto& c : cases) {
    const parsed p = read_all(c.text);
    const auto& r = p.report;
    EXPECT_EQ(r.first.kind, c.kind) << c.name;
    EXPECT_EQ(r.header_values, c.header_values) << c.name;
    EXPECT_EQ(r.points, c.points) << c.name;
    if (c.kind == slip::none) continue;
    EXPECT_EQ(r.first.value, c.value) << c.name;
    EXPECT_EQ(r.first.offset, c.offset) << c.name;
    EXPECT_EQ(r.first.byte, c.byte) << c.name;
    EXPECT_EQ(r.later, c.after != none) << c.name;
    EXPECT_EQ(r.went_on, c.after == went_on) << c.name;
    if (c.kind == slip::infinite) {
      EXPECT_TRUE(std::isinf(r.first.became)) << c.name;
    }
    if (c.kind == slip::wrapped) {
      std::int32_t wrapped = 0;
      const parsed again = read_all(c.text, 0);
      wrapped = c.value == n_value ? again.n : again.aux_int;
      EXPECT_EQ(r.first.became_int, wrapped) << c.name;
    }
  }
  // Whether a line ends between the last point and the number after it.
  const std::pair<const char*, bool> surplus[] = {
      {"1 0 0\n1 2\n3", true}, {"1 0 0\n1 2\r3", true}, {"1 0 0\n1 2 \t3", false}, {"1 0 0 1 2 3 4", false}};
  for (const auto& [text, line_start] : surplus) {
    const parsed p = read_all(text);
    EXPECT_EQ(p.report.first.kind, slip::surplus) << text;
    EXPECT_EQ(p.report.first.line_start, line_start) << text;
  }
  // The bytes after the odd one are kept, where they are at hand, for
  // naming what it is.
  const std::string bom = "\xEF\xBB\xBF" "2 0 0\n";
  static dmatrix::coord_file f;
  const auto* data = reinterpret_cast<const unsigned char*>(bom.data());
  f.in = source{data, data + bom.size(), nullptr, nullptr, bom.size()};
  std::int32_t n = 0, aux_int = 0;
  float aux_real = 0;
  dmatrix::reading_report r;
  dmatrix::read_header(f, r, n, aux_int, aux_real);
  ASSERT_EQ(r.first.next_count, 8);
  EXPECT_EQ(r.first.next[0], 0xBB);
  EXPECT_EQ(r.first.next[1], 0xBF);
  EXPECT_EQ(r.first.next[2], '2');
}

// `count` copies of `line`.
std::string lines_of(const char* line, std::size_t count) {
  std::string s;
  for (std::size_t k = 0; k < count; ++k) s += line;
  return s;
}

TEST(CoordFile, JudgesTheLayoutOfEveryLineTheReadsGoThrough) {
  // The first line that breaks a header line of three values and lines of
  // two, and the pattern of the lines; the same whether the text is at
  // hand at once, comes a byte a read, or in reads of 7 bytes.
  using dmatrix::layout;
  struct layout_case {
    const char* name;
    std::string text;
    layout kind;
    std::uint64_t line, values, offset;
  };
  const std::string far_lone = "20001 0 0\n" + lines_of("1.5 2.5\n", 20000) + "7\n1 2\n";
  const layout_case cases[] = {
      {"usual", "3 2 1.5\n0 0\n3 4\n6 8\n", layout::usual, 0, 0, 0},
      {"CR LF, CR alone, blank lines, no last line end", "\n3 0 0\r\n\r\n0 0\r1 1\n\n \n2 2", layout::usual, 0, 0, 0},
      {"notes after the last point", "2 0 0\n0 0\n1 1\nsome notes 1 2 3\n", layout::usual, 0, 0, 0},
      {"numbers after the last point, on lines of two", "1 0 0\n0 0\n1 1\n", layout::usual, 0, 0, 0},
      {"R's write(): five a line, the last fewer", "4 0 0\n1 2 3 4 5\n6 7 8\n", layout::five, 2, 5, 6},
      {"R's write(): five a line", "5 0 0\n1 2 3 4 5\n6 7 8 9 10\n", layout::transposed, 2, 5, 6},
      {"R's write(), longer", "9 0 0\n" + lines_of("1 2 3 4 5\n", 3) + "6 7 8\n", layout::five, 2, 5, 6},
      {"five a line, then another count", "9 0 0\n1 2 3 4 5\n6 7\n" + lines_of("1 2 3 4 5\n", 3), layout::other,
       2, 5, 6},
      {"R's write(), past the lines seen one by one", "22 0 0\n" + lines_of("1 2 3 4 5\n", 8) + "6 7 8 9\n",
       layout::five, 2, 5, 7},
      {"five a line, another count among them past those lines",
       "27 0 0\n" + lines_of("1 2 3 4 5\n", 8) + "6 7 8 9\n1 2 3 4 5\n", layout::other, 2, 5, 7},
      {"five a line, then lines of two past those lines", "30 0 0\n" + lines_of("1 2 3 4 5\n", 8) + lines_of("1 2\n", 10),
       layout::other, 2, 5, 7},
      {"values out of step after a line of three", "40 0 0\n1 2 3\n" + lines_of("1 2\n", 39), layout::other, 2, 3,
       7},
      {"a transposed array", "4 0 0\n1 2 3 4\n5 6 7 8\n", layout::transposed, 2, 4, 6},
      {"lines of n, more after them", "3 0 0\n1 2 3\n4 5 6\n7 8 9\n", layout::three, 2, 3, 6},
      {"x y z", "2 0 0\n1 2 5\n3 4 5\n", layout::three, 2, 3, 6},
      {"x y z, one point", "1 0 0\n0 1 2\n", layout::three, 2, 3, 6},
      {"an index from 0", "2 0 0\n0 1 2\n1 3 4\n", layout::index, 2, 3, 6},
      {"an index from 1", "2 0 0\n1 1 2\n2 3 4\n", layout::index, 2, 3, 6},
      {"a first column from 2", "2 0 0\n2 1 2\n3 3 4\n", layout::three, 2, 3, 6},
      {"three a line, then two", "2 0 0\n1 2 5\n3 4\n5 6\n", layout::other, 2, 3, 6},
      {"a point missing its y", "3 0 0\n1 2\n3\n4 5\n6 7\n", layout::lone, 3, 1, 10},
      {"an empty field of tab-separated text", "3 0 0\n1\t2\n3\t\n5\t6\n", layout::lone, 3, 1, 10},
      {"a lone value first, a point after it", "2 0 0\n5\n1 2\n", layout::lone, 2, 1, 6},
      {"one value a line", "2 0 0\n1\n2\n3\n4\n", layout::other, 2, 1, 6},
      {"four on a line among lines of two", "2 0 0\n1 2\n3 4 5 6\n", layout::other, 3, 4, 10},
      {"a header line of two", "2 0\n1 2\n3 4\n", layout::other, 1, 2, 0},
      {"all on one line", "2 0 0 1 2 3 4", layout::other, 1, 7, 0},
      {"a lone value past the first read", far_lone, layout::lone, 20002, 1, 10 + 20000 * 8},
  };
  for (const auto& c : cases) {
    for (const std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{7}}) {
      const parsed p = read_all(c.text, -1, piece == 0, piece);
      const dmatrix::layout_report& got = p.report.lines_layout;
      EXPECT_EQ(got.kind, c.kind) << c.name << ", pieces of " << piece;
      if (c.kind == layout::usual) continue;
      EXPECT_EQ(got.line, c.line) << c.name << ", pieces of " << piece;
      EXPECT_EQ(got.values, c.values) << c.name << ", pieces of " << piece;
      EXPECT_EQ(got.offset, c.offset) << c.name << ", pieces of " << piece;
    }
  }
}

TEST(CoordFile, SeesTheFirstLinesAsTheReadsTookThem) {
  // The first three lines that hold a value: the values taken on each,
  // its first token where that is a plain count, and whether its end was
  // reached; the same wherever a read ends.
  struct line {
    bool known;
    int tokens, numbers, lead;
  };
  struct view_case {
    const char* name;
    std::string text;
    line lines[3];
  };
  const view_case cases[] = {
      {"header and points", "3 0 0\n1.5 2\n3 4\n5 6\n", {{true, 3, 3, 3}, {true, 2, 2, -1}, {true, 2, 2, 3}}},
      {"CR LF, CR alone and blank lines", "2 0 0\r\n\r\n  0 1.5 2\r1 -3 4e2\n",
       {{true, 3, 3, 2}, {true, 3, 3, 0}, {true, 3, 3, 1}}},
      {"no line end at the end of the data", "1 0 0\n1.5 2", {{true, 3, 3, 1}, {true, 2, 2, -1}, {}}},
      {"the reads stopping on a line", "3 0 0\n1 2 x\n", {{true, 3, 3, 3}, {false, 3, 2, 1}, {}}},
      {"a short header", "2\n1.5 2\n3 4\n", {{true, 1, 1, 2}, {true, 3, 3, -1}, {true, 2, 2, 3}}},
  };
  for (const auto& c : cases) {
    for (const std::size_t piece : {std::size_t{0}, std::size_t{1}}) {
      const parsed p = read_all(c.text, -1, piece == 0, piece);
      for (int k = 0; k < 3; ++k) {
        const dmatrix::line_view& got = p.report.lines[k];
        const std::string where = std::string(c.name) + ", line " + std::to_string(k + 1);
        EXPECT_EQ(got.known, c.lines[k].known) << where;
        EXPECT_EQ(got.tokens, c.lines[k].tokens) << where;
        EXPECT_EQ(got.numbers, c.lines[k].numbers) << where;
        if (got.tokens > 0) {
          EXPECT_EQ(got.lead, c.lines[k].lead) << where;
        }
      }
    }
  }
  // Where a line's last value ends, so that a slip can be placed on the
  // first line or past it.
  const parsed p = read_all("2 0  \r\n1 2\n", -1, true);
  EXPECT_EQ(p.report.lines[0].end, 3u);
  EXPECT_EQ(p.report.lines[1].end, 10u);
}

TEST(CoordFile, KeepsTheSlipsWholeLineWhereverAReadEnds) {
  // The slip's line from its first byte to its end, and the slip's place
  // in it, the same in reads of any size, the line straddling the end of
  // the first 64 KiB read or not.
  struct line_case {
    const char* name;
    std::string before, line, after;
    std::size_t at;  // the slip's index in the line
    bool whole;
  };
  const std::string filler = lines_of("1 2\n", 16382);  // the next line begins at 65534
  const std::string long_line = "5" + lines_of(" 5", 2600) + " x";
  const line_case cases[] = {
      {"a decimal comma", "2 0 0\n", "1,5 2,5", "\n3 4\n", 1, true},
      {"a thousands comma at byte 65535", "16384 0 0\n" + filler.substr(4), "1,234.5 6", "\n", 1, true},
      {"a word straddling the first read", "16384 0 0\n" + filler.substr(4), "x y", "\r\n", 0, true},
      {"the last line, no line end", "2 0 0\n1 2\n", "3 4x", "", 3, true},
      {"a lone sign", "2 0 0\n", "- 3 4", "\n5 6\n", 0, true},
      {"a count too large", "", "4294967299 0 0", "\n1 2\n", 0, true},
      {"a line past the most kept", "1400 0 0\n", long_line, "\n", long_line.size() - 1, false},
  };
  for (const auto& c : cases) {
    const std::string text = c.before + c.line + c.after;
    for (const std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{65536}}) {
      const std::string where = std::string(c.name) + ", pieces of " + std::to_string(piece);
      const parsed p = read_all(text, -1, piece == 0, piece);
      const dmatrix::slip_place& first = p.report.first;
      ASSERT_NE(first.kind, dmatrix::slip::none) << where;
      EXPECT_EQ(first.offset, c.before.size() + c.at) << where;
      EXPECT_EQ(first.text_whole, c.whole) << where;
      const std::string got(reinterpret_cast<const char*>(first.text), first.text_size);
      if (c.whole) {
        EXPECT_EQ(got, c.line) << where;
        EXPECT_EQ(first.at, c.at) << where;
        EXPECT_EQ(first.text_offset, c.before.size()) << where;
      } else {
        EXPECT_EQ(first.text_offset + first.at, first.offset) << where;
        EXPECT_EQ(got[first.at], 'x') << where;
      }
    }
  }
}

#ifndef _WIN32
// A pipe opened by name, which a POSIX system has.
TEST(CoordFile, WaitsForNoMoreOfTheSlipsLineThanTheReadsDo) {
  // A pipe whose writer keeps its end open after part of the slip's
  // line: the reads have what they need, and the rest of the line is not
  // waited for; what has come is kept, and the line is not whole.
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const std::string sent = "2 0 0\n1,5 2";
  ASSERT_EQ(write(ends[1], sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
  const std::string path = "/dev/fd/" + std::to_string(ends[0]);
  static dmatrix::coord_file f;
  dmatrix::open_coords(f, path.c_str());
  static dmatrix::reading_report r;
  r = dmatrix::reading_report{};
  std::int32_t n = 0, aux_int = 0;
  float aux_real = 0;
  dmatrix::read_header(f, r, n, aux_int, aux_real);
  float x[2] = {}, y[2] = {};
  dmatrix::read_points(f, r, 2, x, y);
  dmatrix::close_coords(f);
  close(ends[0]);
  close(ends[1]);
  EXPECT_EQ(r.first.kind, dmatrix::slip::ran_on);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.first.text), r.first.text_size), "1,5 2");
  EXPECT_FALSE(r.first.text_whole);
}

TEST(CoordFile, TakesTheRestOfTheSlipsLineAWriterSendsInAMoment) {
  // The same line sent in two pieces, the rest a moment after the reads
  // are done with the slip: it is kept whole, as from a file.
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const std::string first = "2 0 0\n1,", rest = "234.5 2\n3 4\n";
  ASSERT_EQ(write(ends[1], first.data(), first.size()), static_cast<ssize_t>(first.size()));
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    (void)!write(ends[1], rest.data(), rest.size());
  });
  const std::string path = "/dev/fd/" + std::to_string(ends[0]);
  static dmatrix::coord_file f;
  dmatrix::open_coords(f, path.c_str());
  static dmatrix::reading_report r;
  r = dmatrix::reading_report{};
  std::int32_t n = 0, aux_int = 0;
  float aux_real = 0;
  dmatrix::read_header(f, r, n, aux_int, aux_real);
  float x[2] = {}, y[2] = {};
  dmatrix::read_points(f, r, 2, x, y);
  writer.join();
  dmatrix::close_coords(f);
  close(ends[0]);
  close(ends[1]);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.first.text), r.first.text_size), "1,234.5 2");
  EXPECT_TRUE(r.first.text_whole);
}
#endif

TEST(CoordFile, NamesTheLineOfTheLastValueWhereTheDataEnds) {
  struct end_case {
    const char* text;
    std::uint64_t last_value_end, line;
  };
  const end_case cases[] = {
      {"2 0 0\n1 2\n3", 11, 3},       {"2 0 0\n1 2\n3\n\n\n", 11, 6},  {"2 0 0\n1 2\n3 \t\r\n\r\n", 11, 5},
      {"2 0 0\n1 2\n3 \n", 11, 4},    {"3 0 0\n1 2\n\n", 9, 4},        {"", 0, 1},
  };
  for (const auto& c : cases) {
    const parsed p = read_all(c.text, -1, true);
    ASSERT_EQ(p.report.first.kind, dmatrix::slip::ended) << c.text;
    EXPECT_EQ(p.report.first.last_value_end, c.last_value_end) << c.text;
    EXPECT_EQ(p.report.first.line, c.line) << c.text;
    // A byte a read, a CR LF pair split between two: the line still
    // counted once.
    EXPECT_EQ(read_all(c.text, -1, false, 1).report.first.line, c.line) << c.text;
  }
}

TEST(CoordFile, EveryValueGoesThroughOneAccount) {
  // The header's values and the points are counted by the same step,
  // before the first slip and after it, in the header and among the
  // points: how many header values and whole points were taken, whether
  // reads came after the slip, whether the first of them took a value
  // (the rest of a cut real, say) and whether any did.
  struct account_case {
    const char* name;
    std::string text;
    int points_asked;
    int header_values, points;
    bool later, next_took, went_on;
  };
  const account_case cases[] = {
      {"clean", "2 0 0 1 2 3 4", 2, 3, 2, false, false, false},
      {"slip in the header, points read after it", "2 0 1e 1 2 3 4", 2, 3, 2, true, true, true},
      {"slip in the count, the header stopping after it", "2.0 0 1 2 3 4", 2, 1, 2, true, false, true},
      {"an x that runs on into what stops every read", "2 0 0 1,5 3 4", 2, 3, 0, true, false, false},
      {"an x that runs on, the next read taking the rest", "2 0 0 1.5.5 3 4 5", 2, 3, 2, true, true, true},
      {"the last x not read: its y is not read", "2 0 0 1 2 x 4", 2, 3, 1, false, false, false},
      {"an x not read: the next read is the next x", "3 0 0 1 2 - 3 4", 3, 3, 2, true, true, true},
      {"a cut whose rest is no value", "1 0 0 " + zeros("0.", 346, "1e5 2"), 1, 3, 0, true, false, false},
      {"a cut whose rest is a value", "1 0 0 " + zeros("0.", 346, "15 2"), 1, 3, 1, true, true, true},
      {"a value too large, the rest in place", "3 0 0 1e39 0 1 1 2 2", 3, 3, 3, true, true, true},
      {"the last value too large", "1 0 0 0 1e39", 1, 3, 1, false, false, false},
      {"data short after a value too large", "2 0 0 1e39 0 1", 2, 3, 1, true, true, true},
      {"nothing taken after a value too large", "2 0 0 1e39 x", 2, 3, 0, true, false, false},
  };
  for (const auto& c : cases) {
    const parsed p = read_all(c.text, c.points_asked);
    const auto& r = p.report;
    EXPECT_EQ(r.header_values, c.header_values) << c.name;
    EXPECT_EQ(r.points, c.points) << c.name;
    EXPECT_EQ(r.later, c.later) << c.name;
    EXPECT_EQ(r.next_took, c.next_took) << c.name;
    EXPECT_EQ(r.went_on, c.went_on) << c.name;
  }
}

TEST(CoordFile, CountsTheValuesACountTheArraysCannotBeHadForWouldRead) {
  // After the header, as the reads of the points would take values: on to
  // the end of the data, to a byte every later read would stop at, or to
  // the count's 2n values; what the report says of the header stays.
  struct count_case {
    const char* text;
    std::uint64_t values;
    dmatrix::slip kind;
  };
  const count_case cases[] = {
      {"2000000000 0 0\n1 2\n3 4\n", 4, dmatrix::slip::none},
      {"2000000000 0 0\n1 2\n3 x 5 6\n", 3, dmatrix::slip::none},
      {"2000000000 0 0\n1 - 2 3\n", 3, dmatrix::slip::none},
      {"1 0 0\n1 2\n3 4\n", 2, dmatrix::slip::none},
      {"-5 0 0 1 2 3", 3, dmatrix::slip::negative_count},
      {"4294967299 0.5 0 1 2 3", 4, dmatrix::slip::wrapped},
  };
  for (const auto& c : cases) {
    for (const std::size_t piece : {std::size_t{0}, std::size_t{1}}) {
      static pieces t;
      t = pieces{c.text, piece, 0, 0};
      static dmatrix::coord_file f;
      const auto* data = reinterpret_cast<const unsigned char*>(t.text.data());
      if (piece == 0) {
        f.in = source{data, data + t.text.size(), nullptr, nullptr, t.text.size()};
      } else {
        dmatrix::open_pulled(f, pull_piece, &t);
      }
      static dmatrix::reading_report r;
      r = dmatrix::reading_report{};
      std::int32_t n = 0, aux_int = 0;
      float aux_real = 0;
      dmatrix::read_header(f, r, n, aux_int, aux_real);
      dmatrix::count_values(f, r);
      EXPECT_TRUE(r.values_counted) << c.text;
      EXPECT_EQ(r.values_after_header, c.values) << c.text;
      EXPECT_EQ(r.first.kind, c.kind) << c.text;
    }
  }
}

TEST(CoordFile, JudgesHowFarThePointsLieFromTheOrigin) {
  // Far where subtracting the minimum would hold the points 256 times
  // more finely or more, but for points within 0..1000.
  struct origin_case {
    const char* name;
    std::vector<float> x, y;
    bool far;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const origin_case cases[] = {
      {"UTM coordinates of a city", {500805.126f, 501234.5f, 502000.0f}, {4649869.235f, 4650100.0f, 4651000.0f},
       true},
      {"within 0..1000", {0.0f, 999.0f, 500.0f}, {1000.0f, 0.5f, 3.0f}, false},
      {"spread over their whole range", {-4000000.0f, 4000000.0f}, {0.0f, 10.0f}, false},
      {"degrees of a small area, south and west", {-46.6333f, -46.6400f}, {-23.5505f, -23.5600f}, true},
      {"degrees of a small area, west", {-0.1276f, -0.1300f}, {51.5072f, 51.5100f}, true},
      {"within 0..1000, close together", {2.3522f, 2.3611f}, {48.8566f, 48.8600f}, false},
      {"near 1000, close together", {999.0f, 999.5f}, {999.0f, 999.25f}, false},
      {"points that coincide", {500805.0f, 500805.0f}, {4649869.0f, 4649869.0f}, false},
      {"past 1000, just 128 times finer", {1024.0f, 1032.0f}, {1024.0f, 1024.0f}, false},
      {"past 1000, 256 times finer", {1024.0f, 1027.0f}, {1024.0f, 1024.0f}, true},
      {"one point", {500805.0f}, {4649869.0f}, false},
      {"an infinity left out", {500805.0f, 500806.0f, inf}, {4649869.0f, 4649870.0f, 0.0f}, true},
  };
  for (const auto& c : cases) {
    dmatrix::reading_report r;
    r.points = static_cast<std::int32_t>(c.x.size());
    dmatrix::judge_origin(r, r.points, c.x.data(), c.y.data());
    EXPECT_EQ(r.origin.far, c.far) << c.name;
  }
  dmatrix::reading_report r;
  r.points = 2;
  const float x[] = {500805.126f, 500905.0f}, y[] = {4649869.235f, 4649900.0f};
  dmatrix::judge_origin(r, 2, x, y);
  EXPECT_EQ(r.origin.step_now, 0.5f);        // 2^22 <= 4649869 < 2^23
  EXPECT_EQ(r.origin.step_after, 0x1p-17f);  // 64 <= 99.874 < 128
  EXPECT_EQ(r.origin.min_x, 500805.126f);
  EXPECT_EQ(r.origin.min_y, 4649869.235f);

  // Past the points the reads touched, the others are (0, 0) and count as
  // such without a look: what lies there is never read.
  const parsed p = read_all("5 0 0\n500805 4649869\n500806 4649870\n");
  std::vector<float> px = p.x, py = p.y;
  px[4] = py[4] = 1e30f;  // past every point a read touched
  dmatrix::reading_report q = p.report;
  dmatrix::judge_origin(q, p.n, px.data(), py.data());
  EXPECT_FALSE(q.origin.far);  // spread from (0, 0) to the two points
  EXPECT_EQ(q.origin.min_x, 0.0f);
  EXPECT_EQ(q.origin.step_now, 0.5f);
}

TEST(CoordFile, LocatesAnOffsetByLineAndColumn) {
  // LF, CR LF and CR alone each end a line.
  std::string name = (std::filesystem::temp_directory_path() / "dmatrix-locate-XXXXXX").string();
  const int fd = mkstemp(name.data());
  ASSERT_GE(fd, 0);
  close(fd);
  {
    std::ofstream out(name, std::ios::binary);
    out << "3 0 0\r\n1 2\n\n  x\r5\r\r6";
  }
  static dmatrix::coord_file f;
  dmatrix::open_coords(f, name.c_str());
  struct place_case {
    std::uint64_t offset, line, column;
  };
  const place_case cases[] = {{0, 1, 1},  {4, 1, 5},  {6, 1, 7},  {7, 2, 1},  {9, 2, 3},
                              {11, 3, 1}, {14, 4, 3}, {15, 4, 4}, {16, 5, 1}, {18, 6, 1}, {19, 7, 1}};
  for (const auto& c : cases) {
    dmatrix::text_place at;
    ASSERT_TRUE(dmatrix::locate(f, c.offset, at)) << c.offset;
    EXPECT_EQ(at.line, c.line) << c.offset;
    EXPECT_EQ(at.column, c.column) << c.offset;
  }
  dmatrix::text_place past;
  EXPECT_FALSE(dmatrix::locate(f, 1000, past));
  dmatrix::close_coords(f);
  std::filesystem::remove(name);
}

}  // namespace
