#include "pair_loop_avx512.hpp"

#include <cstddef>
#include <new>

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

// Lines per block: the squared distances and roots of two blocks, 64 KiB,
// stay in the second-level cache (2048 and 8192 measured alike).
constexpr int block = 4096;
// The text goes 32 lines at a time up to each check of the room.
static_assert(stretch_lines % 32 == 0);
// Lanes of a block the iteration settles beside the text of the block
// before (about one lane in 512 is left by the fast root); any more are
// settled after it.
constexpr int chained_most = 16;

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

// c[0..count) widened to double at w.
void widen(const float* c, double* w, int count) {
  for (int k = 0; k < count; k += 8) {
    const int part = count - k < 8 ? count - k : 8;
    const auto lanes = static_cast<__mmask8>((1u << part) - 1);
    _mm512_mask_storeu_pd(w + k, lanes, _mm512_cvtps_pd(_mm256_maskz_loadu_ps(lanes, c + k)));
  }
}

// A pass of the iteration on the chains still active.
void pass(plain_state (&chain)[2]) {
  if (chain[0].active != 0) plain_pass(chain[0]);
  if (chain[1].active != 0) plain_pass(chain[1]);
}

// The text of roots[0..count) at p, making room as it goes (the buffer's
// limit for a stretch of lines is `limit`), a pass of the chains after
// each group of 32 lines; returns where the text ends.  A group whose
// codes make its lines (see field_avx512::make_codes) is held as its codes
// and laid out once the codes of the next group are made; the others are
// written line by line, after the group held.  A stretch that starts with
// a group held is a group shorter, so that no stretch puts more than
// stretch_lines lines in the buffer.  (A function of its own rather than
// a part of the pair loop: its values then stay in registers.)
char* write_text(dmatrix_file& out, char* p, char* const limit, const float* roots, const int count,
                 plain_state (&chain)[2]) {
  field_avx512::codes32 held{};
  bool holding = false;
  const auto let_go = [&] {
    if (holding) p = field_avx512::lay_out(p, held);
    holding = false;
  };
  int from = 0;
  while (from < count) {
    if (p > limit) p = write_pieces(out, p);
    const int span = holding ? stretch_lines - 32 : stretch_lines;
    const int end = count - from > span ? from + span : count;
    for (; from + 32 <= end; from += 32) {
      const __m512 v0 = _mm512_load_ps(roots + from);
      const __m512 v1 = _mm512_load_ps(roots + from + 16);
      field_avx512::codes32 next;
      if (field_avx512::make_codes(v0, v1, next)) {
        let_go();
        held = next;
        holding = true;
      } else {
        let_go();
        p = distance_lines(p, roots + from, 32);
      }
      pass(chain);
    }
    if (from < end) {
      let_go();
      p = distance_lines(p, roots + from, end - from);
      from = end;
    }
  }
  let_go();
  return p;
}

// The coordinates are widened to double once for the whole run where
// that takes at most 1 MiB; otherwise each row's part of a block is
// widened as it comes.
constexpr std::int32_t widened_most = 65536;

