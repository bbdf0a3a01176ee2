// The scanner on arbitrary bytes, against the slow reference.  The first
// byte picks the piece size the bytes arrive in, the second the pattern of
// integer and real scans; then scans run one after another over the rest
// until the data ends or a scan takes nothing.  Each scan must agree with
// the reference on success, on the value's bits and on the bytes used up,
// and must leave its target untouched when it fails.

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "memory_source.hpp"
#include "token_scan.hpp"
#include "reference.hpp"

namespace {

[[noreturn]] void mismatch(const char* what, std::size_t at, unsigned long long fast, unsigned long long slow) {
  std::fprintf(stderr, "scan mismatch (%s) at offset %zu: fast %llx, reference %llx\n", what, at, fast, slow);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  static constexpr std::size_t piece_sizes[8] = {1, 2, 3, 7, 64, 349, 350, 1 << 16};
  const std::size_t piece = piece_sizes[data[0] & 7u];
  unsigned pattern = data[1];
  data += 2;
  size -= 2;

  dmatrix::fuzz::pieces p;
  dmatrix::source in = dmatrix::fuzz::open_pieces(p, data, size, piece);
  std::size_t at = 0;
  for (int k = 0; k < 4096 && at < size; ++k) {
    const bool real = (pattern & 1u) != 0;
    pattern = (pattern >> 1) | ((pattern & 1u) << 7);
    std::size_t used;
    bool ok;
    if (real) {
      const dmatrix::ref::real_result want = dmatrix::ref::scan_real(data + at, size - at);
      float got = std::bit_cast<float>(0x7FC12345u);  // a marker no scan writes
      ok = dmatrix::scan_real(in, got);
      used = dmatrix::fuzz::offset(in, p) - at;
      if (ok != want.ok) mismatch("real success", at, ok, want.ok);
      if (used != want.consumed) mismatch("real bytes used", at, used, want.consumed);
      const std::uint32_t bits = std::bit_cast<std::uint32_t>(got);
      if (ok && bits != want.bits) mismatch("real value", at, bits, want.bits);
      if (!ok && bits != 0x7FC12345u) mismatch("real target touched", at, bits, 0x7FC12345u);
    } else {
      const dmatrix::ref::int_result want = dmatrix::ref::scan_int(data + at, size - at);
      std::int32_t got = 0x5A5A5A5A;
      ok = dmatrix::scan_int(in, got);
      used = dmatrix::fuzz::offset(in, p) - at;
      if (ok != want.ok) mismatch("int success", at, ok, want.ok);
      if (used != want.consumed) mismatch("int bytes used", at, used, want.consumed);
      if (ok && got != want.value) mismatch("int value", at, static_cast<std::uint32_t>(got),
                                            static_cast<std::uint32_t>(want.value));
      if (!ok && got != 0x5A5A5A5A) mismatch("int target touched", at, static_cast<std::uint32_t>(got),
                                             0x5A5A5A5Au);
    }
    at += used;
    // A failed scan that took nothing stops at the same byte every time;
    // skip it so the scans behind it are reached too.
    if (!ok && used == 0) {
      in = dmatrix::fuzz::open_pieces(p, data + at + 1, size - at - 1, piece);
      data += at + 1;
      size -= at + 1;
      at = 0;
    }
  }
  return 0;
}
