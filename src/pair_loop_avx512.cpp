#include "pair_loop_avx512.hpp"

#include "distance_field_avx512.hpp"
#include "newton_sqrt.hpp"
#include "sqrt_lanes_avx512.hpp"

namespace dmatrix {

// Only intrinsics, this file's own code and functions defined out of line
// in baseline files (write_pieces, distance_lines, newton_sqrt_plain)
// are used here: an inline function of a shared header, compiled with
// these flags, could be the copy the linker keeps for every caller, the
// baseline's included.

bool avx512_pair_loop_supported() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl") &&
         __builtin_cpu_supports("avx512vbmi");
}

namespace {

// Lines per block: the squared distances and roots of a block stay in the
// first-level cache, and a block holds enough roots near a midpoint
// (about one in 512) for the iteration to run on several lanes at once.
constexpr int block = 4096;
// Lines of text between checks of the room left in the buffer, a multiple
// of 32.
constexpr int stretch = 256;

// The lines of root[from..to) at p: 32 at a time in registers where all
// of them take the distance field's fast path, one by one otherwise.
char* block_text(char* p, const float* root, int from, int to) {
  int k = from;
  for (; k + 32 <= to; k += 32) {
    const __m512 v0 = _mm512_loadu_ps(root + k);
    const __m512 v1 = _mm512_loadu_ps(root + k + 16);
    if (field_avx512::fast32(v0, v1)) {
      p = field_avx512::lines32(p, v0, v1);
    } else {
      p = distance_lines(p, root + k, 32);
    }
  }
  return distance_lines(p, root + k, to - k);
}

// The roots the iteration settles, eight at a time: the lanes at
// at[0..count) of sq and root.
void settle(const float* sq, float* root, const int* at, int count) {
  alignas(32) float x[8];
  for (int k = 0; k < count; k += 8) {
    const int take = count - k < 8 ? count - k : 8;
    for (int m = 0; m < 8; ++m) x[m] = m < take ? sq[at[k + m]] : 0.0f;
    const __m256 r = plain_lanes8(_mm256_load_ps(x));
    _mm256_store_ps(x, r);
    for (int m = 0; m < take; ++m) root[at[k + m]] = x[m];
  }
}

}  // namespace

void write_distances_avx512(dmatrix_file& out, std::int32_t n, const float* cx, const float* cy) {
  // Blocks of `block` pairs in row order, a block running on into the next
  // row.  Two passes per block: the squared distances and their roots,
  // with a mask of the lanes the fast root leaves, which the iteration
  // then settles into the root buffer; then all the text.  A squared
  // distance that is not a number is met in the settling, in order: the
  // lines before it are written first and the length brought up to date,
  // since the exit path writes out what the buffer holds, and then the
  // iteration fails on it.
  alignas(64) float sq[block];
  alignas(64) float root[block];
  std::uint16_t left[block / 16];
  int at[block];
  char* const base = out.buf;
  // Room for a stretch of lines is made before it.
  char* const limit = out.buf + (out.cap - stretch * line_room);
  char* p = out.buf + out.len;
  // The text of root[from..to), making room as it goes.
  const auto text = [&](int from, int to) {
    while (from < to) {
      if (p > limit) {
        out.len = static_cast<std::size_t>(p - base);
        write_pieces(out);
        p = base + out.len;
      }
      const int end = to - from > stretch ? from + stretch : to;
      p = block_text(p, root, from, end);
      from = end;
    }
  };
  std::int32_t i = 0;
  std::int32_t j = 1;
  while (i + 1 < n) {
    int len = 0;
    while (len < block && i + 1 < n) {
      const __m512d xi = _mm512_set1_pd(static_cast<double>(cx[i]));
      const __m512d yi = _mm512_set1_pd(static_cast<double>(cy[i]));
      const int take = n - j < block - len ? static_cast<int>(n - j) : block - len;
      // dx * dx first, then dy * dy, then the sum, each rounded, and the
      // sum rounded to single
      const auto square = [&](__m256 x, __m256 y) {
        const __m512d dx = _mm512_sub_pd(xi, _mm512_cvtps_pd(x));
        const __m512d dy = _mm512_sub_pd(yi, _mm512_cvtps_pd(y));
        return _mm512_cvtpd_ps(_mm512_add_pd(_mm512_mul_pd(dx, dx), _mm512_mul_pd(dy, dy)));
      };
      const float* xj = cx + j;
      const float* yj = cy + j;
      float* to = sq + len;
      int k = 0;
      for (; k + 8 <= take; k += 8) _mm256_storeu_ps(to + k, square(_mm256_loadu_ps(xj + k), _mm256_loadu_ps(yj + k)));
      if (k < take) {
        const auto lanes = static_cast<__mmask8>((1u << (take - k)) - 1);
        _mm256_mask_storeu_ps(to + k, lanes,
                              square(_mm256_maskz_loadu_ps(lanes, xj + k), _mm256_maskz_loadu_ps(lanes, yj + k)));
      }
      len += take;
      j += take;
      if (j == n) {
        ++i;
        j = i + 1;
      }
    }
    // Past the end of a short block, arguments the fast root settles.
    for (int k = len; k % 16 != 0; ++k) sq[k] = 1.0f;
    unsigned any = 0;
    for (int k = 0; k < len; k += 16) {
      __mmask16 settled;
      _mm512_store_ps(root + k, sqrt_lanes16(_mm512_load_ps(sq + k), settled));
      left[k / 16] = static_cast<std::uint16_t>(~settled);
      any |= left[k / 16];
    }
    int written = 0;
    if (any != 0) {
      int count = 0;
      for (int c = 0; 16 * c < len; ++c) {
        for (unsigned m = left[c]; m != 0; m &= m - 1) {
          const int k = 16 * c + __builtin_ctz(m);
          const float x = sq[k];
          if (x >= 0.0f) {
            at[count++] = k;
            continue;
          }
          // The iteration fails on x: every line before it first.
          settle(sq, root, at, count);
          count = 0;
          text(written, k);
          written = k;
          out.len = static_cast<std::size_t>(p - base);
          root[k] = newton_sqrt_plain(x);
        }
      }
      settle(sq, root, at, count);
    }
    text(written, len);
  }
  out.len = static_cast<std::size_t>(p - base);
}

}  // namespace dmatrix
