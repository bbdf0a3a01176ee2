// The distance field of 32 lines at once with AVX-512 (F, BW, DQ, VBMI):
// for 32 distances on the fast path of format_distance_fast (non-negative
// and below 10^6), the 32 lines of dmatrix.txt, each the field
// format_fixed(v, 12, 5) and the line end CR LF, 448 bytes in seven
// whole-register stores.  Compiled only for x86-64 (see CMakeLists.txt);
// callers make sure the processor has the features.
//
// How the characters come out, per line: the whole part ip and the five
// decimals q as integers (as in format_distance_fast: q is the fraction
// times 10^5 rounded half up in double, carrying into ip), then six pairs
// of digits below 100 in single precision, XH XL YH (ip) and YL ZH ZL (q).
// A pair is a code into two 128-byte tables, its two characters, looked
// up with byte permutes; the codes above 99 carry the leading blanks of
// the whole part (a pair below 10 after blanks only: a blank and the
// digit; a zero pair after blanks only: two blanks), the point and the
// line end.  Each output register gathers the codes of its 64 bytes, looks
// up both characters and keeps, byte by byte, the one it shows.

#pragma once

#include <cstdint>

#if defined(__AVX512F__) && defined(__AVX512BW__) && defined(__AVX512DQ__) && defined(__AVX512VBMI__)
#include "avx512_intrinsics.hpp"
#define DMATRIX_FIELD_AVX512 1
#endif

