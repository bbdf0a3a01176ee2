#include "decimal_to_float.hpp"

#include <bit>

namespace dmatrix {

namespace {

// A small unsigned integer of fixed capacity, for the exact conversion of
// decimals that the fast path cannot settle.  The range checks in
// `decimal_to_float_exact` keep every value below 2^1536.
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

constexpr std::uint32_t inf_bits = 0x7F800000u;

constexpr double exact_pow10[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                    1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                    1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

}  // namespace

std::uint32_t decimal_to_float_exact(const char* digits, int nd, long exp10) {
  if (nd == 0) return 0;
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
  return decimal_to_float_exact(digits, nd, exp10);
}

}  // namespace dmatrix
