// The distance lines of every vector family this build has, as its pair
// loop makes them (and, for the AVX-512 family, each of the two kinds its
// make_codes picks between, alone), against the distance field, on every
// one of the 2^32 singles, 32 consecutive bit patterns at a time: each kind of lines must take a group exactly when
// every value in it is in the kind's span and, for the kinds that leave
// such groups to the line-by-line path, none has decimals that round up
// into its whole part; and the 32 lines of a group taken must be
// format_distance's fields, each with CR LF.  Every value of a span goes
// through its lines once, or is in a group they decline.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "distance_field.hpp"
#include "dmatrix_file.hpp"
#include "families.hpp"
#include "reports.hpp"

namespace {

// Whether the decimals of d, below 10^6, rounded half up to five places,
// reach 10^5 and so carry into the whole part.  Exact: the fraction of a
// single has at most 24 bits, its product by 10^5 at most 41.
bool carries(float d) {
  const double x = d;
  const double frac = x - std::floor(x);
  return std::floor(frac * 100000.0 + 0.5) >= 100000.0;
}

// Each family's lines with the bit patterns they must take (when no value
// carries, for the kinds that decline a carry): from +0 up to 10^6 for the
// lines, from 100 up to 10^5 for the AVX-512 family's shorter lines of
// whole parts in that span, which its pair loop takes wherever all 32
// values are there.  Their boundaries fall on multiples of 32.
struct lines_kind {
  const char* name;
  bool (*supported)();
  char* (*lines)(char*, const float*);
  std::uint32_t from, to;
  bool declines_carry;
};
constexpr std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }
const lines_kind all_kinds[] = {
#if defined(DMATRIX_ICELAKE)
    {"icelake lines", dmatrix::icelake::supported, dmatrix::icelake::lines32, bits(0.0f),
     bits(1e6f), true},
    {"icelake lines of any values", dmatrix::icelake::supported, dmatrix::icelake::lines32_any,
     bits(0.0f), bits(1e6f), true},
    {"icelake mid lines", dmatrix::icelake::supported, dmatrix::icelake::lines32_mid, bits(100.0f),
     bits(1e5f), true},
#endif
#if defined(DMATRIX_HASWELL)
    {"haswell lines", dmatrix::haswell::supported, dmatrix::haswell::lines32, bits(0.0f),
     bits(1e6f), false},
#endif
};

TEST(DistanceLinesExhaustive, EqualsTheDistanceFieldOnEveryFloat) {
  std::vector<lines_kind> kinds;
  for (const lines_kind& k : all_kinds) {
    if (k.supported()) {
      kinds.push_back(k);
    } else {
      std::printf("%s: skipped, this processor cannot run them\n", k.name);
    }
  }
  if (kinds.empty()) GTEST_SKIP() << "this processor runs no vector family's lines";
  const int kind_count = static_cast<int>(kinds.size());
  const unsigned workers = dmatrix::testgen::worker_count();
  struct counts {
    std::uint64_t mismatches = 0, written = 0, declined = 0;
    std::uint32_t first = 0;
  };
  std::vector<std::vector<counts>> found(workers, std::vector<counts>(kinds.size()));
  dmatrix::testgen::on_workers(workers, [&](unsigned w) {
    alignas(64) float d[32];
    char got[32 * dmatrix::shortest_line + 64];
    char want[32 * 64];
    for (std::uint64_t g = std::uint64_t{w} * 32; g <= 0xFFFFFFFFu;
         g += std::uint64_t{workers} * 32) {
      for (int k = 0; k < 32; ++k) d[k] = std::bit_cast<float>(static_cast<std::uint32_t>(g + k));
      char* p = nullptr;
      for (int kind = 0; kind < kind_count; ++kind) {
        counts& c = found[w][kind];
        const bool in_span = g >= kinds[kind].from && g < kinds[kind].to;
        const bool taken =
            in_span && !(kinds[kind].declines_carry && std::any_of(d, d + 32, carries));
        char* end = kinds[kind].lines(got, d);
        bool ok = (end != nullptr) == taken;
        if (!taken) {
          if (in_span) c.declined += 32;
        } else if (ok) {
          if (p == nullptr) {
            p = want;
            for (int k = 0; k < 32; ++k) {
              p = dmatrix::format_distance(p, d[k]);
              *p++ = '\r';
              *p++ = '\n';
            }
          }
          ok = end - got == p - want &&
               std::memcmp(got, want, static_cast<std::size_t>(p - want)) == 0;
          c.written += 32;
        }
        if (!ok && c.mismatches++ == 0) c.first = static_cast<std::uint32_t>(g);
      }
    }
  });
  for (int kind = 0; kind < kind_count; ++kind) {
    std::uint64_t written = 0;
    std::uint64_t declined = 0;
    for (unsigned w = 0; w < workers; ++w) {
      const counts& c = found[w][kind];
      EXPECT_EQ(c.mismatches, 0u) << kinds[kind].name << ": first in the group at bits 0x"
                                  << std::hex << c.first;
      written += c.written;
      declined += c.declined;
    }
    EXPECT_EQ(written + declined, std::uint64_t{kinds[kind].to} - kinds[kind].from)
        << kinds[kind].name;
    std::printf("%s: %llu values written, %llu in groups declined for a carry\n", kinds[kind].name,
                static_cast<unsigned long long>(written),
                static_cast<unsigned long long>(declined));
  }
}

}  // namespace
