// The pair loop with its blocks and vector lanes against the plainest
// form of the rule: for each pair in order, the iteration and the general
// formatter.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dmatrix_file.hpp"
#include "newton_sqrt.hpp"
#include "fixed_point.hpp"
#include "pair_loop.hpp"

namespace {

std::string plain_lines(const std::vector<float>& x, const std::vector<float>& y) {
  std::string text;
  const std::size_t n = x.size();
  for (std::size_t i = 0; i + 1 < n; ++i) {
    for (std::size_t j = i + 1; j < n; ++j) {
      const double dx = static_cast<double>(x[i]) - x[j];
      const double dy = static_cast<double>(y[i]) - y[j];
      const float d = dmatrix::newton_sqrt_plain(static_cast<float>(dx * dx + dy * dy));
      char buf[dmatrix::max_number_text];
      text.append(buf, dmatrix::format_fixed(buf, d, 12, 5));
      text += "\r\n";
    }
  }
  return text;
}

std::string fast_lines(const std::vector<float>& x, const std::vector<float>& y) {
  std::FILE* file = std::tmpfile();
  dmatrix::dmatrix_file out;
  dmatrix::attach_dmatrix(out, file);
  dmatrix::write_distances(out, static_cast<std::int32_t>(x.size()), x.data(), y.data());
  dmatrix::flush_dmatrix(out);
  std::fflush(file);
  std::rewind(file);
  std::string text;
  char buf[65536];
  for (std::size_t got; (got = std::fread(buf, 1, sizeof buf, file)) > 0;) text.append(buf, got);
  std::fclose(file);
  return text;
}

TEST(WriteDistances, EqualsThePlainRuleOnSeededPointSets) {
  std::uint64_t state = 2024;
  auto next = [&state] {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return state >> 33;
  };
  // Point sets of many sizes, so that rows end inside a block and on its
  // edge: ordinary coordinates, points close together, very far apart, and
  // repeated.
  for (const int n : {2, 3, 5, 17, 258, 300, 600}) {
    std::vector<float> x, y;
    for (int i = 0; i < n; ++i) {
      switch (next() % 6) {
        case 0:
          x.push_back(static_cast<float>(next() % 10000000) / 1000.0f);
          y.push_back(static_cast<float>(next() % 10000000) / 1000.0f);
          break;
        case 1:  // near the previous point
          x.push_back(x.empty() ? 0.0f : x.back() + static_cast<float>(next() % 100) * 1e-6f);
          y.push_back(y.empty() ? 0.0f : y.back());
          break;
        case 2:  // far away: lines wider than the field, and infinities
          x.push_back(static_cast<float>(next() % 100) * 1e17f);
          y.push_back(1e6f);
          break;
        case 3:  // a repeat
          x.push_back(x.empty() ? 1.0f : x[next() % x.size()]);
          y.push_back(y.empty() ? 1.0f : y.back());
          break;
        case 4:  // exact halves at the fifth decimal
          x.push_back(0.015625f * static_cast<float>(next() % 1000));
          y.push_back(0.0f);
          break;
        default:
          x.push_back(static_cast<float>(next() % 14142));
          y.push_back(static_cast<float>(next() % 3) * 1e-20f);
          break;
      }
    }
    ASSERT_EQ(fast_lines(x, y), plain_lines(x, y)) << "n = " << n;
  }
}

}  // namespace
