// Micro benchmarks of the pieces every output line goes through: the
// square root, the fixed-point formatting of a distance and of the header
// real, one whole line, and the scanning of coordinates and integers.  Each has the C
// library's own conversion beside it as a baseline.  Figures are per value
// (items_per_second, and per_value: the time for one value, "45n" = 45 ns).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "coords.hpp"
#include "dmatrix_file.hpp"
#include "newton_sqrt.hpp"
#include "distance_field.hpp"
#include "fixed_point.hpp"
#include "sqrt_lanes.hpp"
#include "token_scan.hpp"

namespace {

constexpr std::size_t batch = 4096;

using bench::splitmix64;
using bench::thousandths;

float coordinate(std::uint64_t& state) {
  return static_cast<float>(static_cast<double>(thousandths(state)) / 1000.0);
}

// Squared distances of random pairs, formed as the run forms them.
const std::vector<float>& squared_distances() {
  static const std::vector<float> xs = [] {
    std::uint64_t state = 1;
    std::vector<float> v(batch);
    for (float& s : v) {
      const double dx = static_cast<double>(coordinate(state)) - coordinate(state);
      const double dy = static_cast<double>(coordinate(state)) - coordinate(state);
      s = static_cast<float>(dx * dx + dy * dy);
    }
    return v;
  }();
  return xs;
}

const std::vector<float>& distances() {
  static const std::vector<float> ds = [] {
    std::vector<float> v;
    for (float s : squared_distances()) v.push_back(dmatrix::newton_sqrt(s));
    return v;
  }();
  return ds;
}

const std::vector<float>& header_reals() {
  static const std::vector<float> vs = [] {
    std::uint64_t state = 2;
    std::vector<float> v(batch);
    for (float& x : v) x = coordinate(state);
    return v;
  }();
  return vs;
}

// Tokens as they stand in a file, "1234.567 " and "98765 ", in one text.
// The sscanf baseline gets each token as its own NUL-terminated string:
// on one long text it would measure the length of the rest every call.
struct token_text {
  std::string text;                 // blank-separated, NUL at the end
  std::string cut;                  // NUL-separated
  std::vector<std::size_t> starts;  // of each token in `cut`
};

token_text make_tokens(bool reals) {
  std::uint64_t state = reals ? 3 : 4;
  token_text t;
  for (std::size_t i = 0; i < batch; ++i) {
    char buf[32];
    const std::uint32_t v = thousandths(state);
    const int len = reals ? std::snprintf(buf, sizeof buf, "%u.%03u", v / 1000u, v % 1000u)
                          : std::snprintf(buf, sizeof buf, "%u", v);
    t.text.append(buf, static_cast<std::size_t>(len));
    t.text += i % 2 == 0 ? ' ' : '\n';
    t.starts.push_back(t.cut.size());
    t.cut.append(buf, static_cast<std::size_t>(len));
    t.cut += '\0';
  }
  return t;
}

const token_text& real_tokens() {
  static const token_text t = make_tokens(true);
  return t;
}

const token_text& int_tokens() {
  static const token_text t = make_tokens(false);
  return t;
}

dmatrix::source text_source(const std::string& text) {
  dmatrix::source s;
  s.cur = reinterpret_cast<const unsigned char*>(text.data());
  s.end = s.cur + text.size();
  return s;
}

void per_value(benchmark::State& state, std::size_t values_per_iteration) {
  const auto items = static_cast<std::int64_t>(values_per_iteration) * state.iterations();
  state.SetItemsProcessed(items);
  state.counters["per_value"] =
      benchmark::Counter(static_cast<double>(items), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// --- square root ---------------------------------------------------------

void newton_sqrt(benchmark::State& state) {
  const auto& xs = squared_distances();
  for (auto _ : state) {
    for (float x : xs) {
      float r = dmatrix::newton_sqrt(x);
      benchmark::DoNotOptimize(r);
    }
  }
  per_value(state, xs.size());
}
BENCHMARK(newton_sqrt);

// The pass-by-pass iteration that newton_sqrt falls back on.
void newton_sqrt_plain(benchmark::State& state) {
  const auto& xs = squared_distances();
  for (auto _ : state) {
    for (float x : xs) {
      float r = dmatrix::newton_sqrt_plain(x);
      benchmark::DoNotOptimize(r);
    }
  }
  per_value(state, xs.size());
}
BENCHMARK(newton_sqrt_plain);

void newton_sqrt_traced(benchmark::State& state) {
  const auto& xs = squared_distances();
  std::int64_t passes = 0;
  for (auto _ : state) {
    for (float x : xs) {
      const dmatrix::sqrt_trace t = dmatrix::newton_sqrt_traced(x);
      benchmark::DoNotOptimize(t.root);
      passes += t.passes;
    }
  }
  per_value(state, xs.size());
  state.counters["passes"] =
      static_cast<double>(passes) / static_cast<double>(state.iterations() * static_cast<std::int64_t>(xs.size()));
}
BENCHMARK(newton_sqrt_traced);

// Not the digits the output needs; how far an iteration is from one
// hardware square root.
void baseline_std_sqrt(benchmark::State& state) {
  const auto& xs = squared_distances();
  // Hiding the pointer, not each value, keeps the loads: with this
  // library version DoNotOptimize on a float input can let the compiler
  // drop the store it reads from.
  const float* p = xs.data();
  benchmark::DoNotOptimize(p);
  for (auto _ : state) {
    for (std::size_t i = 0; i < xs.size(); ++i) {
      float r = std::sqrt(p[i]);
      benchmark::DoNotOptimize(r);
    }
  }
  per_value(state, xs.size());
}
BENCHMARK(baseline_std_sqrt);

// --- formatting ----------------------------------------------------------

void format_fixed_distance(benchmark::State& state) {
  const auto& ds = distances();
  char buf[dmatrix::max_number_text];
  for (auto _ : state) {
    for (float d : ds) {
      char* end = dmatrix::format_fixed(buf, d, 12, 5);
      benchmark::DoNotOptimize(end);
      benchmark::ClobberMemory();
    }
  }
  per_value(state, ds.size());
}
BENCHMARK(format_fixed_distance);

// The distance field as the run writes it.
void format_distance(benchmark::State& state) {
  const auto& ds = distances();
  char buf[dmatrix::max_number_text];
  for (auto _ : state) {
    for (float d : ds) {
      char* end = dmatrix::format_distance(buf, d);
      benchmark::DoNotOptimize(end);
      benchmark::ClobberMemory();
    }
  }
  per_value(state, ds.size());
}
BENCHMARK(format_distance);

void baseline_snprintf_distance(benchmark::State& state) {
  const auto& ds = distances();
  char buf[dmatrix::max_number_text];
  for (auto _ : state) {
    for (float d : ds) {
      int len = std::snprintf(buf, sizeof buf, "%12.5f", static_cast<double>(d));
      benchmark::DoNotOptimize(len);
      benchmark::ClobberMemory();
    }
  }
  per_value(state, ds.size());
}
BENCHMARK(baseline_snprintf_distance);

void format_header_real(benchmark::State& state) {
  const auto& vs = header_reals();
  char buf[dmatrix::max_number_text];
  for (auto _ : state) {
    for (float v : vs) {
      char* end = dmatrix::format_fixed(buf, v, 11, 3);
      benchmark::DoNotOptimize(end);
      benchmark::ClobberMemory();
    }
  }
  per_value(state, vs.size());
}
BENCHMARK(format_header_real);

void baseline_snprintf_header_real(benchmark::State& state) {
  const auto& vs = header_reals();
  char buf[dmatrix::max_number_text];
  for (auto _ : state) {
    for (float v : vs) {
      int len = std::snprintf(buf, sizeof buf, "%11.3f", static_cast<double>(v));
      benchmark::DoNotOptimize(len);
      benchmark::ClobberMemory();
    }
  }
  per_value(state, vs.size());
}
BENCHMARK(baseline_snprintf_header_real);

// One whole distance line without the file: the squared distance, the
// root, the text and the line end, one pair at a time through the single
// square root and distance_line, into a buffer large enough for the batch.
void pair_line(benchmark::State& state) {
  std::uint64_t seed = 5;
  std::vector<float> cx(batch + 1);
  std::vector<float> cy(batch + 1);
  for (std::size_t i = 0; i <= batch; ++i) {
    cx[i] = coordinate(seed);
    cy[i] = coordinate(seed);
  }
  std::vector<char> out((batch + 1) * dmatrix::line_room);
  for (auto _ : state) {
    char* p = out.data();
    const double xi = cx[0];
    const double yi = cy[0];
    for (std::size_t j = 1; j <= batch; ++j) {
      const double dx = xi - cx[j];
      const double dy = yi - cy[j];
      const float s = static_cast<float>(dx * dx + dy * dy);
      p = dmatrix::distance_line(p, dmatrix::newton_sqrt(s));
    }
    benchmark::DoNotOptimize(p);
    benchmark::ClobberMemory();
  }
  per_value(state, batch);
}
BENCHMARK(pair_line);

// --- scanning ------------------------------------------------------------

void scan_real(benchmark::State& state) {
  const auto& t = real_tokens();
  dmatrix::source in;
  for (auto _ : state) {
    in = text_source(t.text);
    for (std::size_t i = 0; i < batch; ++i) {
      float v = 0.0f;
      dmatrix::scan_real(in, v);
      benchmark::DoNotOptimize(v);
    }
  }
  // Only the line end after the last token may be left.
  if (in.end - in.cur > 1) state.SkipWithError("the tokens were not all scanned");
  per_value(state, batch);
}
BENCHMARK(scan_real);

void baseline_strtof(benchmark::State& state) {
  const auto& t = real_tokens();
  for (auto _ : state) {
    const char* p = t.text.c_str();
    for (std::size_t i = 0; i < batch; ++i) {
      char* end = nullptr;
      float v = std::strtof(p, &end);
      benchmark::DoNotOptimize(v);
      p = end;
    }
  }
  per_value(state, batch);
}
BENCHMARK(baseline_strtof);

void baseline_sscanf_real(benchmark::State& state) {
  const auto& t = real_tokens();
  for (auto _ : state) {
    for (std::size_t start : t.starts) {
      float v = 0.0f;
      int got = std::sscanf(t.cut.c_str() + start, "%f", &v);
      benchmark::DoNotOptimize(got);
      benchmark::DoNotOptimize(v);
    }
  }
  per_value(state, batch);
}
BENCHMARK(baseline_sscanf_real);

void scan_int(benchmark::State& state) {
  const auto& t = int_tokens();
  dmatrix::source in;
  for (auto _ : state) {
    in = text_source(t.text);
    for (std::size_t i = 0; i < batch; ++i) {
      std::int32_t v = 0;
      dmatrix::scan_int(in, v);
      benchmark::DoNotOptimize(v);
    }
  }
  // Only the line end after the last token may be left.
  if (in.end - in.cur > 1) state.SkipWithError("the tokens were not all scanned");
  per_value(state, batch);
}
BENCHMARK(scan_int);

void baseline_strtol(benchmark::State& state) {
  const auto& t = int_tokens();
  for (auto _ : state) {
    const char* p = t.text.c_str();
    for (std::size_t i = 0; i < batch; ++i) {
      char* end = nullptr;
      long v = std::strtol(p, &end, 10);
      benchmark::DoNotOptimize(v);
      p = end;
    }
  }
  per_value(state, batch);
}
BENCHMARK(baseline_strtol);

}  // namespace

BENCHMARK_MAIN();
