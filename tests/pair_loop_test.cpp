// The pair loop, on every path this machine can run, against the plainest
// form of the rule: for each pair in order, the iteration and the general
// formatter.  Each path is called directly; one the processor lacks is
// skipped, and says so.

#include "pair_loop.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "dmatrix_file.hpp"
#include "fixed_point.hpp"
#include "newton_sqrt.hpp"
#if defined(DMATRIX_ICELAKE)
#include "icelake/pair_loop.hpp"
#endif
#if defined(DMATRIX_HASWELL)
#include "haswell/pair_loop.hpp"
#endif
#if defined(_WIN32)
#include <process.h>
#endif

namespace {

using writer = void (*)(dmatrix::dmatrix_file&, std::int32_t, const float*, const float*);

struct path {
  const char* name;
  writer write;
  bool (*supported)();
};

bool always() { return true; }

// A path shown by its name wherever the test framework shows the
// parameter: in the test list, and so in the names ctest gives the tests.
void PrintTo(const path& p, std::ostream* os) { *os << p.name; }

const path paths[] = {
    {"dispatched", dmatrix::write_distances, always},
    {"lanes", dmatrix::write_distances_lanes, always},
#if defined(DMATRIX_ICELAKE)
    {"icelake", dmatrix::icelake::write_distances, dmatrix::icelake::supported},
    {"icelake_rows", dmatrix::icelake::write_distances_rows, dmatrix::icelake::supported},
#endif
#if defined(DMATRIX_HASWELL)
    {"haswell", dmatrix::haswell::write_distances, dmatrix::haswell::supported},
    {"haswell_rows", dmatrix::haswell::write_distances_rows, dmatrix::haswell::supported},
#endif
};

std::string plain_lines(const std::vector<float>& x, const std::vector<float>& y, std::size_t limit = SIZE_MAX) {
  std::string text;
  const std::size_t n = x.size();
  std::size_t count = 0;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    for (std::size_t j = i + 1; j < n; ++j) {
      if (count++ == limit) return text;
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

// A file opened by its path, which on Windows is wide text: the narrow
// form of a path there need not name the same file.
std::FILE* open_path(const std::filesystem::path& file, const std::string& mode) {
#if defined(_WIN32)
  return _wfopen(file.c_str(), std::wstring(mode.begin(), mode.end()).c_str());
#else
  return std::fopen(file.c_str(), mode.c_str());
#endif
}

// A file to write the lines to and read them back from, gone once closed.
// The Windows C runtime makes a tmpfile in the root of the drive, where a
// user without administrator rights may create none; there it is a file of
// this process's own name in the folder for temporary files, opened to be
// deleted on closing ("D").
std::FILE* scratch_file() {
#if defined(_WIN32)
  static int made = 0;
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() /
      ("pair_loop_" + std::to_string(_getpid()) + "_" + std::to_string(made++) + ".txt");
  return open_path(file, "w+bD");
#else
  return std::tmpfile();
#endif
}

std::string read_all(std::FILE* file) {
  std::fflush(file);
  std::rewind(file);
  std::string text;
  char buf[65536];
  for (std::size_t got; (got = std::fread(buf, 1, sizeof buf, file)) > 0;) text.append(buf, got);
  return text;
}

std::string path_lines(const path& p, const std::vector<float>& x, const std::vector<float>& y,
                       std::size_t cap = 0, std::size_t piece = 0) {
  std::FILE* file = scratch_file();
  EXPECT_NE(file, nullptr);
  if (file == nullptr) return "(no scratch file)";
  dmatrix::dmatrix_file out;
  dmatrix::attach_dmatrix(out, file, cap, piece);
  p.write(out, static_cast<std::int32_t>(x.size()), x.data(), y.data());
  dmatrix::flush_dmatrix(out);
  std::string text = read_all(file);
  // Closed through the writer, which then forgets `out`: its exit hook
  // must not find this stack object when the process ends.
  dmatrix::close_dmatrix(out);
  return text;
}

// Where two texts of lines part, as the line number and both lines; empty
// when they are the same.  (A plain comparison of texts this long would
// have the test framework work out their whole difference, which takes
// more memory than the machine has.)
std::string first_difference(const std::string& got, const std::string& want) {
  if (got == want) return "";
  std::size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  const std::size_t start = want.rfind('\n', at == 0 ? 0 : at - 1);
  const std::size_t from = start == std::string::npos ? 0 : start + 1;
  const auto line_at = [from](const std::string& text) {
    if (from >= text.size()) return std::string("(the end)");
    return text.substr(from, text.find('\n', from) - from);
  };
  const auto line =
      std::count(want.begin(), want.begin() + static_cast<std::ptrdiff_t>(from), '\n') + 1;
  return "line " + std::to_string(line) + ": got \"" + line_at(got) + "\", want \"" +
         line_at(want) + "\"";
}

struct points {
  std::vector<float> x, y;
};

// Seeded point sets of many sizes, so that rows end inside a block and on
// its edge, and blocks inside a row: ordinary coordinates, points close
// together, very far apart, repeated, exact halves at the fifth decimal,
// whole parts of every width.
std::vector<points> seeded_sets() {
  std::uint64_t state = 2024;
  auto next = [&state] {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return state >> 33;
  };
  std::vector<points> sets;
  for (const int n : {2, 3, 5, 17, 33, 258, 300, 600}) {
    points s;
    auto& x = s.x;
    auto& y = s.y;
    for (int i = 0; i < n; ++i) {
      switch (next() % 7) {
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
        case 5:  // whole parts of one to six digits
          x.push_back(static_cast<float>(next() % 1000000) / static_cast<float>(1u << (next() % 20)));
          y.push_back(static_cast<float>(next() % 7));
          break;
        default:
          x.push_back(static_cast<float>(next() % 14142));
          y.push_back(static_cast<float>(next() % 3) * 1e-20f);
          break;
      }
    }
    sets.push_back(std::move(s));
  }
  // Two clusters of repeated points, and far pairs whose squares overflow:
  // a block where most lanes are left to the iteration, more than the
  // vector paths settle beside the text.
  points c;
  for (int i = 0; i < 90; ++i) {
    const int kind = i % 3;
    c.x.push_back(kind == 0 ? 1.0f : kind == 1 ? 4.0f : 3e19f);
    c.y.push_back(kind == 0 ? 1.0f : kind == 1 ? 5.0f : -3e19f);
  }
  sets.insert(sets.begin(), std::move(c));  // the largest set stays the last
  // Points spread over some thousands of units, as most inputs are: nearly
  // every group of lines has whole parts of three to five digits.
  points spread;
  for (int i = 0; i < 400; ++i) {
    spread.x.push_back(static_cast<float>(next() % 5000000) / 1000.0f);
    spread.y.push_back(static_cast<float>(next() % 5000000) / 1000.0f);
  }
  sets.insert(sets.begin(), std::move(spread));
  return sets;
}

class PairLoop : public testing::TestWithParam<path> {
 protected:
  void SetUp() override {
    if (!GetParam().supported()) GTEST_SKIP() << "this processor cannot run the " << GetParam().name << " path";
  }
};

TEST_P(PairLoop, EqualsThePlainRuleOnSeededPointSets) {
  for (const points& s : seeded_sets()) {
    ASSERT_EQ(first_difference(path_lines(GetParam(), s.x, s.y), plain_lines(s.x, s.y)), "")
        << "n = " << s.x.size();
  }
}

TEST_P(PairLoop, EqualsThePlainRuleThroughASmallBuffer) {
  // The buffer fills and is written out many times, at every place in a
  // block: whole (a piece larger than the buffer), or in pieces that end
  // inside a line, the rest moved to the front each time.  A buffer asked
  // smaller than a stretch of lines gets that stretch's room.
  const std::vector<points> sets = seeded_sets();
  const points& s = sets.back();
  const std::size_t room = dmatrix::line_room;
  const std::size_t sizes[][2] = {{1, 0},
                                  {256 * room - 1, 997},
                                  {256 * room + 1, 0},
                                  {300 * room + 13, 0},
                                  {300 * room + 13, 997},
                                  {600 * room, 300 * room + 5}};
  for (const auto& [cap, piece] : sizes) {
    ASSERT_EQ(first_difference(path_lines(GetParam(), s.x, s.y, cap, piece), plain_lines(s.x, s.y)),
              "")
        << "cap = " << cap << ", piece = " << piece;
  }
}

TEST_P(PairLoop, FailsAfterEveryLineBeforeTheNotANumber) {
  // 400 points in a row, two of them at the same infinite x: the pair of
  // those two is not a number, after some 120 blocks of lines, with lanes
  // the iteration settles (the infinite distances of the row) before it in
  // its block.
  std::vector<float> x, y;
  for (int i = 0; i < 400; ++i) {
    x.push_back(static_cast<float>(i % 50) * 1.5f);
    y.push_back(static_cast<float>(i / 50));
  }
  x[90] = x[150] = 1e30f * 1e30f;  // infinity
  const std::size_t before = static_cast<std::size_t>(90) * 399 - 90 * 89 / 2 + (150 - 91);
  const std::string want = plain_lines(x, y, before);
  // The child is a fork of this single-threaded process, as in the square
  // root's death test: an emulator without binfmt registration could not
  // start the test program again.  Windows has no fork: there the test
  // program is started again, as Wine starts it too.
  GTEST_FLAG_SET(death_test_style, "fast");
  const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                     ("pair_loop_nan_" + std::string(GetParam().name) + ".txt");
  EXPECT_EXIT(
      {
        dmatrix::dmatrix_file out;
        dmatrix::attach_dmatrix(out, open_path(file, "wb"));
        GetParam().write(out, static_cast<std::int32_t>(x.size()), x.data(), y.data());
      },
      testing::ExitedWithCode(1), "");
  std::FILE* f = open_path(file, "rb");
  ASSERT_NE(f, nullptr);
  const std::string got = read_all(f);
  std::fclose(f);
  std::filesystem::remove(file);
  EXPECT_EQ(got.size(), want.size());
  EXPECT_EQ(first_difference(got, want), "");
}

INSTANTIATE_TEST_SUITE_P(Paths, PairLoop, testing::ValuesIn(paths),
                         [](const testing::TestParamInfo<path>& info) { return std::string(info.param.name); });

}  // namespace
