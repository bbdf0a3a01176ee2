// Every float bit pattern through the formatter at both fields of the
// program (format_fixed at (11,3) and (12,5), and format_distance) against
// the slow reference expansion (label exhaustive).
#include "distance_field.hpp"
#include "fixed_point.hpp"
#include "reference.hpp"
#include "reports.hpp"
#include "token_gen.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace ref = dmatrix::ref;
namespace tg = dmatrix::testgen;
using tg::max_reports;
using tg::reports;
using tg::threads;

// Builds one failure line that starts with the upper-case, fixed-width hex pattern, so sorting
// these lines orders them by pattern; both texts are passed as pointer and length.
std::string mismatch(std::uint32_t b, int w, int p, const char* got, std::size_t gn, const char* want,
                     std::size_t wn) {
  char head[64];
  std::snprintf(head, sizeof head, "bits 0x%08X (%d,%d): ", b, w, p);
  return std::string(head) + "fast " + tg::show(std::string(got, gn)) + " ref " + tg::show(std::string(want, wn));
}

TEST(FixedPointExhaustive, FormatterAgreesOnEveryFloatAtBothFields) {
  reports rep;
  const auto t0 = std::chrono::steady_clock::now();
  // Each thread owns its expansion and buffers; only rep is shared, so rep.add is called from
  // every thread at once.
  auto work = [&](int id) {
    ref::expansion x;
    char fast[dmatrix::max_number_text + 8];
    char want[256];
    // interleave in blocks so both threads see all kinds of values
    constexpr std::uint64_t block = 1u << 16;
    // Thread id takes blocks id, id + threads, id + 2*threads and so on, 65536 patterns each, so
    // together the threads cover each of the 2^32 patterns once; the counter is 64-bit because a
    // 32-bit one could never reach 2^32.
    for (std::uint64_t start = static_cast<std::uint64_t>(id) * block; start < (std::uint64_t{1} << 32);
         start += threads * block) {
      for (std::uint64_t i = start; i < start + block; ++i) {
        const auto b = static_cast<std::uint32_t>(i);
        const float v = std::bit_cast<float>(b);
        // The reference expansion is computed once per value and then formatted at both fields.
        ref::expand(v, x);
        {
          const std::size_t gn = static_cast<std::size_t>(dmatrix::format_fixed(fast, v, 11, 3) - fast);
          const std::size_t wn = ref::format_expansion(x, 11, 3, want);
          // Lengths are compared first, so memcmp never reads past the shorter text.
          if (gn != wn || std::memcmp(fast, want, gn) != 0) rep.add(mismatch(b, 11, 3, fast, gn, want, wn));
        }
        {
          const std::size_t gn = static_cast<std::size_t>(dmatrix::format_fixed(fast, v, 12, 5) - fast);
          const std::size_t wn = ref::format_expansion(x, 12, 5, want);
          if (gn != wn || std::memcmp(fast, want, gn) != 0) rep.add(mismatch(b, 12, 5, fast, gn, want, wn));
          // the distance field's own fast path must give the same text
          const std::size_t dn = static_cast<std::size_t>(dmatrix::format_distance(fast, v) - fast);
          // format_distance is held to the same (12,5) reference text, wn.
          if (dn != wn || std::memcmp(fast, want, dn) != 0) {
            rep.add("format_distance " + mismatch(b, 12, 5, fast, dn, want, wn));
          }
        }
      }
    }
  };
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) pool.emplace_back(work, t);
  for (auto& th : pool) th.join();
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("formatter: 2^32 floats x 2 fields in %.1f s, %llu mismatches\n", secs,
              static_cast<unsigned long long>(rep.count.load()));
  // Lines starting with "format_distance" sort after all the lines starting with "bits".
  std::sort(rep.lines.begin(), rep.lines.end());  // lowest bit patterns first
  for (const auto& l : rep.lines) ADD_FAILURE() << l;
  EXPECT_EQ(rep.count.load(), 0u);
}

}  // namespace
