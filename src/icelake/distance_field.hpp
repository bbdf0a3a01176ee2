// The distance field of 32 lines at once with AVX-512 (F, BW, DQ, VBMI):
// for 32 distances on the fast path of format_distance_fast (non-negative
// and below 10^6) whose decimals do not round up into the whole part, the
// 32 lines of dmatrix.txt, each the field format_fixed(v, 12, 5) and the
// line end CR LF, 32 shortest lines in seven whole-register stores.
// Compiled only for x86-64 (see CMakeLists.txt); callers make sure the
// processor has the features.
//
// How the characters come out, per line: the whole part ip and the five
// decimals q (as in format_distance_fast: q is the fraction times 10^5
// rounded half up), then six pairs of digits below 100,
// XH XL YH (ip) and YL ZH ZL (q), all in single precision where every
// step is exact: the floors come from sums and products rounded down
// (the embedded rounding of AVX-512), the remainders from fused
// multiply-adds.  A pair is a code into two 128-byte tables, its two
// characters, looked up with byte permutes; the codes above 99 carry the
// leading blanks of the whole part, the point and the line end.  The
// codes are regathered by groups of whole lines, the characters looked up
// once a group, and each output register is then one byte permute of its
// group's characters.

#pragma once

#include <cstdint>

#include "dmatrix_file.hpp"

#if defined(__AVX512F__) && defined(__AVX512BW__) && defined(__AVX512DQ__) && defined(__AVX512VBMI__)
#include "x86_intrinsics.hpp"
#define DMATRIX_FIELD_ICELAKE 1
#endif