void pair_loop(dmatrix_file& out, std::int32_t n, const float* cx, const float* cy,
               bool widen_once) {
  // Blocks of `block` pairs in row order, a block running on into the next
  // row, two blocks in flight.  For each block, first its squared
  // distances and their roots, with the lanes the fast root leaves; the
  // iteration then settles those a pass at a time between the groups of
  // 32 lines of the previous block's text (each pass waits on its
  // divisions, and the text fills that time); then the block's own text.
  // A squared distance that is not a number is met in order: when the
  // previous block's text is complete, this block's lines before it are
  // written and the length brought up to date, since the exit path writes
  // out what the buffer holds, and then the iteration fails on it.
  // Without the memory, the rows are widened as they come.  (A plain
  // pointer: no template of a shared header is instantiated with this
  // file's flags.)  Both coordinates start on a 64-byte boundary, so that
  // the loads of a row can be whole cache lines (loads across two lines
  // made the squares some 15 % slower).
  const std::size_t stride = (static_cast<std::size_t>(n) + 7) / 8 * 8;
  double* const memory =
      widen_once && n <= widened_most ? new (std::nothrow) double[2 * stride + 8] : nullptr;
  const std::uintptr_t past_line = reinterpret_cast<std::uintptr_t>(memory) % 64;
  double* const widened =
      memory == nullptr ? nullptr : memory + (64 - past_line) % 64 / sizeof(double);
  if (widened != nullptr) {
    widen(cx, widened, n);
    widen(cy, widened + stride, n);
  }
  alignas(64) double window[2][block];
  alignas(64) float sq[2][block];
  alignas(64) float root[2][block];
  int len[2] = {0, 0};
  plain_state chain[2];
  int chain_at[chained_most];
  int chained = 0;
  int spill[block];
  int spilled = 0;
  int failing = -1;
  char* const base = out.buf;
  // Room for a stretch of lines (a multiple of 32) is made before it.
  char* const limit = out.buf + (out.cap - stretch_lines * line_room);
  char* p = out.buf + out.len;
  // The text of root[b][0..count).
  const auto text = [&](int b, int count) { p = write_text(out, p, limit, root[b], count, chain); };
  std::int32_t i = 0;
  std::int32_t j = 1;
  // The next block's squared distances and roots into block b, and the
  // iteration started on the lanes left.
  const auto prepare = [&](int b) {
    chained = 0;
    spilled = 0;
    failing = -1;
    float* const squares = sq[b];
    float* const roots_of = root[b];
    // The lanes `left` of squares[k..k+16) that the fast root leaves, up
    // to the first that is not a number (the run ends there).  Out of
    // line: the loop below then keeps its own values in registers.
    const auto note_left = [&](unsigned left, int k) __attribute__((noinline)) {
      for (unsigned m = left; m != 0 && failing < 0; m &= m - 1) {
        const int at = k + __builtin_ctz(m);
        if (!(squares[at] >= 0.0f)) {
          failing = at;
        } else if (chained < chained_most) {
          chain_at[chained++] = at;
        } else {
          spill[spilled++] = at;
        }
      }
    };
    // The roots of squares[k..k+16).
    const auto roots = [&](int k) {
      __mmask16 settled;
      _mm512_store_ps(roots_of + k, sqrt_settled16(_mm512_load_ps(squares + k), settled));
      if (settled != 0xFFFF) note_left(static_cast<std::uint16_t>(~settled), k);
    };
    // The roots follow the squares `lag` lanes behind: the square-root
    // unit then works beside the arithmetic of the squares, and a group's
    // squares have left the store buffer when they are loaded whole.
    constexpr int lag = 256;
    int rooted = 0;
    int filled = 0;
    while (filled < block && i + 1 < n) {
      const __m512d xi = _mm512_set1_pd(static_cast<double>(cx[i]));
      const __m512d yi = _mm512_set1_pd(static_cast<double>(cy[i]));
      const int take = n - j < block - filled ? static_cast<int>(n - j) : block - filled;
      // The columns of this row widened to double, from the 64-byte
      // boundary at or below column j: `lead` columns before j.
      const double* wx = nullptr;
      const double* wy = nullptr;
      int lead = 0;
      if (widened != nullptr) {
        lead = static_cast<int>(j % 8);
        wx = widened + (j - lead);
        wy = widened + stride + (j - lead);
      } else {
        widen(cx + j, window[0], take);
        widen(cy + j, window[1], take);
        wx = window[0];
        wy = window[1];
      }
      // dx * dx first, then dy * dy, then the sum, each rounded, and the
      // sum rounded to single
      const auto square = [&](__m512d x, __m512d y) {
        const __m512d dx = _mm512_sub_pd(xi, x);
        const __m512d dy = _mm512_sub_pd(yi, y);
        return _mm512_cvtpd_ps(_mm512_add_pd(_mm512_mul_pd(dx, dx), _mm512_mul_pd(dy, dy)));
      };
      // Column j - lead + k of the row goes to sq[b][filled - lead + k].
      const int end = lead + take;
      int k = 0;
      if (lead != 0) {
        // The first line of columns: the lanes from j on, packed to the
        // front (once a row).
        const unsigned upto = end < 8 ? (1u << end) - 1 : 0xFFu;
        const auto lanes = static_cast<__mmask8>(upto & ~((1u << lead) - 1));
        _mm256_mask_compressstoreu_ps(
            squares + filled, lanes,
            square(_mm512_maskz_load_pd(lanes, wx), _mm512_maskz_load_pd(lanes, wy)));
        k = 8;
      }
      // Sixteen lines a step, and once the squares are far enough ahead
      // the roots of sixteen.
      for (; k + 16 <= end; k += 16) {
        float* const to = squares + filled + (k - lead);
        _mm256_storeu_ps(to, square(_mm512_load_pd(wx + k), _mm512_load_pd(wy + k)));
        _mm256_storeu_ps(to + 8, square(_mm512_load_pd(wx + k + 8), _mm512_load_pd(wy + k + 8)));
        if (filled + (k - lead) >= rooted + lag) {
          roots(rooted);
          rooted += 16;
        }
      }
      for (; k < end; k += 8) {
        const int part = end - k < 8 ? end - k : 8;
        const auto lanes = static_cast<__mmask8>((1u << part) - 1);
        _mm256_mask_storeu_ps(
            squares + filled + (k - lead), lanes,
            square(_mm512_maskz_load_pd(lanes, wx + k), _mm512_maskz_load_pd(lanes, wy + k)));
      }
      filled += take;
      j += take;
      if (j == n) {
        ++i;
        j = i + 1;
      }
    }
    len[b] = filled;
    // Past the end of a short block, arguments the fast root settles.
    for (int k = filled; k % 16 != 0; ++k) squares[k] = 1.0f;
    for (; rooted < filled; rooted += 16) roots(rooted);
    alignas(32) float x[chained_most];
    for (int m = 0; m < chained_most; ++m) x[m] = m < chained ? squares[chain_at[m]] : 0.0f;
    chain[0] = plain_start(_mm256_load_ps(x));
    chain[1] = plain_start(_mm256_load_ps(x + 8));
  };
  // Block b's roots completed, once the text before it is written.
  const auto finish = [&](int b) {
    while ((chain[0].active | chain[1].active) != 0) pass(chain);
    alignas(32) float r[chained_most];
    _mm256_store_ps(r, plain_root(chain[0]));
    _mm256_store_ps(r + 8, plain_root(chain[1]));
    for (int m = 0; m < chained; ++m) root[b][chain_at[m]] = r[m];
    settle(sq[b], root[b], spill, spilled);
    if (failing >= 0) {
      // The iteration fails on it and ends the run: every line before it
      // first.
      text(b, failing);
      out.len = static_cast<std::size_t>(p - base);
      newton_sqrt_plain(sq[b][failing]);
    }
  };
  int b = 0;
  prepare(b);
  finish(b);
  while (len[b] > 0) {
    const int next = b ^ 1;
    prepare(next);
    text(b, len[b]);
    finish(next);
    b = next;
  }
  out.len = static_cast<std::size_t>(p - base);
  delete[] memory;
}

}  // namespace

void write_distances_avx512(dmatrix_file& out, std::int32_t n, const float* cx, const float* cy) {
  pair_loop(out, n, cx, cy, true);
}

void write_distances_avx512_rows(dmatrix_file& out, std::int32_t n, const float* cx,
                                 const float* cy) {
  pair_loop(out, n, cx, cy, false);
}

}  // namespace dmatrix
