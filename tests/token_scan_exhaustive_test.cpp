// A long differential run of the scanner against the slow reference
// scanner: twenty million seeded tokens, each scanned whole, one byte at a
// time and in random pieces (label exhaustive).
#include "reports.hpp"
#include "token_gen.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace tg = dmatrix::testgen;
using tg::max_reports;
using tg::reports;
using tg::threads;

TEST(TokenScanExhaustive, ScannerAgreesOnTwentyMillionRandomTokens) {
  reports rep;
  const auto t0 = std::chrono::steady_clock::now();
  std::atomic<std::uint64_t> total{0};
  auto work = [&](int id) {
    tg::rng g(0x5eed0000u + static_cast<std::uint64_t>(id));
    std::uint64_t tokens = 0;
    while (tokens < 10000000 && rep.count.load() < max_reports) {
      const std::string t = tg::text(g);
      std::string bad = tg::check_text(g, t, tokens);
      if (!bad.empty()) rep.add(std::move(bad));
    }
    total.fetch_add(tokens);
  };
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) pool.emplace_back(work, t);
  for (auto& th : pool) th.join();
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("scanner: %llu tokens in %.1f s, %llu mismatches\n", static_cast<unsigned long long>(total.load()),
              secs, static_cast<unsigned long long>(rep.count.load()));
  for (const auto& l : rep.lines) ADD_FAILURE() << l;
  EXPECT_EQ(rep.count.load(), 0u);
}

}  // namespace