namespace dmatrix {

// Whether all of d[0..32) take the fast path of the distance field.
bool distance_lines32_fast_avx512(const float* d);

// The 32 lines of d[0..32), which must all take the fast path, at out;
// returns out + 448.
char* distance_lines32_avx512(char* out, const float* d);

#if defined(DMATRIX_FIELD_AVX512)
namespace field_avx512 {

// The largest single below 10^6 (999999.9375): the fast path is the bit
// patterns from +0 up to this one.
inline constexpr std::uint32_t fast_limit = 0x497423FFu;

// The two characters of a pair code: 0..99 the two digits; 100..109 a
// blank and the digit v - 100; 110 two blanks; 111 the point; 112 CR LF.
inline constexpr int code_blank_tens = 100;
inline constexpr int code_blanks = 110;
inline constexpr int code_point = 111;
inline constexpr int code_line_end = 112;

// Byte positions of the 32 lines, computed once by the compiler.  The
// pairs of a half (16 lines) arrive packed in bytes: XH XL YH YL of four
// lines per 128-bit lane in one register, ZH ZL of both halves in another
// (see lines32).
struct tables {
  alignas(64) std::uint8_t tens[128];      // first character of each code
  alignas(64) std::uint8_t ones[128];      // second character
  alignas(64) std::uint8_t from_xy[7][64]; // pair codes of X and Y, and the constants
  alignas(64) std::uint8_t from_z[7][64];  // pair codes of Z
  std::uint64_t xy[7];                     // bytes taken from X and Y
  std::uint64_t z[7];                      // bytes taken from Z
  std::uint64_t first[7];                  // bytes that are the first character of their code
};

constexpr tables make_tables() {
  tables t{};
  for (int v = 0; v < 128; ++v) {
    std::uint8_t a = 0, b = 0;
    if (v < 100) {
      a = static_cast<std::uint8_t>('0' + v / 10);
      b = static_cast<std::uint8_t>('0' + v % 10);
    } else if (v < code_blanks) {
      a = ' ';
      b = static_cast<std::uint8_t>('0' + v - code_blank_tens);
    } else if (v == code_blanks) {
      a = b = ' ';
    } else if (v == code_point) {
      a = b = '.';
    } else if (v == code_line_end) {
      a = '\r';
      b = '\n';
    }
    t.tens[v] = a;
    t.ones[v] = b;
  }
  // The 14 bytes of a line: which pair (0 XH, 1 XL, 2 YH, 3 YL, 4 ZH,
  // 5 ZL, 6 the point, 7 the line end) and which of its characters.
  constexpr int pair[14] = {0, 0, 1, 1, 2, 2, 6, 3, 3, 4, 5, 5, 7, 7};
  constexpr bool tens_of[14] = {true, false, true, false, true, false, true,
                                true, false, false, true, false, true, false};
  for (int o = 0; o < 7; ++o) {
    for (int i = 0; i < 64; ++i) {
      const int b = 64 * o + i;
      const int line = b / 14;
      const int pos = b % 14;
      const int half = line / 16;
      const int l = line % 16;
      const int kind = pair[pos];
      const std::uint64_t bit = std::uint64_t{1} << i;
      if (tens_of[pos]) t.first[o] |= bit;
      if (kind < 4) {
        t.from_xy[o][i] = static_cast<std::uint8_t>(64 * half + 16 * (l / 4) + 4 * kind + l % 4);
        t.xy[o] |= bit;
      } else if (kind < 6) {
        t.from_z[o][i] = static_cast<std::uint8_t>(16 * (l / 4) + 8 * half + 4 * (kind - 4) + l % 4);
        t.z[o] |= bit;
      } else {
        t.from_xy[o][i] = static_cast<std::uint8_t>(kind == 6 ? code_point : code_line_end);
      }
    }
  }
  return t;
}

inline constexpr tables layout = make_tables();

inline __mmask16 fast16(__m512 v) {
  return _mm512_cmple_epu32_mask(_mm512_castps_si512(v), _mm512_set1_epi32(static_cast<int>(fast_limit)));
}

// Whether all 32 values of v0 and v1 are on the fast path.
inline bool fast32(__m512 v0, __m512 v1) { return (fast16(v0) & fast16(v1)) == 0xFFFF; }

inline __m512i load(const std::uint8_t* table) { return _mm512_load_si512(table); }

// The six pair codes of 16 lines: XH XL YH YL, and ZH ZL as 16-bit lanes.
inline void pairs16(__m512 v, __m512i& xy, __m512i& z) {
  const auto floor_ps = [](__m512 a) { return _mm512_roundscale_ps(a, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC); };
  const __m512 whole = floor_ps(v);
  const __m512 frac = _mm512_sub_ps(v, whole);  // exact
  // The decimals q = floor(frac * 10^5 + 0.5), the exact value, as
  // format_distance_fast has it in double: here one fused multiply-add
  // rounds that value once to single, which moves its floor only when it
  // rounds up onto the next integer; a second one gives the sign of the
  // exact value less that integer, and a negative sign takes one back.
  // Then a carry into the whole part.
  const __m512 e5 = _mm512_set1_ps(100000.0f);
  const __m512 half_f = _mm512_set1_ps(0.5f);
  const __m512 near = floor_ps(_mm512_fmadd_ps(frac, e5, half_f));
  const __m512 below = _mm512_fmadd_ps(frac, e5, _mm512_sub_ps(half_f, near));  // sign exact
  const __m512 q0 = _mm512_mask_sub_ps(near, _mm512_cmp_ps_mask(below, _mm512_setzero_ps(), _CMP_LT_OQ), near,
                                       _mm512_set1_ps(1.0f));
  const __mmask16 carry = _mm512_cmp_ps_mask(q0, e5, _CMP_EQ_OQ);
  const __m512 ip = _mm512_mask_add_ps(whole, carry, whole, _mm512_set1_ps(1.0f));
  const __m512 q = _mm512_maskz_mov_ps(static_cast<__mmask16>(~carry), q0);
  // Quotients in single precision, n times 1/d rounded up by three units:
  // that excess, 2e-7 to 4e-7 relative, outweighs the product's rounding
  // (6e-8), so a multiple of d is not taken below its quotient, and it
  // stays under 1/n for every n here (below 10^6, 10^4, 10^5, 10^3), so
  // nothing reaches the next one.  The remainders are exact.
  const __m512 hundred = _mm512_set1_ps(100.0f);
  const auto quotient = [&](__m512 n, std::uint32_t inverse) {
    return floor_ps(_mm512_mul_ps(n, _mm512_castsi512_ps(_mm512_set1_epi32(static_cast<int>(inverse)))));
  };
  const __m512 xh = quotient(ip, 0x38D1B71Au);  // 1e-4
  const __m512 r1 = _mm512_fnmadd_ps(xh, _mm512_set1_ps(10000.0f), ip);
  const __m512 xl = quotient(r1, 0x3C23D70Du);  // 1e-2
  const __m512 yh = _mm512_fnmadd_ps(xl, hundred, r1);
  const __m512 yl = quotient(q, 0x3A831272u);  // 1e-3
  const __m512 r2 = _mm512_fnmadd_ps(yl, _mm512_set1_ps(1000.0f), q);
  const __m512 zh = quotient(r2, 0x3C23D70Du);
  const __m512 zl = _mm512_fnmadd_ps(zh, hundred, r2);
  // Leading blanks of the whole part: a pair below 10 after blanks only
  // shows a blank for its tens, a zero pair two blanks; the last digit of
  // the whole part always shows.
  const __m512 ten = _mm512_set1_ps(10.0f);
  const __m512 zero = _mm512_setzero_ps();
  const __m512 blank_tens = _mm512_set1_ps(static_cast<float>(code_blank_tens));
  const __m512 blanks_more = _mm512_set1_ps(static_cast<float>(code_blanks - code_blank_tens));
  const __mmask16 xh_zero = _mm512_cmp_ps_mask(xh, zero, _CMP_EQ_OQ);
  const __mmask16 xl_zero = _mm512_mask_cmp_ps_mask(xh_zero, xl, zero, _CMP_EQ_OQ);
  __m512 xh_code = _mm512_mask_add_ps(xh, _mm512_cmp_ps_mask(xh, ten, _CMP_LT_OQ), xh, blank_tens);
  xh_code = _mm512_mask_add_ps(xh_code, xh_zero, xh_code, blanks_more);
  __m512 xl_code = _mm512_mask_add_ps(xl, _mm512_mask_cmp_ps_mask(xh_zero, xl, ten, _CMP_LT_OQ), xl, blank_tens);
  xl_code = _mm512_mask_add_ps(xl_code, xl_zero, xl_code, blanks_more);
  const __m512 yh_code = _mm512_mask_add_ps(yh, _mm512_mask_cmp_ps_mask(xl_zero, yh, ten, _CMP_LT_OQ), yh, blank_tens);
  xy = _mm512_packus_epi16(
      _mm512_packus_epi32(_mm512_cvttps_epi32(xh_code), _mm512_cvttps_epi32(xl_code)),
      _mm512_packus_epi32(_mm512_cvttps_epi32(yh_code), _mm512_cvttps_epi32(yl)));
  z = _mm512_packus_epi32(_mm512_cvttps_epi32(zh), _mm512_cvttps_epi32(zl));
}

// Output register o of 32 lines: the pair code of every byte, from X and
// Y of both halves, then Z, the constants standing in the index where
// nothing is taken; then its two characters, and of each byte the one it
// shows.
// A mask from the table in memory, one load, rather than built from an
// immediate in general registers each time as the compiler would.
inline __mmask64 load_mask(const std::uint64_t& bits) {
  __mmask64 k;
  __asm__("kmovq %1, %0" : "=k"(k) : "m"(bits));
  return k;
}

template <int o>
inline void store_line_bytes(char* out, __m512i xy0, __m512i xy1, __m512i z, __m512i tens_lo,
                             __m512i tens_hi, __m512i ones_lo, __m512i ones_hi) {
  __m512i codes = _mm512_mask2_permutex2var_epi8(xy0, load(layout.from_xy[o]), load_mask(layout.xy[o]), xy1);
  codes = _mm512_mask_permutexvar_epi8(codes, load_mask(layout.z[o]), load(layout.from_z[o]), z);
  const __m512i first = _mm512_permutex2var_epi8(tens_lo, codes, tens_hi);
  const __m512i second = _mm512_permutex2var_epi8(ones_lo, codes, ones_hi);
  _mm512_storeu_si512(out + 64 * o, _mm512_mask_blend_epi8(load_mask(layout.first[o]), second, first));
}

// The 32 lines of v0 (the first 16) and v1, all on the fast path.
inline char* lines32(char* out, __m512 v0, __m512 v1) {
  __m512i xy0, xy1, z0, z1;
  pairs16(v0, xy0, z0);
  pairs16(v1, xy1, z1);
  const __m512i z = _mm512_packus_epi16(z0, z1);
  const __m512i tens_lo = load(layout.tens);
  const __m512i tens_hi = load(layout.tens + 64);
  const __m512i ones_lo = load(layout.ones);
  const __m512i ones_hi = load(layout.ones + 64);
  store_line_bytes<0>(out, xy0, xy1, z, tens_lo, tens_hi, ones_lo, ones_hi);
  store_line_bytes<1>(out, xy0, xy1, z, tens_lo, tens_hi, ones_lo, ones_hi);
  store_line_bytes<2>(out, xy0, xy1, z, tens_lo, tens_hi, ones_lo, ones_hi);
  store_line_bytes<3>(out, xy0, xy1, z, tens_lo, tens_hi, ones_lo, ones_hi);
  store_line_bytes<4>(out, xy0, xy1, z, tens_lo, tens_hi, ones_lo, ones_hi);
  store_line_bytes<5>(out, xy0, xy1, z, tens_lo, tens_hi, ones_lo, ones_hi);
  store_line_bytes<6>(out, xy0, xy1, z, tens_lo, tens_hi, ones_lo, ones_hi);
  return out + 448;
}

}  // namespace field_avx512
#endif

}  // namespace dmatrix
