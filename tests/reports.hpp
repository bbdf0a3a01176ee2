// Mismatch reports of the exhaustive checks, shared by their worker
// threads: every mismatch is counted, the first few are kept.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace dmatrix::testgen {

constexpr int threads = 2;
constexpr int max_reports = 20;

struct reports {
  std::mutex mu;
  std::vector<std::string> lines;
  std::atomic<std::uint64_t> count{0};
  void add(std::string s) {
    count.fetch_add(1);
    std::lock_guard<std::mutex> lock(mu);
    if (lines.size() < max_reports) lines.push_back(std::move(s));
  }
};

}  // namespace dmatrix::testgen
