#include "coord_file.hpp"

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <process.h>
#else
#include <unistd.h>
#endif

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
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

struct parsed {
  std::int32_t n = 0, aux_int = 0;
  float aux_real = 0;
  std::vector<float> x, y;
  dmatrix::odd_place odd;
};

parsed read_all(const std::string& text, int points) {
  trickle t{text};
  source in{nullptr, nullptr, trickle_refill, &t};
  parsed p;
  dmatrix::read_header(in, p.n, p.aux_int, p.aux_real, p.odd);
  p.x.assign(static_cast<std::size_t>(points), 0.0f);
  p.y.assign(static_cast<std::size_t>(points), 0.0f);
  for (int i = 0; i < points; ++i) dmatrix::read_point(in, p.x[static_cast<std::size_t>(i)], p.y[static_cast<std::size_t>(i)], p.odd);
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

TEST(CoordFile, KeepsTheFirstPlaceThatIsNotWhatItShouldBe) {
  struct odd_case {
    const char* name;
    std::string text;
    int points;
    bool seen;
    std::uint64_t offset;
    int byte;  // -1: the data ended
  };
  const odd_case cases[] = {
      {"well formed", "3 2 1.5\n0 0\n3 4\n6 8\n", 3, false, 0, 0},
      {"anything after the last point", "2 0 0\n0 0\n3 4\n100 100\nrubbish,;\n", 2, false, 0, 0},
      {"a sign before a number", "2 0 0 1.5-2.5 -1 +2", 2, false, 0, 0},
      {"empty", "", 0, true, 0, -1},
      {"byte-order mark", "\xEF\xBB\xBF" "2 0 0\n", 2, true, 0, 0xEF},
      {"header real where an integer goes", "3 2.5 1.5\n0 0\n", 1, true, 3, '.'},
      {"integer with an exponent", "3e2 0 0\n", 0, true, 1, 'e'},
      {"decimal comma", "3 0 0\n1,5 2\n", 1, true, 7, ','},
      {"fewer points than the count", "3 0 0\n1 2\n", 3, true, 10, -1},
      {"only the first odd place", "3 0 0\n1 x\ny 2\n", 3, true, 8, 'x'},
  };
  for (const auto& c : cases) {
    const parsed p = read_all(c.text, c.points);
    EXPECT_EQ(p.odd.seen, c.seen) << c.name;
    if (!c.seen || !p.odd.seen) continue;
    EXPECT_EQ(p.odd.offset, c.offset) << c.name;
    EXPECT_EQ(p.odd.byte, c.byte) << c.name;
  }
  // The bytes after the odd one are kept, where they are at hand, for
  // naming what it is.
  const std::string bom = "\xEF\xBB\xBF" "2 0 0\n";
  const auto* data = reinterpret_cast<const unsigned char*>(bom.data());
  source whole{data, data + bom.size(), nullptr, nullptr, bom.size()};
  std::int32_t n = 0, aux_int = 0;
  float aux_real = 0;
  dmatrix::odd_place odd;
  EXPECT_EQ(dmatrix::read_header(whole, n, aux_int, aux_real, odd), 0);
  ASSERT_EQ(odd.next_count, 2);
  EXPECT_EQ(odd.next[0], 0xBB);
  EXPECT_EQ(odd.next[1], 0xBF);
}

// A file in the folder for temporary files named after the running test
// and this process, so that two test runs at once (two builds' ctest, say)
// never write the same one.
std::filesystem::path own_temp_file() {
#if defined(_WIN32)
  const int pid = _getpid();
#else
  const int pid = static_cast<int>(getpid());
#endif
  const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  return std::filesystem::temp_directory_path() / ("dmatrix-" + test + "-" + std::to_string(pid) + ".txt");
}

TEST(CoordFile, LocatesAnOffsetByLineAndColumn) {
  const auto path = own_temp_file();
  {
    std::ofstream out(path, std::ios::binary);
    out << "3 0 0\r\n1 2\n\n  x\n";
  }
  static dmatrix::coord_file f;
  const std::string name = path.string();
  dmatrix::open_coords(f, name.c_str());
  struct place_case {
    std::uint64_t offset, line, column;
  };
  const place_case cases[] = {{0, 1, 1}, {4, 1, 5}, {6, 1, 7}, {7, 2, 1}, {9, 2, 3}, {11, 3, 1}, {14, 4, 3}};
  for (const auto& c : cases) {
    dmatrix::text_place at;
    ASSERT_TRUE(dmatrix::locate(f, c.offset, at)) << c.offset;
    EXPECT_EQ(at.line, c.line) << c.offset;
    EXPECT_EQ(at.column, c.column) << c.offset;
  }
  dmatrix::text_place past;
  EXPECT_FALSE(dmatrix::locate(f, 1000, past));
  dmatrix::close_coords(f);
  std::filesystem::remove(path);
}

}  // namespace
