/*
 * Exact reference arithmetic on floats, built on vectors of 32-bit limbs. For formatting, expand
 * writes a float as m·2^e in exact decimal: m is multiplied by a table entry, 2^e or 5^-e, and the
 * result is read with -e digits after the point. format_expansion then cuts that to 17 significant
 * digits, rounds at the wanted decimal and pads to the width. For scanning, scan_real splits out
 * sign, digits, point and exponent, and decimal_to_float_bits divides the exact fraction num/den
 * in binary to get a 24-bit mantissa and its scale. scan_int, decimal_of and add_small are
 * standalone exact helpers.
 */
#include "reference.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace dmatrix::ref {

namespace {

// ===========================================================================
// Decimal big integers, base 10^9, little endian (for formatting).

constexpr std::uint32_t base10 = 1000000000u;

using dec = std::vector<std::uint32_t>;

// Multiplies in place. Each limb is below 10^9, so limb·m + carry fits in 64 bits. Example:
// {999999999} times 2 gives p = 1999999998, so the limb becomes 999999998 and the carry 1 becomes
// a new top limb.
void dec_mul_small(dec& a, std::uint32_t m) {
  std::uint64_t carry = 0;
  for (auto& limb : a) {
    const std::uint64_t p = std::uint64_t{limb} * m + carry;
    limb = static_cast<std::uint32_t>(p % base10);
    carry = p / base10;
  }
  while (carry != 0) {
    a.push_back(static_cast<std::uint32_t>(carry % base10));
    carry /= base10;
  }
}

// Zero gives an empty vector, which dec_text writes as zero characters.
dec dec_from(std::uint64_t v) {
  dec a;
  while (v != 0) {
    a.push_back(static_cast<std::uint32_t>(v % base10));
    v /= base10;
  }
  return a;
}

// Decimal text of a, without leading zeros ("" for zero).
int dec_text(const std::uint32_t* limbs, int n, char* out) {
  while (n > 0 && limbs[n - 1] == 0) --n;
  // Only zero limbs, or none, means the value is zero, so nothing is written.
  if (n == 0) return 0;
  int len = 0;
  {
    // The top limb alone is written without leading zeros. Its digits come out lowest first and
    // are reversed through tmp.
    char tmp[10];
    int k = 0;
    std::uint32_t top = limbs[n - 1];
    while (top != 0) {
      tmp[k++] = static_cast<char>('0' + top % 10);
      top /= 10;
    }
    while (k > 0) out[len++] = tmp[--k];
  }
  // Every lower limb is written as exactly nine digits, zeros included. Example: limbs {5, 12}
  // give "12" then "000000005".
  for (int i = n - 2; i >= 0; --i) {
    std::uint32_t l = limbs[i];
    for (int k = 8; k >= 0; --k) {
      out[len + k] = static_cast<char>('0' + l % 10);
      l /= 10;
    }
    len += 9;
  }
  return len;
}

// 5^s for s = 0..149 and 2^e for e = 0..104, the two factors an exact
// float expansion needs.
struct tables {
  // Entries reach 5^149 because the smallest subnormal is 2^-149.
  std::vector<dec> pow5;
  // Entries reach 2^104 because the largest finite exponent field, 254, gives e = 254 - 150.
  std::vector<dec> pow2;
  tables() {
    dec p = dec_from(1);
    for (int s = 0; s <= 149; ++s) {
      pow5.push_back(p);
      dec_mul_small(p, 5);
    }
    p = dec_from(1);
    for (int e = 0; e <= 104; ++e) {
      pow2.push_back(p);
      dec_mul_small(p, 2);
    }
  }
};

// Built once, on the first call.
const tables& the_tables() {
  static const tables t;
  return t;
}

}  // namespace

// Finite values give null. With the exponent all ones, a zero payload is infinity. The single
// pattern 0xFFC00000 is told apart first, then the top payload bit splits the two other kinds.
const char* marker_of(std::uint32_t bits) {
  if (((bits >> 23) & 0xFFu) != 0xFFu) return nullptr;
  const std::uint32_t payload = bits & 0x7FFFFFu;
  if (payload == 0) return "1#INF";
  if (bits == 0xFFC00000u) return "1#IND";
  if ((payload & 0x400000u) != 0) return "1#QNAN";
  return "1#SNAN";
}

