#include "dmatrix_file.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Whether the lines of a set of points are all of the shortest width: the
// points not read are at the origin and count in the extent without being
// looked at, so a lone point read far away makes wide lines, and a point
// past those held (left as the reading found it) changes nothing.
TEST(DmatrixFile, ShortestLines) {
  struct lines_case {
    const char* name;
    std::vector<float> x;
    std::vector<float> y;
    int held;
    bool shortest;
  };
  const float inf = INFINITY;
  const lines_case cases[] = {
      {"every point read, close together", {5e5f, 5e5f + 100, 5e5f + 7}, {3, 4, 5}, 3, true},
      {"every point read, far from the origin", {9e6f, 9e6f + 100}, {9e6f, 9e6f}, 2, true},
      {"one point read, far from the origin", {9e6f, 0, 0}, {0, 0, 0}, 1, false},
      {"one point read, the rest past it", {9e6f, 9e6f, 9e6f}, {0, 0, 0}, 1, false},
      {"the diagonal just short of the bound", {0, 998999}, {0, 0}, 2, true},
      {"the diagonal at the bound, by y", {0, 0, 0}, {999000, 0, 0}, 1, false},
      {"an infinite coordinate read", {1, inf}, {0, 0}, 2, false},
      {"an infinite coordinate past those held", {1, inf}, {0, 0}, 1, true},
      {"nothing read", {inf, inf}, {inf, inf}, 0, true},
      {"a lone point", {inf}, {1}, 1, false},
  };
  for (const auto& c : cases) {
    const int n = static_cast<int>(c.x.size());
    EXPECT_EQ(dmatrix::shortest_lines(n, c.held, c.x.data(), c.y.data()), c.shortest) << c.name;
  }
}

}  // namespace
