#include "coord_file.hpp"

#include <gtest/gtest.h>

#include <cstdint>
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
};

parsed read_all(const std::string& text, int points) {
  trickle t{text};
  source in{nullptr, nullptr, trickle_refill, &t};
  parsed p;
  dmatrix::read_header(in, p.n, p.aux_int, p.aux_real);
  p.x.assign(static_cast<std::size_t>(points), 0.0f);
  p.y.assign(static_cast<std::size_t>(points), 0.0f);
  for (int i = 0; i < points; ++i) dmatrix::read_point(in, p.x[static_cast<std::size_t>(i)], p.y[static_cast<std::size_t>(i)]);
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

}  // namespace
