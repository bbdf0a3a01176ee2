// The distance field of 32 lines at once with AVX2 and FMA: for 32
// distances on the fast path of format_distance_fast (non-negative and
// below 10^6), the 32 lines of dmatrix.txt, each the field
// format_fixed(v, 12, 5) and the line end CR LF, 32 shortest lines.
// Compiled only for x86, 64-bit and 32-bit (see CMakeLists.txt); callers
// make sure the processor has the family's features.
//
// How the characters come out.  The 32 values are four groups of eight,
// a register each, taken step by step side by side, so that the latency of
// one group's step hides behind the other groups' steps.  For each value,
// in single precision where every step is exact (see pieces), three
// pieces below 10^4 whose four digits each hold the whole line:
//   p1 = d0 d1 d2 d3, the whole part less its last two digits;
//   p2 = 0 d4 d5 d6, the last two digits of the whole part and the first
//        decimal, into which the decimals rounding up carry by themselves;
//   q  = d7 d8 d9 d10, the other four decimals.
// The digits of 16 pieces a register come from products by reciprocals in
// 16-bit lanes (see digits); the leading zeros of the whole part become
// blanks in one borrow across each line's eight bytes of p1 and p2 (see
// blanks).  Each line is then gathered in a 128-bit lane of its
// own, lines j and j + 4 of a group in the two lanes of one register: a
// dword shuffle brings p1, p2 and q of a line together, a byte shuffle
// puts them in order around the point and the line end, a sum makes the
// digits characters and brings in the point and CR LF, and one 16-byte
// store a line writes it.
#pragma once

#include <cstdint>

#include "dmatrix_file.hpp"

#if defined(__AVX2__) && defined(__FMA__)
#include "x86_intrinsics.hpp"
#define DMATRIX_FIELD_HASWELL 1
#endif

