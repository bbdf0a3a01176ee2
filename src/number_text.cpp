#include "number_text.hpp"

#include <bit>
#include <cstring>

namespace dmatrix {

namespace {

constexpr std::array<std::uint32_t, 10000> make_quads() {
  std::array<std::uint32_t, 10000> quads{};
  for (std::uint32_t n = 0; n < 10000; ++n) {
    quads[n] = ('0' + n / 1000) | ('0' + n / 100 % 10) << 8 | ('0' + n / 10 % 10) << 16 |
               ('0' + n % 10) << 24;
  }
  return quads;
}

constexpr std::array<std::uint64_t, 65536> make_heads() {
  std::array<std::uint64_t, 65536> heads{};
  for (std::uint32_t n = 0; n < heads.size(); ++n) heads[n] = whole_head(n);
  return heads;
}

}  // namespace

constexpr std::array<std::uint32_t, 10000> digit_quads = make_quads();
constexpr std::array<std::uint64_t, 65536> whole_heads = make_heads();

namespace {

// ---------------------------------------------------------------------------
// Scanning

inline bool is_space(int c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }
inline bool is_digit(int c) { return c >= '0' && c <= '9'; }

inline void skip_space(source& in) {
  for (;;) {
    if (in.cur == in.end && peek(in) < 0) return;
    if (!is_space(*in.cur)) return;
    ++in.cur;
  }
}

// A small unsigned integer of fixed capacity, for the exact conversion of
// decimals that the fast path cannot settle.  The range checks in
// `decimal_to_float` keep every value below 2^1536.
struct big {
  static constexpr int cap = 52;
  std::uint32_t limb[cap];
  int len = 0;  // limbs in use; the top one is non-zero

  void mul_add(std::uint32_t m, std::uint32_t add) {
    std::uint64_t carry = add;
    for (int i = 0; i < len; ++i) {
      const std::uint64_t p = std::uint64_t{limb[i]} * m + carry;
      limb[i] = static_cast<std::uint32_t>(p);
      carry = p >> 32;
    }
    if (carry != 0) limb[len++] = static_cast<std::uint32_t>(carry);
  }

  void mul_pow10(int e) {
    for (; e >= 9; e -= 9) mul_add(1000000000u, 0);
    static constexpr std::uint32_t small[9] = {1,      10,      100,      1000,     10000,
                                               100000, 1000000, 10000000, 100000000};
    if (e > 0) mul_add(small[e], 0);
  }