// m·2^e equals m·5^-e / 10^-e. So for e < 0 the digits are those of m·5^-e, with -e of them after
// the point; for e >= 0 they are those of m·2^e with none after it.
void expand(float v, expansion& x) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(v);
  x.neg = (bits >> 31) != 0;
  x.marker = marker_of(bits);
  x.ndigits = 0;
  x.scale = 0;
  if (x.marker != nullptr) return;
  const std::uint32_t field = (bits >> 23) & 0xFFu;
  const std::uint32_t frac = bits & 0x7FFFFFu;
  // value = m * 2^e exactly
  const std::uint64_t m = field == 0 ? frac : (frac | 0x800000u);
  const int e = field == 0 ? -149 : static_cast<int>(field) - 150;
  // Plus and minus zero leave ndigits at 0. The sign stays in neg, but the formatter writes no
  // minus without digits.
  if (m == 0) return;
  const dec& factor = e >= 0 ? the_tables().pow2[static_cast<std::size_t>(e)]
                             : the_tables().pow5[static_cast<std::size_t>(-e)];
  // A 24-bit m times 5^149 has about 112 decimal digits, 13 limbs, well inside 20.
  std::uint32_t limbs[20] = {};
  int n = 0;
  std::uint64_t carry = 0;
  for (const std::uint32_t f : factor) {
    const std::uint64_t p = std::uint64_t{f} * m + carry;
    limbs[n++] = static_cast<std::uint32_t>(p % base10);
    carry = p / base10;
  }
  while (carry != 0) {
    limbs[n++] = static_cast<std::uint32_t>(carry % base10);
    carry /= base10;
  }
  x.ndigits = dec_text(limbs, n, x.digits);
  x.scale = e >= 0 ? 0 : -e;
}

std::size_t format_expansion(const expansion& x, int width, int decimals, char* out) {
  const int P = decimals;
  // Step 2.2.1: at most 17 significant digits, the 17th rounded up when the
  // 18th is 5 or more, every later digit written as 0.
  char d[140];
  // The expansion has at most about 113 digits, so one more digit from the carry still fits.
  int nd = 0;
  if (x.marker == nullptr) {
    nd = x.ndigits;
    std::memcpy(d, x.digits, static_cast<std::size_t>(nd));
    // Example: the digits 1234567890123456785 become 1234567890123456800. nd is unchanged, so with
    // the same scale the magnitude stays right.
    if (nd > 17) {
      const bool up = d[17] >= '5';
      for (int i = 17; i < nd; ++i) d[i] = '0';
      if (up) {
        int i = 16;
        while (i >= 0 && d[i] == '9') d[i--] = '0';
        if (i >= 0) {
          ++d[i];
        } else {  // 99...9 became 100...0: one digit more
          // When every kept digit is 9 and rounds up, the string grows by one. Scale is unchanged,
          // so the integer part gains a digit.
          std::memmove(d + 1, d, static_cast<std::size_t>(nd));
          d[0] = '1';
          ++nd;
        }
      }
    }
  }

  // The digits before the point and the digits after it (as many as the
  // rounding needs: P + 1, zeros beyond the expansion).
  char keep[200];  // integer digits then P decimals, before rounding
  int klen = 0;
  char next = '0';  // the digit after the P-th decimal
  // The marker's first character becomes the integer part and the rest become decimals, padded
  // with '0'. Example: "1#INF" with P = 3 keeps "1#IN". The next byte, 'F', is at least '5', so
  // 'N' steps to 'O' and the result is "1.#IO".
  if (x.marker != nullptr) {
    const char* mk = x.marker;
    const int mlen = static_cast<int>(std::strlen(mk));
    keep[klen++] = mk[0];
    for (int i = 0; i <= P; ++i) {
      const char c = 1 + i < mlen ? mk[1 + i] : '0';
      if (i < P) keep[klen++] = c;
      else next = c;
    }
  } else {
    // Example: 0.75 is held as the digits "75" with scale 2, so intdigits is 0 and the integer
    // part is "0". With P = 1 the kept decimal is '7' and the next digit is '5', which rounds up
    // to 0.8.
    const int intdigits = nd - x.scale;  // may be <= 0
    if (intdigits <= 0) {
      keep[klen++] = '0';
    } else {
      for (int i = 0; i < intdigits; ++i) keep[klen++] = i < nd ? d[i] : '0';
    }
    for (int i = 0; i <= P; ++i) {
      // i-th decimal (0-based) is digit index intdigits + i of d
      const int idx = intdigits + i;
      const char c = (idx >= 0 && idx < nd) ? d[idx] : '0';
      if (i < P) keep[klen++] = c;
      else next = c;
    }
  }

  // Step 2.2.2: round at the P-th decimal, up when the next digit is 5 or
  // more (byte comparison, so markers round "as if digits").
  if (next >= '5') {
    // The carry runs left through the nines. If it passes every digit, a leading '1' is added and
    // ilen grows by one: 9.99 rounded at P = 2 gives 10.00.
    int i = klen - 1;
    while (i >= 0 && keep[i] == '9') keep[i--] = '0';
    if (i >= 0) {
      ++keep[i];
    } else {
      std::memmove(keep + 1, keep, static_cast<std::size_t>(klen));
      keep[0] = '1';
      ++klen;
    }
  }

  // Steps 2.2.3 to 2.2.5.
  char body[220];
  int len = 0;
  // A minus sign is written for markers and nonzero values; minus zero comes out unsigned.
  const bool negative_value = x.neg && (x.marker != nullptr || nd > 0);
  if (negative_value) body[len++] = '-';
  const int ilen = klen - P;
  for (int i = 0; i < ilen; ++i) body[len++] = keep[i];
  body[len++] = '.';
  for (int i = ilen; i < klen; ++i) body[len++] = keep[i];
  std::size_t o = 0;
  // Spaces pad on the left up to width. A longer body is written whole, not cut.
  for (int i = len; i < width; ++i) out[o++] = ' ';
  std::memcpy(out + o, body, static_cast<std::size_t>(len));
  return o + static_cast<std::size_t>(len);
}