namespace dmatrix::haswell {

#if defined(DMATRIX_FIELD_HASWELL)

// Every line here is the shortest a distance line can be, its field of 12
// characters and CR LF, each laid out in a 128-bit lane (see lay_out) and
// stored whole: the last past_end bytes of a store are the first of the
// next line's, and those of the last line are past the 32 lines.
inline constexpr int line_size = static_cast<int>(shortest_line);
inline constexpr int lines32_size = 32 * line_size;
inline constexpr int past_end = 16 - line_size;
static_assert(line_size == 12 + 2 && past_end >= 0, "the byte order of lay_out");

// The bit pattern of the largest single below 10^6 (999999.9375).
inline constexpr std::uint32_t fast_limit = 0x497423FFu;

inline __m256 splat(float f) { return _mm256_set1_ps(f); }

inline __m256 floor8(__m256 x) {
  return _mm256_round_ps(x, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
}

// The pieces of four groups of eight values on the fast path: p1 in the
// low and p2 in the high 16 bits of each 32-bit lane of pp[g], q alone in
// qq[g].  Every step is exact:
//   - w = floor(v), and the fraction f = v - w (w is 0 or shares v's
//     exponent).
//   - The decimals t = floor(S), S = f 10^5 + 0.5.  S rounded to single,
//     p, may be up to 2^-8 above S, so k = floor(p) is one too many when S
//     lies just below an integer; r = f 10^5 - (k - 0.5), which is S - k,
//     rounded once more, tells: k - 0.5 is exact below 2^17, S - k is in
//     [-2^-8, 1) (from 1 up p would have been k + 1), never so close to 1
//     that it rounds up to it, and keeps its sign when rounded (a multiple
//     of 2^-144, it is never small enough to round to zero).  So
//     t = k + floor(r).
//   - e = floor(t / 10^4) and q = t - 10^4 e; p1 = floor(w / 100) and
//     p2 = 10 (w - 100 p1) + e.  Each quotient is floor((n + 0.5) / m),
//     with n + 0.5 at least 0.5 from a multiple of m, as n (1/m) + 0.5/m
//     rounded once: the errors of the rounded constants and of the
//     rounding stay under 0.5/m (under 10^-3 against 5 10^-3 for w / 100,
//     under 10^-6 against 5 10^-5 for t / 10^4).
//   - Where the decimals round up to t = 10^5, e is 10 and q is 0, and p2
//     is ten times the last two digits of w, plus 10: the carry into the
//     whole part is done.  It never reaches p1: it takes a fraction of at
//     least 1 - 5 10^-6, and from 64 up the last place of a single is
//     2^-17 or more, so the fraction at most 1 - 2^-17; below 64, p1 is 0
//     and p2 at most 640.
[[gnu::always_inline]] inline void pieces(const __m256 (&v)[4], __m256i (&pp)[4],
                                          __m256i (&qq)[4]) {
  const __m256 e5 = splat(100000.0f);
  __m256 w[4], f[4], k[4], t[4], e[4], p1[4];
#pragma GCC unroll 4
  for (int g = 0; g < 4; ++g) w[g] = floor8(v[g]);
#pragma GCC unroll 4
  for (int g = 0; g < 4; ++g) f[g] = _mm256_sub_ps(v[g], w[g]);
#pragma GCC unroll 4
  for (int g = 0; g < 4; ++g) k[g] = floor8(_mm256_fmadd_ps(f[g], e5, splat(0.5f)));
#pragma GCC unroll 4
  for (int g = 0; g < 4; ++g) p1[g] = floor8(_mm256_fmadd_ps(w[g], splat(0.01f), splat(0.005f)));
#pragma GCC unroll 4
  for (int g = 0; g < 4; ++g) t[g] = _mm256_fmsub_ps(f[g], e5, _mm256_sub_ps(k[g], splat(0.5f)));
#pragma GCC unroll 4
  for (int g = 0; g < 4; ++g) t[g] = _mm256_add_ps(k[g], floor8(t[g]));
#pragma GCC unroll 4
  for (int g = 0; g < 4; ++g) e[g] = floor8(_mm256_fmadd_ps(t[g], splat(1e-4f), splat(5e-5f)));
#pragma GCC unroll 4
  for (int g = 0; g < 4; ++g) {
    const __m256 p2 =
        _mm256_fmadd_ps(_mm256_fnmadd_ps(p1[g], splat(100.0f), w[g]), splat(10.0f), e[g]);
    pp[g] =
        _mm256_or_si256(_mm256_cvttps_epi32(p1[g]), _mm256_slli_epi32(_mm256_cvttps_epi32(p2), 16));
    qq[g] = _mm256_cvttps_epi32(_mm256_fnmadd_ps(e[g], splat(10000.0f), t[g]));
  }
}

// The pieces of 32 values (see pieces), those of lines 8g..8g+7 in pp[g]
// and qq[g].  Making them is the longer chain of dependent steps, so a
// caller that makes the pieces of the next 32 lines before it lays out
// these keeps the processor busier: about a tenth faster, measured, than
// holding the values alone and leaving all the work to lay_out.
struct codes32 {
  __m256i pp[4], qq[4];
};

// Makes the pieces of d[0..32) in c; returns whether every value is on the
// fast path (as an unsigned bit pattern at most fast_limit: the sign bit
// puts every negative value above it; negative values, -0 among them,
// 10^6 and up, infinities and not-a-numbers are not).  When not, c is of
// no use.
[[gnu::always_inline]] inline bool make_codes(const float* d, codes32& c) {
  __m256 v[4];
#pragma GCC unroll 4
  for (int g = 0; g < 4; ++g) v[g] = _mm256_loadu_ps(d + 8 * g);
  const auto bits = [&](int g) { return _mm256_castps_si256(v[g]); };
  const __m256i top =
      _mm256_max_epu32(_mm256_max_epu32(bits(0), bits(1)), _mm256_max_epu32(bits(2), bits(3)));
  const __m256i limit = _mm256_set1_epi32(static_cast<int>(fast_limit));
  pieces(v, c.pp, c.qq);
  return _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_max_epu32(top, limit), limit)) == -1;
}

// The multipliers of the 16-bit products, those of mullo hidden from the
// compiler: GCC would otherwise build each such product by a constant
// from shifts and adds, some five instructions for one multiply.
struct multipliers {
  __m256i tenth, hundredth, hundred, tens_out;
};

inline __m256i opaque(__m256i c) {
  __asm__("" : "+x"(c));
  return c;
}

inline multipliers make_multipliers() {
  return {_mm256_set1_epi16(6554), _mm256_set1_epi16(5243), opaque(_mm256_set1_epi16(100)),
          opaque(_mm256_set1_epi16(2559))};
}

// The two digits of each 16-bit lane y below 100, as characters less '0'
// in memory order: the tens t = floor(6554 y / 2^16) (exact below 16389)
// in the low byte, the ones y - 10 t in the high byte, that is
// 256 y - 2559 t.
[[gnu::always_inline]] inline __m256i two_digits(__m256i y, const multipliers& m) {
  const __m256i t = _mm256_mulhi_epu16(y, m.tenth);
  return _mm256_sub_epi16(_mm256_slli_epi16(y, 8), _mm256_mullo_epi16(t, m.tens_out));
}

// The first two and the last two digits of each 16-bit lane x below 10^4:
// of the hundreds a = floor(5243 x / 2^19) (exact below 43699) and of
// x - 100 a.
[[gnu::always_inline]] inline void digits(__m256i x, const multipliers& m, __m256i& high,
                                          __m256i& low) {
  const __m256i a = _mm256_srli_epi16(_mm256_mulhi_epu16(x, m.hundredth), 3);
  high = two_digits(a, m);
  low = two_digits(_mm256_sub_epi16(x, _mm256_mullo_epi16(a, m.hundred)), m);
}