namespace dmatrix::icelake {

#if defined(DMATRIX_FIELD_ICELAKE)

// Every line here is the shortest a distance line can be, its field of 12
// characters and CR LF, and 32 of them fill `outputs` whole registers.
inline constexpr int line_size = static_cast<int>(shortest_line);
inline constexpr int lines32_size = 32 * line_size;
inline constexpr int outputs = lines32_size / 64;
static_assert(lines32_size % 64 == 0, "32 lines are whole registers");

// The largest single below 10^6 (999999.9375): the fast path is the bit
// patterns from +0 up to this one.
inline constexpr std::uint32_t fast_limit = 0x497423FFu;

// The two characters of a pair code: 0..99 the two digits; 100 two
// blanks and 101..109 a blank and the digit v - 100 (a pair of leading
// digits, the first or both zero, is its value plus 100); 110..119 a blank
// and the digit v - 110 (the last pair of the whole part below 10); 120
// the point; 121 CR LF.
inline constexpr int code_leading = 100;
inline constexpr int code_last_alone = 110;
inline constexpr int code_point = 120;
inline constexpr int code_line_end = 121;

// Byte positions of the 32 lines, computed once by the compiler.  The
// pairs of a half (16 lines) arrive packed in bytes: XH XL YH YL of four
// lines per 128-bit lane in one register, ZH ZL of both halves in another
// (see pairs16 and make_codes).  They are regathered into four groups of
// lines, every code of a line side by side (lines 0-9, 9-18, 18-27,
// 27-31: the lines of two output registers, one for the last), with the
// codes of the point and the line end in the last two bytes; the
// characters of a group are looked up in place, and each output register
// then takes its 64 bytes from the two characters of one group.
inline constexpr int group_first[5] = {0, 9, 18, 27, 32};
inline constexpr int group_of_output[outputs] = {0, 0, 1, 1, 2, 2, 3};

// Whether each output register's lines are in its group, and each group's
// codes (six a line) leave its last two bytes to the point and line end.
constexpr bool groups_hold_outputs() {
  for (int o = 0; o < outputs; ++o) {
    const int g = group_of_output[o];
    if (64 * o / line_size < group_first[g] || (64 * o + 63) / line_size > group_first[g + 1])
      return false;
  }
  for (int g = 0; g < 4; ++g) {
    if (6 * (group_first[g + 1] - group_first[g] + 1) > 62) return false;
  }
  return group_first[4] == 32;
}
static_assert(groups_hold_outputs());

struct tables {
  alignas(64) std::uint8_t tens[128];      // first character of each code
  alignas(64) std::uint8_t ones[128];      // second character
  alignas(64) std::uint8_t gather[4][64];  // codes of a group from the X-and-Y register of its half
                                           // and Z, and the constants where nothing is taken
  alignas(64) std::uint8_t gather_1[64];  // codes of group 1 from the second half's X and Y
  alignas(64) std::uint8_t pick[outputs][64];  // characters of an output register from its group's two
  std::uint64_t taken[4];                 // bytes of gather[g] taken from the registers
  std::uint64_t taken_1;                  // bytes of gather_1 taken
};

// Where a pair code of line `line` (0..31) and kind (0 XH, 1 XL, 2 YH,
// 3 YL, 4 ZH, 5 ZL) arrives: in the X-and-Y register of the line's half
// (0..63), or in Z (64..127).
constexpr int arrival(int line, int kind) {
  const int half = line / 16;
  const int l = line % 16;
  if (kind < 4) return 16 * (l / 4) + 8 * (kind / 2) + 2 * (l % 4) + kind % 2;
  return 64 + 16 * (l / 4) + 8 * half + 2 * (l % 4) + kind % 2;
}

constexpr tables make_tables() {
  tables t{};
  for (int v = 0; v < 128; ++v) {
    std::uint8_t a = 0, c = 0;
    if (v < 100) {
      a = static_cast<std::uint8_t>('0' + v / 10);
      c = static_cast<std::uint8_t>('0' + v % 10);
    } else if (v == code_leading) {
      a = c = ' ';
    } else if (v < code_last_alone) {
      a = ' ';
      c = static_cast<std::uint8_t>('0' + v - code_leading);
    } else if (v < code_point) {
      a = ' ';
      c = static_cast<std::uint8_t>('0' + v - code_last_alone);
    } else if (v == code_point) {
      a = c = '.';
    } else if (v == code_line_end) {
      a = '\r';
      c = '\n';
    }
    t.tens[v] = a;
    t.ones[v] = c;
  }
  // Group g: line group_first[g] + s has its six codes at 6s..6s+5; the
  // point's code at 62, the line end's at 63.
  for (int g = 0; g < 4; ++g) {
    const int half = group_first[g] / 16;
    for (int i = 0; i < 64; ++i) {
      const std::uint64_t bit = std::uint64_t{1} << i;
      const int s = i / 6;
      const int kind = i % 6;
      const int line = group_first[g] + s;
      if (i == 62) {
        t.gather[g][i] = code_point;
      } else if (i == 63) {
        t.gather[g][i] = code_line_end;
      } else if (i < 60 && line <= group_first[g + 1] && line < 32) {
        if (kind >= 4 || line / 16 == half) {
          t.gather[g][i] = static_cast<std::uint8_t>(arrival(line, kind));
          t.taken[g] |= bit;
        } else {
          t.gather_1[i] = static_cast<std::uint8_t>(arrival(line, kind));
          t.taken_1 |= bit;
        }
      }
    }
  }
  // The bytes of a line: which code (0..5 the pairs, 6 the point, 7 the
  // line end) and which of its characters.
  constexpr int pair[] = {0, 0, 1, 1, 2, 2, 6, 3, 3, 4, 5, 5, 7, 7};
  constexpr bool tens_of[] = {true, false, true, false, true, false, true,
                              true, false, false, true, false, true, false};
  static_assert(sizeof pair / sizeof pair[0] == line_size);
  static_assert(sizeof tens_of / sizeof tens_of[0] == line_size);
  for (int o = 0; o < outputs; ++o) {
    const int g = group_of_output[o];
    for (int i = 0; i < 64; ++i) {
      const int b = 64 * o + i;
      const int line = b / line_size;
      const int pos = b % line_size;
      const int kind = pair[pos];
      const int code = kind < 6 ? 6 * (line - group_first[g]) + kind : 56 + kind;
      t.pick[o][i] = static_cast<std::uint8_t>(code + (tens_of[pos] ? 0 : 64));
    }
  }
  return t;
}

inline constexpr tables layout = make_tables();

inline __mmask16 fast16(__m512 v) {
  return _mm512_cmple_epu32_mask(_mm512_castps_si512(v), _mm512_set1_epi32(static_cast<int>(fast_limit)));
}

// Values from 100 up to the largest single below 10^5, as bit patterns:
// their whole parts have five digits at most and three at least, so the
// first pair always has its leading blank and the last never, which
// spares the lines of such values two comparisons and two steps each.
// Most distances of points spread over some thousands of units are there.
inline constexpr std::uint32_t mid_low = 0x42C80000u;
inline constexpr std::uint32_t mid_high = 0x47C34FFFu;

inline __mmask16 mid16(__m512 v) {
  const __m512i above =
      _mm512_sub_epi32(_mm512_castps_si512(v), _mm512_set1_epi32(static_cast<int>(mid_low)));
  return _mm512_cmple_epu32_mask(above, _mm512_set1_epi32(static_cast<int>(mid_high - mid_low)));
}

// Whether all 32 values of v0 and v1 are there.
inline bool mid32(__m512 v0, __m512 v1) { return (mid16(v0) & mid16(v1)) == 0xFFFF; }

inline __m512i load(const std::uint8_t* table) { return _mm512_load_si512(table); }

// The six pair codes of 16 lines: XH XL YH YL in bytes, four lines of
// each 128-bit lane their XH XL words then their YH YL words; ZH ZL, the
// low bytes of 32-bit lanes.  Returns the lanes whose decimals round up
// to 10^5, which would carry into the whole part: those lines are left to
// the caller (only values below 64 can carry), so that the whole part is
// the floor alone and everything after it need not wait on the rounding.
// With `mid`, every value must be one of mid16's, and none is returned:
// from 64 up the last place of a single is at least 2^-17, so a fraction
// is at most 1 - 2^-17 and its decimals round to 99999 at most.
template <bool mid>
inline __mmask16 pairs16(__m512 v, __m512i& xy, __m512i& z) {
  constexpr int down = _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC;
  const auto splat = [](float f) { return _mm512_set1_ps(f); };
  // x + 2^23 rounded down is 2^23 + floor(x) for 0 <= x < 2^23: every
  // integer there is a single, and nothing between them.
  const __m512 magic = splat(8388608.0f);
  // The fraction in one step (x less its floor, exact), the whole part
  // from it, also exact.
  const __m512 frac = _mm512_reduce_ps(v, down);
  const __m512 ip = _mm512_sub_ps(v, frac);
  // frac * 10^5 + 0.5 rounded down once: below 2^24, so its floor is the
  // floor of the exact value, the decimals rounded half up.  q is kept
  // 256 times over, which costs nothing here and saves a product below
  // (the quotients of q take their inverses 256 times smaller, the same
  // products exactly).
  const __m512 e5 = splat(100000.0f);
  const __m512 qy = _mm512_fmadd_round_ps(frac, e5, splat(0.5f), down);
  const __m512 q256 = _mm512_fmadd_ps(_mm512_add_round_ps(qy, magic, down), splat(256.0f),
                                      splat(-256.0f * 8388608.0f));
  // The quotient of an integer n by d: n times 1/d rounded up by three
  // units, plus 2^23, rounded down once, is 2^23 + floor(n / d): that
  // excess, 2e-7 to 4e-7 relative, stays under 1/n for every n here
  // (below 10^6, 10^4, 10^5, 10^3), so nothing reaches the next multiple.
  // The remainders are exact.
  const auto quotient = [&](__m512 n, std::uint32_t inverse) {
    const __m512 c = _mm512_castsi512_ps(_mm512_set1_epi32(static_cast<int>(inverse)));
    return _mm512_sub_ps(_mm512_fmadd_round_ps(n, c, magic, down), magic);
  };
  const __m512 xh = quotient(ip, 0x38D1B71Au);  // 1e-4
  const __m512 r1 = _mm512_fnmadd_ps(xh, splat(10000.0f), ip);
  const __m512 xl = quotient(r1, 0x3C23D70Du);  // 1e-2
  // Below 2^-8 of the exponent field: the inverse divided by 256.
  constexpr std::uint32_t by256 = 8u << 23;
  const __m512 yl = quotient(q256, 0x3A831272u - by256);  // 1e-3
  const __m512 r2_256 = _mm512_fnmadd_ps(yl, splat(256000.0f), q256);
  const __m512 zh = quotient(r2_256, 0x3C23D70Du - by256);  // 1e-2
  // Two codes a word, the first in the low byte, each word below 2^16 and
  // so exact: XH + 256 XL, YH + 256 YL with YH = r1 - 100 XL, and
  // ZH + 256 ZL = 256 r2 - 25599 ZH.
  __m512 w1 = _mm512_fmadd_ps(xl, splat(256.0f), xh);
  __m512 w2 = _mm512_fnmadd_ps(xl, splat(100.0f), _mm512_fmadd_ps(yl, splat(256.0f), r1));
  const __m512 w3 = _mm512_fmadd_ps(zh, splat(-25599.0f), r2_256);
  // Leading blanks of the whole part, from its size alone.
  const auto blank = [&](__m512 w, float below, int add) {
    return _mm512_mask_add_ps(w, _mm512_cmp_ps_mask(ip, splat(below), _CMP_LT_OQ), w,
                              splat(static_cast<float>(add)));
  };
  if constexpr (mid) {
    w1 = _mm512_add_ps(blank(w1, 1000.0f, 256 * code_leading),
                       splat(static_cast<float>(code_leading)));
  } else {
    w1 = blank(blank(w1, 100000.0f, code_leading), 1000.0f, 256 * code_leading);
    w2 = blank(w2, 10.0f, code_last_alone);
  }
  xy = _mm512_packus_epi32(_mm512_cvttps_epi32(w1), _mm512_cvttps_epi32(w2));
  z = _mm512_cvttps_epi32(w3);
  if constexpr (mid) return 0;
  return _mm512_cmp_ps_mask(qy, e5, _CMP_GE_OQ);
}

// A mask from the table in memory, one load, rather than built from an
// immediate in general registers each time as the compiler would.
inline __mmask64 load_mask(const std::uint64_t& bits) {
  __mmask64 k;
  __asm__("kmovq %1, %0" : "=k"(k) : "m"(bits));
  return k;
}

// The pair codes of 32 lines: those of v0 (the first 16) and v1.  Making
// them is a long chain of dependent steps and laying them out is a
// shorter one that mostly waits on the shuffle unit, so a caller that
// makes the codes of the next 32 lines before it lays out these keeps
// both at work (about a fifth faster than one after the other).
struct codes32 {
  __m512i xy0, xy1, z;
};

// The codes of v0 and v1 in c; whether they are the lines of all 32
// values, that is, whether every value is on the fast path and none has
// decimals that round up into its whole part.  When not, the codes are of
// no use, and the caller writes these lines another way.  With `mid`, the
// caller has made sure with mid32 that every value is one of mid16's.
template <bool mid>
inline bool make_codes(__m512 v0, __m512 v1, codes32& c) {
  __m512i z0, z1;
  const __mmask16 carry0 = pairs16<mid>(v0, c.xy0, z0);
  const __mmask16 carry1 = pairs16<mid>(v1, c.xy1, z1);
  c.z = _mm512_packus_epi32(z0, z1);
  if constexpr (mid) return true;  // on the fast path, and none can carry
  return (fast16(v0) & fast16(v1) & static_cast<__mmask16>(~(carry0 | carry1))) == 0xFFFF;
}

// make_codes with the shorter lines where all 32 values allow them.
inline bool make_codes(__m512 v0, __m512 v1, codes32& c) {
  return mid32(v0, v1) ? make_codes<true>(v0, v1, c) : make_codes<false>(v0, v1, c);
}

// The same for d[0..32), on a 64-byte boundary, as the shared pair loop
// takes them.
inline bool make_codes(const float* d, codes32& c) {
  return make_codes(_mm512_load_ps(d), _mm512_load_ps(d + 16), c);
}

// The 32 lines of the codes c at out; returns out + lines32_size.
inline char* lay_out(char* out, const codes32& c) {
  static_assert(outputs == 7, "the stores below, two a group and one for the last");
  const __m512i tens_lo = load(layout.tens);
  const __m512i tens_hi = load(layout.tens + 64);
  const __m512i ones_lo = load(layout.ones);
  const __m512i ones_hi = load(layout.ones + 64);
  const auto group = [&](int g, __m512i xy) {
    return _mm512_mask2_permutex2var_epi8(xy, load(layout.gather[g]), load_mask(layout.taken[g]),
                                          c.z);
  };
  const __m512i c0 = group(0, c.xy0);
  const __m512i c1 = _mm512_mask_permutexvar_epi8(group(1, c.xy0), load_mask(layout.taken_1),
                                                  load(layout.gather_1), c.xy1);
  const __m512i c2 = group(2, c.xy1);
  const __m512i c3 = group(3, c.xy1);
  // The characters of group c (first ones, second ones), and output
  // register o taken from them: its index counts the first ones 0..63 and
  // the second ones 64..127.
  __m512i first, second;
  const auto look_up = [&](__m512i codes) {
    first = _mm512_permutex2var_epi8(tens_lo, codes, tens_hi);
    second = _mm512_permutex2var_epi8(ones_lo, codes, ones_hi);
  };
  const auto put = [&](int o) {
    _mm512_storeu_si512(out + 64 * o,
                        _mm512_permutex2var_epi8(first, load(layout.pick[o]), second));
  };
  look_up(c0);
  put(0);
  put(1);
  look_up(c1);
  put(2);
  put(3);
  look_up(c2);
  put(4);
  put(5);
  look_up(c3);
  put(6);
  return out + lines32_size;
}

#endif

}  // namespace dmatrix::icelake
