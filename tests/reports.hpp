// Mismatch reports of the exhaustive checks, shared by their worker
// threads: every mismatch is counted, the first few are kept; and the
// workers themselves.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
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

// Worker threads for a check that splits its domain by worker: one per
// core, and at least two.
inline unsigned worker_count() { return std::max(2u, std::thread::hardware_concurrency()); }

// Runs work(w) for every w in [0, workers), each on a thread of its own,
// and waits for them all.
template <class Work>
void on_workers(unsigned workers, Work work) {
  std::vector<std::thread> pool;
  for (unsigned w = 0; w < workers; ++w) pool.emplace_back(work, w);
  for (auto& t : pool) t.join();
}

}  // namespace dmatrix::testgen