  int bits() const {
    return len == 0 ? 0 : 32 * (len - 1) + static_cast<int>(std::bit_width(limb[len - 1]));
  }
};

big shifted(const big& a, int s) {
  big r;
  if (a.len == 0) return r;
  const int words = s / 32;
  const int rem = s % 32;
  for (int i = 0; i < words; ++i) r.limb[i] = 0;
  std::uint32_t carry = 0;
  for (int i = 0; i < a.len; ++i) {
    r.limb[i + words] = (a.limb[i] << rem) | carry;
    carry = rem == 0 ? 0 : a.limb[i] >> (32 - rem);
  }
  r.len = a.len + words;
  if (carry != 0) r.limb[r.len++] = carry;
  return r;
}

int compare(const big& a, const big& b) {
  if (a.len != b.len) return a.len < b.len ? -1 : 1;
  for (int i = a.len - 1; i >= 0; --i) {
    if (a.limb[i] != b.limb[i]) return a.limb[i] < b.limb[i] ? -1 : 1;
  }
  return 0;
}

void subtract(big& a, const big& b) {  // a -= b, with a >= b
  std::int64_t borrow = 0;
  for (int i = 0; i < a.len; ++i) {
    std::int64_t d = std::int64_t{a.limb[i]} - (i < b.len ? b.limb[i] : 0) - borrow;
    borrow = d < 0;
    if (d < 0) d += std::int64_t{1} << 32;
    a.limb[i] = static_cast<std::uint32_t>(d);
  }
  while (a.len > 0 && a.limb[a.len - 1] == 0) --a.len;
}

// floor(a / b) for a quotient below 2^25; a is left holding the remainder.
std::uint32_t divide(big& a, const big& b) {
  std::uint32_t q = 0;
  for (int bit = 24; bit >= 0; --bit) {
    const big t = shifted(b, bit);
    if (compare(a, t) >= 0) {
      subtract(a, t);
      q |= std::uint32_t{1} << bit;
    }
  }
  return q;
}

inline float from_bits(std::uint32_t b) { return std::bit_cast<float>(b); }

constexpr std::uint32_t inf_bits = 0x7F800000u;

// Exact conversion of digits x 10^exp10 (digits without leading or trailing
// zeros, 1..349 of them) to the nearest single, exact ties to the smaller
// magnitude, subnormal results included.
std::uint32_t exact_magnitude(const char* digits, int nd, long exp10) {
  // value lies in [10^(nd-1+exp10), 10^(nd+exp10)).  Below 1e-46 it is
  // under half the smallest subnormal (2^-150 = 7.0e-46) and reads as 0;
  // from 1e39 up it is past the overflow boundary (3.4028236e38).
  if (nd + exp10 <= -46) return 0;
  if (nd - 1 + exp10 >= 39) return inf_bits;

  big num;
  for (int i = 0; i < nd;) {
    const int take = nd - i < 9 ? nd - i : 9;
    std::uint32_t chunk = 0;
    for (int k = 0; k < take; ++k) chunk = chunk * 10 + static_cast<std::uint32_t>(digits[i + k] - '0');
    num.mul_pow10(take);
    num.mul_add(1, chunk);
    i += take;
  }
  big den;
  den.limb[0] = 1;
  den.len = 1;
  if (exp10 > 0) num.mul_pow10(static_cast<int>(exp10));
  if (exp10 < 0) den.mul_pow10(static_cast<int>(-exp10));

  // value / 2^k should fall in [2^23, 2^24); below the normal range k stays
  // at -149, the scale of the subnormals.
  int k = num.bits() - den.bits() - 24;
  if (k < -149) k = -149;
  for (;;) {
    big a = k < 0 ? shifted(num, -k) : num;
    const big b = k > 0 ? shifted(den, k) : den;
    std::uint32_t q = divide(a, b);
    if (q >= (std::uint32_t{1} << 24)) {
      ++k;
      continue;
    }
    // a is the remainder: round up when it is more than half of b; an
    // exact half keeps the smaller magnitude.
    if (compare(shifted(a, 1), b) > 0) ++q;
    if (q == (std::uint32_t{1} << 24)) {
      q >>= 1;
      ++k;
    }
    if (q == 0) return 0;
    if (q < (std::uint32_t{1} << 23)) return q;  // subnormal, k == -149
    if (k > 104) return inf_bits;
    return (static_cast<std::uint32_t>(k + 150) << 23) | (q - (std::uint32_t{1} << 23));
  }
}

constexpr double exact_pow10[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                    1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                    1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

std::uint32_t decimal_to_float(const char* digits, int nd, long exp10) {
  if (nd == 0) return 0;
  if (nd <= 19 && exp10 >= -22 && exp10 <= 22) {
    std::uint64_t w = 0;
    for (int i = 0; i < nd; ++i) w = w * 10 + static_cast<std::uint64_t>(digits[i] - '0');
    if (w <= (std::uint64_t{1} << 53)) {
      // w and 10^|exp10| are exact doubles, so d is the correctly rounded
      // double of the decimal.  Rounding d to single is then the correct
      // single unless d sits exactly on a midpoint between two singles,
      // which the exact path settles.  The result lies in the normal range.
      const double d = exp10 >= 0 ? static_cast<double>(w) * exact_pow10[exp10]
                                  : static_cast<double>(w) / exact_pow10[-exp10];
      const std::uint64_t bits = std::bit_cast<std::uint64_t>(d);
      if ((bits & 0x1FFFFFFFu) != 0x10000000u) {
        return std::bit_cast<std::uint32_t>(static_cast<float>(d));
      }
    }
  }
  return exact_magnitude(digits, nd, exp10);
}

// ---------------------------------------------------------------------------
// Formatting

char* put_uint(char* out, std::uint64_t u) {
  char tmp[20];
  int n = 0;
  do {
    tmp[n++] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0);
  while (n > 0) *out++ = tmp[--n];
  return out;
}

// Decimal digits of m * 2^e (m < 2^24, 0 <= e <= 104) into out; returns
// their count.
int integer_digits(char* out, std::uint32_t m, int e) {
  if (e <= 39) {
    char* end = put_uint(out, std::uint64_t{m} << e);
    return static_cast<int>(end - out);
  }
  std::uint32_t w[5] = {0, 0, 0, 0, 0};  // little-endian, up to 2^128
  const int words = e / 32;
  const int rem = e % 32;
  w[words] = m << rem;
  if (rem != 0 && words + 1 < 5) w[words + 1] = m >> (32 - rem);
  char tmp[48];
  int n = 0;
  for (;;) {
    bool zero = true;
    std::uint64_t r = 0;
    for (int i = 4; i >= 0; --i) {
      const std::uint64_t cur = (r << 32) | w[i];
      w[i] = static_cast<std::uint32_t>(cur / 1000000000u);
      r = cur % 1000000000u;
      if (w[i] != 0) zero = false;
    }
    for (int k = 0; k < 9; ++k) {
      tmp[n++] = static_cast<char>('0' + r % 10);
      r /= 10;
      if (zero && r == 0) break;
    }
    if (zero) break;
  }
  while (n > 1 && tmp[n - 1] == '0') --n;
  for (int i = 0; i < n; ++i) out[i] = tmp[n - 1 - i];
  return n;
}

// Rounds the text s[0..len) up by one unit in its last place: a digit 9
// becomes 0 and carries, the point is stepped over, any other byte is
// increased by one.  Returns false when the carry runs off the front.
bool bump(char* s, int len) {
  for (int i = len - 1; i >= 0; --i) {
    if (s[i] == '.') continue;
    if (s[i] != '9') {
      ++s[i];
      return true;
    }
    s[i] = '0';
  }
  return false;
}

char* pad(char* out, const char* body, int len, int width) {
  for (int i = len; i < width; ++i) *out++ = ' ';
  std::memcpy(out, body, static_cast<std::size_t>(len));
  return out + len;
}

// Infinities and not-a-numbers print as a marker treated like a digit
// string: its first character, the point, and the rest rounded (or padded
// with zeros) to the wanted decimals, so that +infinity shows 1.#INF0 with
// five decimals and 1.#IO with three.
char* format_marker(char* out, std::uint32_t bits, int width, int decimals) {
  const bool neg = (bits >> 31) != 0;
  const std::uint32_t payload = bits & 0x7FFFFFu;
  const char* marker;
  if (payload == 0) {
    marker = "1#INF";
  } else if (bits == 0xFFC00000u) {
    marker = "1#IND";  // the default not-a-number of x86 arithmetic
  } else if ((payload & 0x400000u) != 0) {
    marker = "1#QNAN";
  } else {
    marker = "1#SNAN";
  }
  char body[32];
  int len = 0;
  if (neg) body[len++] = '-';
  const int start = len;
  body[len++] = marker[0];
  body[len++] = '.';
  const char* rest = marker + 1;
  const int have = static_cast<int>(std::strlen(rest));
  for (int i = 0; i < decimals; ++i) body[len++] = i < have ? rest[i] : '0';
  if (decimals < have && rest[decimals] >= '5') {
    if (!bump(body + start, len - start)) {
      std::memmove(body + start + 1, body + start, static_cast<std::size_t>(len - start));
      body[start] = '1';
      ++len;
    }
  }
  return pad(out, body, len, width);
}

constexpr std::uint64_t pow10_u64[10] = {1,      10,      100,      1000,      10000,
                                         100000, 1000000, 10000000, 100000000, 1000000000};

}  // namespace

bool scan_int(source& in, std::int32_t& out) {
  skip_space(in);
  int c = peek(in);
  bool neg = false;
  if (c == '+' || c == '-') {
    neg = c == '-';
    ++in.cur;
    c = peek(in);
  }
  if (!is_digit(c)) return false;
  std::uint32_t v = 0;
  do {
    v = v * 10u + static_cast<std::uint32_t>(c - '0');  // wraps modulo 2^32
    ++in.cur;
    c = peek(in);
  } while (is_digit(c));
  out = static_cast<std::int32_t>(neg ? 0u - v : v);
  return true;
}

bool scan_real(source& in, float& out) {
  skip_space(in);
  int taken = 0;
  int c = peek(in);
  bool neg = false;
  if (c == '+' || c == '-') {
    neg = c == '-';
    ++in.cur;
    ++taken;
    c = peek(in);
  }
  // Significant digits only: leading zeros are dropped, and the point
  // moves the decimal exponent instead of being stored.
  char digits[max_real_token];
  int nd = 0;
  long exp10 = 0;
  bool any_digit = false;
  bool point = false;
  while (taken < max_real_token) {
    if (is_digit(c)) {
      any_digit = true;
      if (nd != 0 || c != '0') digits[nd++] = static_cast<char>(c);
      if (point) --exp10;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
    ++in.cur;
    ++taken;
    c = peek(in);
  }
  if (!any_digit) return false;
  if (taken < max_real_token && (c == 'e' || c == 'E')) {
    ++in.cur;
    ++taken;
    c = peek(in);
    bool eneg = false;
    if (taken < max_real_token && (c == '+' || c == '-')) {
      eneg = c == '-';
      ++in.cur;
      ++taken;
      c = peek(in);
    }
    long e = 0;
    while (taken < max_real_token && is_digit(c)) {
      if (e < 100000000) e = e * 10 + (c - '0');  // far past any finite single
      ++in.cur;
      ++taken;
      c = peek(in);
    }
    exp10 += eneg ? -e : e;
  }
  while (nd > 0 && digits[nd - 1] == '0') {
    --nd;
    ++exp10;
  }
  const std::uint32_t mag = decimal_to_float(digits, nd, exp10);
  out = from_bits(mag | (neg ? 0x80000000u : 0u));
  return true;
}

char* format_int(char* out, std::int32_t v) {
  std::uint32_t u = static_cast<std::uint32_t>(v);
  if (v < 0) {
    *out++ = '-';
    u = 0u - u;
  }
  return put_uint(out, u);
}

char* format_fixed(char* out, float v, int width, int decimals) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(v);
  const std::uint32_t field = (bits >> 23) & 0xFFu;
  if (field == 0xFFu) return format_marker(out, bits, width, decimals);
  const bool neg = (bits >> 31) != 0;
  const std::uint32_t frac = bits & 0x7FFFFFu;
  const std::uint32_t m = field == 0 ? frac : (frac | 0x800000u);
  const int e = field == 0 ? -149 : static_cast<int>(field) - 150;

  char body[max_number_text];
  int len = 0;
  if (neg && m != 0) body[len++] = '-';  // a negative zero prints unsigned

  if (e >= 0) {
    // An integer.  Past 17 significant digits the rule keeps 17, the 17th
    // rounded on the 18th, and writes the rest as zeros.
    char digits[48];
    int nd = integer_digits(digits, m, e);
    if (nd > 17) {
      int total = nd;
      nd = 17;
      if (digits[17] >= '5' && !bump(digits, 17)) {
        std::memmove(digits + 1, digits, 17);
        digits[0] = '1';
        ++total;
        ++nd;
      }
      for (int i = nd; i < total; ++i) digits[i] = '0';
      nd = total;
    }
    std::memcpy(body + len, digits, static_cast<std::size_t>(nd));
    len += nd;
    body[len++] = '.';
    for (int i = 0; i < decimals; ++i) body[len++] = '0';
    return pad(out, body, len, width);
  }

  // m / 2^s with s >= 1: the value is below 2^24, where the 17-digit rule
  // leaves the exact value, rounded at the last decimal with exact halves
  // away from zero: the carried half below does exactly that.
  const int s = -e;
  std::uint64_t ip = s < 32 ? (m >> s) : 0;
  const std::uint64_t fp = s < 32 ? (m & ((std::uint32_t{1} << s) - 1)) : m;
  const std::uint64_t scale = pow10_u64[decimals];
  std::uint64_t q = 0;
  if (s <= 62) q = (fp * scale + (std::uint64_t{1} << (s - 1))) >> s;
  if (q >= scale) {
    ++ip;
    q -= scale;
  }
  len = static_cast<int>(put_uint(body + len, ip) - body);
  body[len++] = '.';
  for (int i = decimals - 1; i >= 0; --i) {
    body[len + i] = static_cast<char>('0' + q % 10);
    q /= 10;
  }
  len += decimals;
  return pad(out, body, len, width);
}

}  // namespace dmatrix
