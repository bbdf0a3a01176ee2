// The distance field of 32 lines at once with AVX-512 (F, BW, DQ, VBMI):
// for 32 distances on the fast path of format_distance_fast (non-negative
// and below 10^6), the 32 lines of dmatrix.txt, each the field
// format_fixed(v, 12, 5) and the line end CR LF, 448 bytes in seven
// whole-register stores.  Compiled only for x86-64 (see CMakeLists.txt);
// callers make sure the processor has the features.
//
// How the digits come out, per line: the whole part ip and the five
// decimals q as integers (as in format_distance_fast: q is the fraction
// times 10^5 rounded half up in double, carrying into ip), then three
// chunks below 2^16 in 16-bit lanes, X = ip / 100, Y = the next four
// digits and Z = the last three, each spread over four lanes that divide
// it by 1000, 100, 10 and 1 with multiply-high and shift.  Digit k of a
// chunk is its quotient k less ten times quotient k - 1.  A leading zero
// of the whole part is a quotient of X that is zero, written as a blank;
// Y and Z carry offsets (17000, 1000) so that none of their quotients is
// zero, and the offset in Y's first digit, the whole part's tens, is
// taken off by the constant added at the end, which also turns digits
// into characters and supplies the point and the line end.  That tens
// digit is a blank below 10: Y's offset is then 1000, and the same
// constant gives the blank.  Byte permutes gather the low bytes of the
// lanes into the lines.
#pragma once

#include <cstdint>

#if defined(__AVX512F__) && defined(__AVX512BW__) && defined(__AVX512DQ__) && defined(__AVX512VBMI__)
// GCC 12 reports its own headers' undefined registers as uninitialized
// where some AVX-512 intrinsics are inlined; the warning is about the
// header, not this code.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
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

// Byte positions of the 32 lines, computed once by the compiler.  The
// digit stream of a line is its three chunks of four digits, twelve bytes
// (X0 X1 X2 X3 Y0 Y1 Y2 Y3 Z0 Z1 Z2 Z3; Z0, the thousands of Z + 1000, is
// always 1), 384 bytes in six registers for 32 lines.
struct tables {
  alignas(64) std::uint8_t spread[6][64];  // chunks into lanes, per register of a half
  alignas(64) std::uint8_t pack[64];       // low bytes of two registers of lanes
  alignas(64) std::uint8_t gather[7][64];  // line bytes from two stream registers
  alignas(64) std::uint8_t add[7][64];     // digit to character; point, CR LF from Z0
  int first[7];                            // the first of the two stream registers
};

constexpr tables make_tables() {
  tables t{};
  // The chunks of a half (16 lines) arrive as X and Y packed to 16 bits
  // (per 128-bit lane: X of four lines, then Y of the same four) and Z in
  // 32-bit lanes, the second table of the permute.
  for (int r = 0; r < 6; ++r) {
    for (int w = 0; w < 32; ++w) {
      const int g = 8 * r + w / 4;
      const int line = g / 3;
      const int type = g % 3;
      int byte;
      if (type == 2) {
        byte = 64 + 4 * line;
      } else {
        byte = 2 * (8 * (line / 4) + 4 * type + line % 4);
      }
      t.spread[r][2 * w] = static_cast<std::uint8_t>(byte);
      t.spread[r][2 * w + 1] = static_cast<std::uint8_t>(byte + 1);
    }
  }
  for (int b = 0; b < 64; ++b) t.pack[b] = static_cast<std::uint8_t>(2 * b);
  // Where each of the 14 bytes of a line comes from in the line's stream:
  // the six places of the whole part, the point, five decimals, CR LF.
  constexpr int from[14] = {0, 1, 2, 3, 4, 5, -1, 6, 7, 9, 10, 11, -1, -1};
  constexpr std::uint8_t fixed[14] = {0, 0, 0, 0, 0, 0, '.', 0, 0, 0, 0, 0, '\r', '\n'};
  for (int o = 0; o < 7; ++o) {
    int lowest = 1 << 30;
    for (int i = 0; i < 64; ++i) {
      const int b = 64 * o + i;
      const int s = from[b % 14];
      if (s >= 0 && 12 * (b / 14) + s < lowest) lowest = 12 * (b / 14) + s;
    }
    int a = lowest / 64;
    if (a > 4) a = 4;
    t.first[o] = a;
    for (int i = 0; i < 64; ++i) {
      const int b = 64 * o + i;
      const int pos = b % 14;
      const int s = from[pos];
      // The point and the line end are added to the byte Z0 of the same
      // line, always 1, or of the line before when that one lies outside
      // the two registers.
      int line = b / 14;
      if (s < 0 && 12 * line + 8 >= 64 * a + 128) --line;
      const int at = (s < 0 ? 12 * line + 8 : 12 * line + s) - 64 * a;  // below 128: checked below
      t.gather[o][i] = static_cast<std::uint8_t>(at);
      if (s < 0) {
        t.add[o][i] = static_cast<std::uint8_t>(fixed[pos] - 1);
      } else {
        // the tens of the whole part carry Y's offset of 17
        t.add[o][i] = static_cast<std::uint8_t>(pos == 4 ? '0' - 17 : '0');
      }
      if (at < 0 || at >= 128) t.first[o] = -1;  // would not be a constant expression's table
    }
  }
  return t;
}

inline constexpr tables layout = make_tables();
static_assert(layout.first[0] >= 0 && layout.first[1] >= 0 && layout.first[2] >= 0 &&
              layout.first[3] >= 0 && layout.first[4] >= 0 && layout.first[5] >= 0 &&
              layout.first[6] >= 0);

inline __mmask16 fast16(__m512 v) {
  return _mm512_cmple_epu32_mask(_mm512_castps_si512(v), _mm512_set1_epi32(static_cast<int>(fast_limit)));
}