// The leading blanks of the whole part in each 64-bit lane of digits
// d0 d1 d2 d3 0 d4 d5 d6 (p1 then p2 of a line): the zero bytes from the
// first up to the first nonzero one, the leading zeros, are those the
// borrow of x - 1 runs through, all ones in (x - 1) & ~x (the first
// nonzero byte, a digit below 10, has at most its three low bits set
// there).  They take 0xF0, which the '0' added later makes ' ', except
// d5 and d6, which stay digits even when zero.
[[gnu::always_inline]] inline __m256i blanks(__m256i x) {
  const __m256i run = _mm256_andnot_si256(x, _mm256_sub_epi64(x, _mm256_set1_epi64x(1)));
  return _mm256_blendv_epi8(x, _mm256_set1_epi64x(0x0000F0F0F0F0F0F0), run);
}

// The 32 lines of c at out; returns out + lines32_size, having written
// the past_end bytes after it too.
[[gnu::always_inline]] inline char* lay_out(char* out, const codes32& c) {
  const multipliers m = make_multipliers();
  // The decimals q of two groups in a register, packed to 16 bits: in each
  // 128-bit lane four of the first group, then four of the second.  Their
  // first and last two digits interleaved make the four digits of each q
  // in memory order, a dword: decimals[g] has those of lines 0..3 of
  // group g in its low lane and of lines 4..7 in its high lane.
  __m256i decimals[4];
#pragma GCC unroll 2
  for (int h = 0; h < 2; ++h) {
    __m256i high, low;
    digits(_mm256_packus_epi32(c.qq[2 * h], c.qq[2 * h + 1]), m, high, low);
    decimals[2 * h] = _mm256_unpacklo_epi16(high, low);
    decimals[2 * h + 1] = _mm256_unpackhi_epi16(high, low);
  }
  // A line in a 128-bit lane: bytes 0..7 p1 p2, 8..11 q (12..15 q again,
  // unused), then in order d0 d1 d2 d3 d4 d5 . d6 d7 d8 d9 d10 CR LF, the
  // point, the line end and the last two bytes zero from the byte shuffle
  // and put in by the sum that makes the digits characters.
  const __m256i order = _mm256_setr_epi8(0, 1, 2, 3, 5, 6, -1, 7, 8, 9, 10, 11, -1, -1, -1, -1,  //
                                         0, 1, 2, 3, 5, 6, -1, 7, 8, 9, 10, 11, -1, -1, -1, -1);
  const __m256i text = _mm256_setr_epi8(
      '0', '0', '0', '0', '0', '0', '.', '0', '0', '0', '0', '0', '\r', '\n', 0, 0,  //
      '0', '0', '0', '0', '0', '0', '.', '0', '0', '0', '0', '0', '\r', '\n', 0, 0);
  const auto line = [&](__m256 whole_and_decimals) {
    return _mm256_add_epi8(_mm256_shuffle_epi8(_mm256_castps_si256(whole_and_decimals), order),
                           text);
  };
#pragma GCC unroll 4
  for (int g = 0; g < 4; ++g) {
    // The whole parts interleaved the same way, p1 then p2: lines 0, 1 and
    // 4, 5 of the group in `first`, lines 2, 3 and 6, 7 in `second`.
    __m256i high, low;
    digits(c.pp[g], m, high, low);
    const __m256 first = _mm256_castsi256_ps(blanks(_mm256_unpacklo_epi16(high, low)));
    const __m256 second = _mm256_castsi256_ps(blanks(_mm256_unpackhi_epi16(high, low)));
    const __m256 d = _mm256_castsi256_ps(decimals[g]);
    const __m256i lines[4] = {line(_mm256_shuffle_ps(first, d, _MM_SHUFFLE(0, 0, 1, 0))),
                              line(_mm256_shuffle_ps(first, d, _MM_SHUFFLE(1, 1, 3, 2))),
                              line(_mm256_shuffle_ps(second, d, _MM_SHUFFLE(2, 2, 1, 0))),
                              line(_mm256_shuffle_ps(second, d, _MM_SHUFFLE(3, 3, 3, 2)))};
    // Strictly in line order: the last two bytes of each store are the
    // first two of the next line's.
    char* p = out + 8 * line_size * g;
#pragma GCC unroll 4
    for (int j = 0; j < 4; ++j)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p + line_size * j),
                       _mm256_castsi256_si128(lines[j]));
#pragma GCC unroll 4
    for (int j = 0; j < 4; ++j)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p + line_size * (4 + j)),
                       _mm256_extracti128_si256(lines[j], 1));
  }
  return out + lines32_size;
}

#endif

}  // namespace dmatrix::haswell
