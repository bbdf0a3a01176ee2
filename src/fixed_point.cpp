#include "fixed_point.hpp"

#include <bit>
#include <cstring>

namespace dmatrix {

namespace {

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

char* format_int(char* out, std::int32_t v) {
  std::uint32_t u = static_cast<std::uint32_t>(v);
  if (v < 0) {
    *out++ = '-';
    u = 0u - u;
  }
  return put_uint(out, u);
}

char* format_uint(char* out, std::uint64_t v) { return put_uint(out, v); }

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

  // v = m / 2^s with s >= 1, below 2^24, rounded at the last decimal
  // (10^-d, d at most 9) with exact halves away from zero: the carried half
  // below does exactly that to the exact value.  The 17-digit rule rounds
  // first at the 17th significant digit, but that cannot change the
  // result.  v has at most 8 digits before the point, so the unit of the
  // 17th, u, is 10^-d or smaller.  Where it is 10^-d, both are the same
  // rounding, half up on the digit after.  Where it is smaller, the first
  // rounding could move v up to a midpoint of the last decimal only from
  // within u/2 below it, and v is never that close: its distance from a
  // midpoint, when not zero, is a multiple of 1 / (2^max(s, d+1) 5^d),
  // which is more than u/2 (2^s is below 2^24 / 10^k for v at or above
  // 10^k, u = 10^(k-16)).
  const int s = -e;
  std::uint64_t ip = s < 32 ? (m >> s) : 0;
  const std::uint64_t fp = s < 32 ? (m & ((std::uint32_t{1} << s) - 1)) : m;
  const std::uint64_t scale = pow10_u64[decimals];
  // fp * scale is below 2^54, so the sum and shift are exact up to s = 62.
  // From s = 63 on, v is below 2^-39, less than half of 10^-9, and rounds
  // to zero at any number of decimals: q stays 0 (as ip is).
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
