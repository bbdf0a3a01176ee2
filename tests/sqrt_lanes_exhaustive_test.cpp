// The square-root lanes of every vector family this build has, each
// checked on every non-negative single through the fast root's
// lanes, where a lane they settle must hold newton_sqrt's result and one
// they leave holds -1 (newton_sqrt is held equal to the plain iteration on
// every one of these arguments by the square root's own exhaustive check,
// so this is the same proof against the iteration, at the cost of the
// fast root); and every one through the iteration's own lanes, which
// settle the rest, against the plain iteration.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "newton_sqrt.hpp"
#include "reports.hpp"
#if defined(DMATRIX_ICELAKE)
#include "icelake/pair_loop.hpp"
#include "icelake/sqrt_lanes.hpp"
#endif
#if defined(DMATRIX_HASWELL)
#include "haswell/pair_loop.hpp"
#include "haswell/sqrt_lanes.hpp"
#endif

namespace {

using namespace dmatrix::testgen;

using lanes_fn = void (*)(const float*, float*, int);

constexpr std::uint32_t lanes_end = 0x7F800001u;  // +0 up to +infinity

// Every non-negative single through `lanes`, in calls of up to `block`
// consecutive bit patterns (a block that is not a whole number of
// registers exercises the masked tail), against `want` lane by lane.
// Slices of 2^20 patterns are interleaved over the threads, so that the
// slow large and small arguments spread evenly.  Counts the mismatches,
// naming the first, and returns the lanes left at -1 (unsettled).
template <int block>
std::uint64_t check_every_argument(lanes_fn lanes, float (*want)(float), bool may_leave) {
  constexpr std::uint32_t slice = 1u << 20;
  const unsigned workers = worker_count();
  std::vector<std::uint64_t> mismatches(workers), left(workers);
  std::vector<std::uint32_t> first(workers);
  on_workers(workers, [&](unsigned w) {
    float xs[block];
    float roots[block];
    for (std::uint64_t lo = std::uint64_t{w} * slice; lo < lanes_end;
         lo += std::uint64_t{workers} * slice) {
      const std::uint64_t hi = std::min<std::uint64_t>(lo + slice, lanes_end);
      for (std::uint64_t b0 = lo; b0 < hi; b0 += block) {
        const int len = static_cast<int>(std::min<std::uint64_t>(block, hi - b0));
        for (int k = 0; k < len; ++k)
          xs[k] = std::bit_cast<float>(static_cast<std::uint32_t>(b0 + k));
        lanes(xs, roots, len);
        for (int k = 0; k < len; ++k) {
          if (may_leave && roots[k] == -1.0f) {
            ++left[w];
          } else if (std::bit_cast<std::uint32_t>(roots[k]) !=
                     std::bit_cast<std::uint32_t>(want(xs[k]))) {
            if (mismatches[w]++ == 0) first[w] = static_cast<std::uint32_t>(b0 + k);
          }
        }
      }
    }
  });
  std::uint64_t all_left = 0;
  for (unsigned w = 0; w < workers; ++w) {
    EXPECT_EQ(mismatches[w], 0u) << "first at bits 0x" << std::hex << first[w];
    all_left += left[w];
  }
  return all_left;
}

float fast_root(float x) { return dmatrix::newton_sqrt(x); }
float plain_root(float x) { return dmatrix::newton_sqrt_plain(x); }

// The fast root's lanes on every non-negative single, and on the tail of
// a call shorter than a register.
void check_settled_lanes(lanes_fn lanes) {
  const std::uint64_t left = check_every_argument<1024>(lanes, fast_root, true);
  std::printf("lanes left to the iteration: %llu of %llu\n", static_cast<unsigned long long>(left),
              static_cast<unsigned long long>(lanes_end));
  float x[3] = {4.0f, 9.0f, 2.0f};
  float r[3] = {0.0f, 0.0f, 0.0f};
  lanes(x, r, 3);
  EXPECT_EQ(r[0], 2.0f);
  EXPECT_EQ(r[1], 3.0f);
  EXPECT_TRUE(r[2] == -1.0f || r[2] == dmatrix::newton_sqrt(2.0f));
}

// The iteration's lanes on every non-negative single (calls of 1021, not a
// multiple of eight: the masked tail), and -0, which takes the zero path
// as in the plain iteration.
void check_plain_lanes(lanes_fn lanes) {
  check_every_argument<1021>(lanes, plain_root, false);
  float x = -0.0f;
  float r = 1.0f;
  lanes(&x, &r, 1);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(r), 0u);
}


struct family {
  const char* name;
  bool (*supported)();
  lanes_fn fast;
  lanes_fn plain;
};

// Named by its family in the test list, not shown as bytes.
void PrintTo(const family& f, std::ostream* os) { *os << f.name; }

const family families[] = {
#if defined(DMATRIX_ICELAKE)
    {"icelake", dmatrix::icelake::supported, dmatrix::icelake::newton_sqrt_fast_lanes,
     dmatrix::icelake::newton_sqrt_plain_lanes},
#endif
#if defined(DMATRIX_HASWELL)
    {"haswell", dmatrix::haswell::supported, dmatrix::haswell::newton_sqrt_fast_lanes,
     dmatrix::haswell::newton_sqrt_plain_lanes},
#endif
};

class SqrtLanesExhaustive : public testing::TestWithParam<family> {
 protected:
  void SetUp() override {
    if (!GetParam().supported())
      GTEST_SKIP() << "this processor cannot run the " << GetParam().name << " lanes";
  }
};

TEST_P(SqrtLanesExhaustive, SettledLanesEqualTheFastRootOnEveryNonNegativeFloat) {
  check_settled_lanes(GetParam().fast);
}

TEST_P(SqrtLanesExhaustive, PlainLanesEqualThePlainIterationOnEveryNonNegativeFloat) {
  check_plain_lanes(GetParam().plain);
}

INSTANTIATE_TEST_SUITE_P(Families, SqrtLanesExhaustive, testing::ValuesIn(families),
                         [](const testing::TestParamInfo<family>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