inline __m512i load(const std::uint8_t* table) { return _mm512_load_si512(table); }

// Digits of 32 lanes holding chunks, four lanes per chunk (see above):
// the low byte of each lane is its digit, 0xF0 for a blank.
inline __m512i chunk_digits(__m512i w) {
  // multipliers 33555, 5243, 52429 and shifts 25, 19, 19 give x / 1000,
  // x / 100, x / 10 for every x below 43690; the fourth lane keeps x.
  const __m512i mul = _mm512_set1_epi64(0x0000CCCD147B8313);
  const __m512i shift = _mm512_set1_epi64(0x0000000300030009);
  const __m512i p = _mm512_srlv_epi16(_mm512_mask_mulhi_epu16(w, 0x77777777u, w, mul), shift);
  // One multiply, not the three shifts and adds the compiler would make of
  // a multiplication by the constant 10.
  __m512i ten = _mm512_set1_epi16(10);
  __asm__("" : "+v"(ten));
  const __m512i digit = _mm512_sub_epi16(p, _mm512_mullo_epi16(_mm512_slli_epi64(p, 16), ten));
  return _mm512_mask_sub_epi16(digit, _mm512_testn_epi16_mask(p, p), digit, _mm512_set1_epi16(16));
}

// The digit stream of 16 lines into three registers.
inline void stream16(__m512 v, __m512i* s) {
  const __m512 whole = _mm512_roundscale_ps(v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
  const __m512 frac = _mm512_sub_ps(v, whole);  // exact
  // As in format_distance_fast: the fraction times 10^5 and the half are
  // exact in double, and the truncation rounds half up.
  const __m512d e5 = _mm512_set1_pd(100000.0);
  const __m512d half = _mm512_set1_pd(0.5);
  const __m256i q_lo = _mm512_cvttpd_epi32(
      _mm512_add_pd(_mm512_mul_pd(_mm512_cvtps_pd(_mm512_castps512_ps256(frac)), e5), half));
  const __m256i q_hi = _mm512_cvttpd_epi32(
      _mm512_add_pd(_mm512_mul_pd(_mm512_cvtps_pd(_mm512_extractf32x8_ps(frac, 1)), e5), half));
  const __m512i q0 = _mm512_inserti64x4(_mm512_castsi256_si512(q_lo), q_hi, 1);
  const __mmask16 carry = _mm512_cmpeq_epi32_mask(q0, _mm512_set1_epi32(100000));
  const __m512 ip = _mm512_mask_add_ps(whole, carry, whole, _mm512_set1_ps(1.0f));
  const __m512 q = _mm512_cvtepi32_ps(_mm512_maskz_mov_epi32(static_cast<__mmask16>(~carry), q0));
  // Quotients in single precision: (n + 0.5) / d lies at least 0.5 / d
  // from an integer, far beyond the two roundings' error for these sizes.
  const auto floor_ps = [](__m512 a) { return _mm512_roundscale_ps(a, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC); };
  const __m512 half_f = _mm512_set1_ps(0.5f);
  const __m512 hundred = _mm512_set1_ps(100.0f);
  const __m512 thousand = _mm512_set1_ps(1000.0f);
  const __m512 x = floor_ps(_mm512_mul_ps(_mm512_add_ps(ip, half_f), _mm512_set1_ps(0.01f)));
  const __m512 ip_low = _mm512_sub_ps(ip, _mm512_mul_ps(x, hundred));
  const __m512 q_high = floor_ps(_mm512_mul_ps(_mm512_add_ps(q, half_f), _mm512_set1_ps(0.001f)));
  const __m512 z = _mm512_add_ps(_mm512_sub_ps(q, _mm512_mul_ps(q_high, thousand)), thousand);
  __m512 y = _mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(ip_low, hundred), q_high), _mm512_set1_ps(17000.0f));
  const __mmask16 single = _mm512_cmp_ps_mask(ip, _mm512_set1_ps(10.0f), _CMP_LT_OQ);
  y = _mm512_mask_sub_ps(y, single, y, _mm512_set1_ps(16000.0f));
  const __m512i xy = _mm512_packus_epi32(_mm512_cvttps_epi32(x), _mm512_cvttps_epi32(y));
  const __m512i zi = _mm512_cvttps_epi32(z);
  const auto digits = [&](int r) { return chunk_digits(_mm512_permutex2var_epi8(xy, load(layout.spread[r]), zi)); };
  const __m512i pack = load(layout.pack);
  s[0] = _mm512_permutex2var_epi8(digits(0), pack, digits(1));
  s[1] = _mm512_permutex2var_epi8(digits(2), pack, digits(3));
  s[2] = _mm512_permutex2var_epi8(digits(4), pack, digits(5));
}

// Output register o of 32 lines from the stream registers.
template <int o>
inline void store_line_bytes(char* out, const __m512i* s) {
  constexpr int a = layout.first[o];
  const __m512i bytes = _mm512_permutex2var_epi8(s[a], load(layout.gather[o]), s[a + 1]);
  _mm512_storeu_si512(out + 64 * o, _mm512_add_epi8(bytes, load(layout.add[o])));
}

// The 32 lines of v0 (the first 16) and v1, all on the fast path.
inline char* lines32(char* out, __m512 v0, __m512 v1) {
  __m512i s[6];
  stream16(v0, s);
  stream16(v1, s + 3);
  store_line_bytes<0>(out, s);
  store_line_bytes<1>(out, s);
  store_line_bytes<2>(out, s);
  store_line_bytes<3>(out, s);
  store_line_bytes<4>(out, s);
  store_line_bytes<5>(out, s);
  store_line_bytes<6>(out, s);
  return out + 448;
}

}  // namespace field_avx512
#endif

}  // namespace dmatrix
