#include "coord_file.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using dmatrix::source;

// Hands the text over one byte at a time, so every token straddles a
// refill.
struct trickle {
  std::string text;
  std::size_t pos = 0;
};

bool trickle_refill(source& s) {
  auto& t = *static_cast<trickle*>(s.ctx);
  if (t.pos == t.text.size()) return false;
  s.cur = reinterpret_cast<const unsigned char*>(t.text.data()) + t.pos;
  s.end = s.cur + 1;
  ++t.pos;
  return true;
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
// the text handed over a byte at a time or, `at_once`, all of it at hand
// from the start.
parsed read_all(const std::string& text, int points = -1, bool at_once = false) {
  trickle t{text};
  static dmatrix::coord_file f;  // large buffer: kept off the stack
  const auto* data = reinterpret_cast<const unsigned char*>(t.text.data());
  f.in = at_once ? source{data, data + t.text.size(), nullptr, nullptr, t.text.size()}
                 : source{nullptr, nullptr, trickle_refill, &t};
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

TEST(CoordFile, SeesTheFirstLinesAsFarAsTheyAreAtHand) {
  // The lines that hold a token, each as its tokens, the numbers among
  // them, its first token where that is a plain count, and whether all of
  // it was at hand.
  struct line {
    bool known;
    int tokens, numbers, lead;
  };
  struct view_case {
    const char* name;
    std::string text;
    line lines[3];
  };
  const std::string long_line = "3 0 0 " + std::string(5000, '7') + "\n1 2\n";
  const view_case cases[] = {
      {"header and points", "3 0 0\n1.5 2\n3 4\n5 6\n", {{true, 3, 3, 3}, {true, 2, 2, -1}, {true, 2, 2, 3}}},
      {"CR LF, CR alone and blank lines", "3 0 0\r\n\r\n  0 1.5 2\r1 -3 4e2\n",
       {{true, 3, 3, 3}, {true, 3, 3, 0}, {true, 3, 3, 1}}},
      {"no line end at the end of the data", "1.5 2", {{true, 2, 2, -1}, {}, {}}},
      {"text among the numbers", "x,y 1\n1,5 2 3\n+7 1e 1.5.5\n",
       {{true, 2, 1, -1}, {true, 3, 2, -1}, {true, 3, 2, -1}}},
      {"more than three tokens: nothing after that line", "3 0 0 1 2\n3 4\n", {{false, 4, 4, 3}, {}, {}}},
      {"past the first 4 KiB", long_line, {{false, 3, 3, 3}, {}, {}}},
  };
  for (const auto& c : cases) {
    const parsed p = read_all(c.text, 0, true);
    for (int k = 0; k < 3; ++k) {
      const dmatrix::line_view& got = p.report.lines[k];
      EXPECT_EQ(got.known, c.lines[k].known) << c.name << ", line " << k + 1;
      EXPECT_EQ(got.tokens, c.lines[k].tokens) << c.name << ", line " << k + 1;
      EXPECT_EQ(got.numbers, c.lines[k].numbers) << c.name << ", line " << k + 1;
      if (got.tokens > 0) {
        EXPECT_EQ(got.lead, c.lines[k].lead) << c.name << ", line " << k + 1;
      }
    }
  }
  // Where a line ends, so that a slip can be placed on the first line or
  // past it.
  const parsed p = read_all("2 0\r\n1 2\n", 0, true);
  EXPECT_EQ(p.report.lines[0].end, 3u);
  EXPECT_EQ(p.report.lines[1].end, 8u);
  // A byte at a time, a line is never at hand whole.
  const parsed trickled = read_all("3 0 0\n1 2\n");
  EXPECT_FALSE(trickled.report.lines[0].known);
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