std::string format_fixed(float v, int width, int decimals) {
  expansion x;
  expand(v, x);
  char buf[256];
  const std::size_t n = format_expansion(x, width, decimals, buf);
  return std::string(buf, n);
}

// ===========================================================================
// Binary big integers, base 2^32, little endian (for scanning).

namespace {

using big = std::vector<std::uint32_t>;

// Removes zero top limbs, so zero is the empty vector and big_cmp can compare sizes first.
void trim(big& a) {
  while (!a.empty() && a.back() == 0) a.pop_back();
}

// Sets a to a·m + add. On an empty a, add alone becomes the first limb, so digits can be fed one
// at a time from nothing: "12" gives {1}, then {12}.
void big_mul_add(big& a, std::uint32_t m, std::uint32_t add) {
  std::uint64_t carry = add;
  for (auto& limb : a) {
    const std::uint64_t p = std::uint64_t{limb} * m + carry;
    limb = static_cast<std::uint32_t>(p);
    carry = p >> 32;
  }
  if (carry != 0) a.push_back(static_cast<std::uint32_t>(carry));
}

// Prepends s/32 zero limbs, then shifts by the remaining bits. The shift of zero bits is handled
// apart, since a shift by 32 is undefined.
big big_shl(const big& a, int s) {
  if (a.empty()) return a;
  big r(static_cast<std::size_t>(s / 32), 0u);
  const int b = s % 32;
  std::uint32_t carry = 0;
  for (const std::uint32_t limb : a) {
    r.push_back(b == 0 ? limb : ((limb << b) | carry));
    carry = b == 0 ? 0 : (limb >> (32 - b));
  }
  if (carry != 0) r.push_back(carry);
  return r;
}

// Sizes decide first, which holds only for trimmed inputs. Every producer in this section keeps
// its top limb nonzero.
int big_cmp(const big& a, const big& b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (std::size_t i = a.size(); i-- > 0;) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

// Requires a >= b. The result is trimmed so it can be compared again at once.
void big_sub(big& a, const big& b) {  // a -= b, a >= b
  std::uint64_t borrow = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const std::uint64_t sub = (i < b.size() ? b[i] : 0u) + borrow;
    const std::uint64_t cur = a[i];
    if (cur >= sub) {
      a[i] = static_cast<std::uint32_t>(cur - sub);
      borrow = 0;
    } else {
      a[i] = static_cast<std::uint32_t>((cur + (std::uint64_t{1} << 32)) - sub);
      borrow = 1;
    }
  }
  trim(a);
}

// Example: {0, 1} has bit length 33.
int big_bitlen(const big& a) {
  if (a.empty()) return 0;
  return 32 * static_cast<int>(a.size() - 1) + static_cast<int>(std::bit_width(a.back()));
}

bool is_ws(unsigned char c) { return c == 0x20 || (c >= 0x09 && c <= 0x0D); }
bool is_dig(unsigned char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::uint32_t decimal_to_float_bits(bool neg, std::string_view digits, long long exp10) {
  const std::uint32_t sign = neg ? 0x80000000u : 0u;
  const std::uint32_t inf = 0x7F800000u;
  std::size_t first = 0;
  while (first < digits.size() && digits[first] == '0') ++first;
  digits.remove_prefix(first);
  // All-zero digits give zero with its sign.
  if (digits.empty()) return sign;  // zero, with its sign
  const long long n = static_cast<long long>(digits.size());
  // value in [10^(n-1+exp10), 10^(n+exp10))
  if (n - 1 + exp10 >= 39) return sign | inf;  // >= 1e39 > 2^128
  if (n + exp10 <= -46) return sign;           // < 1e-46 < 2^-150
  // value = num / den exactly
  big num;
  // num/den is the exact value: the digits times 10^exp10, or divided by 10^-exp10.
  for (const char c : digits) big_mul_add(num, 10, static_cast<std::uint32_t>(c - '0'));
  big den{1u};
  for (long long i = 0; i < exp10; ++i) big_mul_add(num, 10, 0);
  for (long long i = 0; i < -exp10; ++i) big_mul_add(den, 10, 0);

  // k = floor(log2(value)): 2^k <= value < 2^(k+1)
  int k = big_bitlen(num) - big_bitlen(den);
  {
    // Bit lengths give floor(log2) or one more, and this comparison settles which. Example: 3/1
    // gives 2 - 1 = 1, and 3 >= 2 keeps k = 1. 1/3 gives 1 - 2 = -1, and 2 < 3 lowers k to -2.
    const bool ge = k >= 0 ? big_cmp(num, big_shl(den, k)) >= 0
                           : big_cmp(big_shl(num, -k), den) >= 0;
    if (!ge) --k;
  }
  if (k >= 128) return sign | inf;
  // quantum of the floats around the value: 2^t
  const int t = std::max(k, -126) - 23;
  big a = t < 0 ? big_shl(num, -t) : num;
  const big b = t > 0 ? big_shl(den, t) : den;
  // M = floor(a / b) < 2^24, a keeps the remainder
  std::uint64_t M = 0;
  // Long division one bit at a time: a shrinks to the remainder while M gathers the quotient.
  for (int bit = 24; bit >= 0; --bit) {
    const big bs = big_shl(b, bit);
    if (big_cmp(a, bs) >= 0) {
      big_sub(a, bs);
      M |= std::uint64_t{1} << bit;
    }
  }
  // nearest; an exact half keeps the smaller magnitude
  if (big_cmp(big_shl(a, 1), b) > 0) ++M;
  // The value read is M * 2^t exactly.  Encode.
  int tt = t;
  // Rounding up from 2^24 - 1 gives 2^24, which is halved by raising the exponent.
  if (M == (std::uint64_t{1} << 24)) {
    M >>= 1;
    ++tt;
  }
  // The value rounded to zero below the smallest subnormal.
  if (M == 0) return sign;
  // M below 2^23 needs t = -149, where it is the fraction field itself and the exponent field is
  // 0.
  if (M < (std::uint64_t{1} << 23)) {
    // only possible at the subnormal scale
    return sign | static_cast<std::uint32_t>(M);
  }
  // Example: 1.0 gives k = 0, t = -23 and M = 2^23, so the field is 127.
  const int field = tt + 150;  // M in [2^23, 2^24): value = 1.f * 2^(tt+23)
  // Reached when rounding pushes k = 127 up to 2^128.
  if (field >= 255) return sign | inf;
  return sign | (static_cast<std::uint32_t>(field) << 23) |
         static_cast<std::uint32_t>(M - (std::uint64_t{1} << 23));
}

// Leading whitespace is skipped. Without digits, ok stays false, but consumed still counts a sign
// or point already read. An 'e' with no digits after it is consumed and counts as exponent 0.
real_result scan_real(const unsigned char* p, std::size_t n) {
  real_result r;
  std::size_t i = 0;
  while (i < n && is_ws(p[i])) ++i;
  const std::size_t limit = std::min(n, i + 349);  // at most 349 token bytes
  bool neg = false;
  if (i < limit && (p[i] == '+' || p[i] == '-')) {
    neg = p[i] == '-';
    ++i;
  }
  std::string digits;
  long long frac_digits = 0;
  bool point = false;
  while (i < limit) {
    if (is_dig(p[i])) {
      digits.push_back(static_cast<char>(p[i]));
      if (point) ++frac_digits;
      ++i;
    } else if (p[i] == '.' && !point) {
      point = true;
      ++i;
    } else {
      break;
    }
  }
  if (digits.empty()) {
    r.consumed = i;
    return r;
  }
  long long e = 0;
  if (i < limit && (p[i] == 'e' || p[i] == 'E')) {
    ++i;
    bool eneg = false;
    if (i < limit && (p[i] == '+' || p[i] == '-')) {
      eneg = p[i] == '-';
      ++i;
    }
    while (i < limit && is_dig(p[i])) {
      // saturate far beyond anything that can matter (|value| decided by
      // the range checks in decimal_to_float_bits)
      if (e < 1000000000000LL) e = e * 10 + (p[i] - '0');
      ++i;
    }
    if (eneg) e = -e;
  }
  r.ok = true;
  r.consumed = i;
  // Example: "12.5e1" has the digits "125", one fraction digit and e = 1, so exp10 is 0 and the
  // value is 125.
  r.bits = decimal_to_float_bits(neg, digits, e - frac_digits);
  return r;
}

// Unlike scan_real, there is no cap on the digits. The value wraps modulo 2^32: "4294967297" reads
// 1, "-1" reads -1 and "2147483648" reads INT32_MIN.
int_result scan_int(const unsigned char* p, std::size_t n) {
  int_result r;
  std::size_t i = 0;
  while (i < n && is_ws(p[i])) ++i;
  bool neg = false;
  if (i < n && (p[i] == '+' || p[i] == '-')) {
    neg = p[i] == '-';
    ++i;
  }
  bool any = false;
  std::uint64_t acc = 0;  // kept modulo 2^32
  while (i < n && is_dig(p[i])) {
    acc = (acc * 10 + static_cast<std::uint64_t>(p[i] - '0')) % (std::uint64_t{1} << 32);
    any = true;
    ++i;
  }
  r.consumed = i;
  // Without digits, consumed still counts the whitespace and any sign.
  if (!any) return r;
  const std::uint64_t w = neg ? ((std::uint64_t{1} << 32) - acc) % (std::uint64_t{1} << 32) : acc;
  r.ok = true;
  r.value = static_cast<std::int32_t>(static_cast<std::uint32_t>(w));
  return r;
}

// The exact decimal of m·2^e, with scale digits after the point. Zero gives "0".
exact_decimal decimal_of(std::uint64_t m, int e) {
  dec a = dec_from(m);
  exact_decimal r;
  if (e >= 0) {
    for (int i = 0; i < e; ++i) dec_mul_small(a, 2);
  } else {
    for (int i = 0; i < -e; ++i) dec_mul_small(a, 5);
    r.scale = -e;
  }
  char buf[400];
  const int len = dec_text(a.data(), static_cast<int>(a.size()), buf);
  r.digits = len == 0 ? std::string("0") : std::string(buf, static_cast<std::size_t>(len));
  return r;
}

// Only the sign of delta is used: the digits go up or down by exactly one. Examples: "999" becomes
// "1000", and "100" becomes "99" once leading zeros are stripped.
std::string add_small(const std::string& digits, int delta) {
  std::string s = digits;
  if (delta > 0) {
    int i = static_cast<int>(s.size()) - 1;
    while (i >= 0 && s[static_cast<std::size_t>(i)] == '9') s[static_cast<std::size_t>(i--)] = '0';
    if (i >= 0) ++s[static_cast<std::size_t>(i)];
    else s.insert(s.begin(), '1');
  } else if (delta < 0) {
    // An all-zero string is returned unchanged rather than going below zero.
    if (s.find_first_not_of('0') == std::string::npos) return s;
    int i = static_cast<int>(s.size()) - 1;
    while (s[static_cast<std::size_t>(i)] == '0') s[static_cast<std::size_t>(i--)] = '9';
    --s[static_cast<std::size_t>(i)];
    const std::size_t nz = s.find_first_not_of('0');
    s = nz == std::string::npos ? std::string("0") : s.substr(nz);
  }
  return s;
}

}  // namespace dmatrix::ref
