// Random number-text generator shared by the differential tests of the
// scanner (short run in unit_tests, long run in exhaustive_tests), and the
// differential driver that runs the fast scanner and the reference side by
// side over one buffer.
#pragma once

#include "fixed_point.hpp"
#include "token_scan.hpp"
#include "reference.hpp"

#include <bit>
#include <cstdint>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace dmatrix::testgen {

using rng = std::mt19937_64;

// Concatenation by append (GCC 12 warns falsely on "lit" + std::string&&).
template <typename... T>
std::string cat(const T&... parts) {
  std::string s;
  (s.append(parts), ...);
  return s;
}

inline std::uint64_t below(rng& g, std::uint64_t n) { return g() % n; }
inline bool coin(rng& g, int percent) { return static_cast<int>(below(g, 100)) < percent; }

inline std::string random_digits(rng& g, std::size_t n, bool nonzero_first = false) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    char c = static_cast<char>('0' + below(g, 10));
    if (i == 0 && nonzero_first && c == '0') c = '1';
    s.push_back(c);
  }
  return s;
}

inline std::string sign(rng& g) {
  const auto r = below(g, 10);
  return r < 3 ? "-" : r < 4 ? "+" : "";
}

inline std::string exponent_text(rng& g, long long x) {
  std::string s = coin(g, 50) ? "e" : "E";
  if (x < 0) s += "-";
  else if (coin(g, 30)) s += "+";
  if (coin(g, 15)) s += std::string(below(g, 4) + 1, '0');
  s += std::to_string(x < 0 ? -x : x);
  return s;
}

// Writes the value D / 10^scale (D a digit string without a sign) in a
// random syntax: plain with a point, or with an exponent, with the point
// anywhere in the mantissa, with optional leading / trailing zeros.
inline std::string render(rng& g, const std::string& D, int scale) {
  const long long len = static_cast<long long>(D.size());
  std::string lead = coin(g, 15) ? std::string(below(g, 5) + 1, '0') : "";
  std::string trail = coin(g, 15) ? std::string(below(g, 5) + 1, '0') : "";
  const auto style = below(g, 3);
  if (style == 0) {
    // plain
    if (scale == 0) {
      std::string s = lead + D;
      if (coin(g, 30)) s += cat(".", trail);
      return s;
    }
    if (scale >= len) {
      std::string s = coin(g, 50) ? "0" : "";
      return lead + s + "." + std::string(static_cast<std::size_t>(scale - len), '0') + D + trail;
    }
    const auto k = static_cast<std::size_t>(len - scale);
    return lead + D.substr(0, k) + "." + D.substr(k) + trail;
  }
  // point at position k (0..len), exponent x so that the value is kept
  std::size_t k = style == 1 ? 1 : static_cast<std::size_t>(below(g, static_cast<std::uint64_t>(len) + 1));
  const long long x = len - static_cast<long long>(k) - scale;
  std::string m = lead + D.substr(0, k);
  if (k < D.size() || coin(g, 40) || !trail.empty()) m += cat(".", D.substr(k), trail);
  if (x == 0 && coin(g, 30)) return m;
  return m + exponent_text(g, x);
}

inline std::uint32_t random_finite_bits(rng& g) {
  for (;;) {
    const auto b = static_cast<std::uint32_t>(g());
    if (((b >> 23) & 0xFFu) != 0xFFu) return b & 0x7FFFFFFFu;
  }
}

// The midpoint between the float of bits b (positive, finite) and its
// successor, as (digits, scale), perturbed by delta units in its last digit.
inline std::string midpoint_token(rng& g, std::uint32_t b, int delta) {
  const std::uint32_t field = (b >> 23) & 0xFFu;
  const std::uint64_t frac = b & 0x7FFFFFu;
  const std::uint64_t m = field == 0 ? frac : (frac | 0x800000u);
  const int e = field == 0 ? -149 : static_cast<int>(field) - 150;
  // (m + 1/2) * 2^e = (2m+1) * 2^(e-1)
  auto d = ref::decimal_of(2 * m + 1, e - 1);
  std::string D = ref::add_small(d.digits, delta);
  // sometimes perturb far below the last digit instead: append digits
  if (delta == 0 && coin(g, 20)) {
    D += std::string(below(g, 20), '0') + (coin(g, 50) ? "1" : "");
    d.scale += static_cast<int>(D.size() - d.digits.size());
  }
  return render(g, D, d.scale);
}

inline std::string exact_token(rng& g, std::uint32_t b) {
  const std::uint32_t field = (b >> 23) & 0xFFu;
  const std::uint64_t frac = b & 0x7FFFFFu;
  const std::uint64_t m = field == 0 ? frac : (frac | 0x800000u);
  const int e = field == 0 ? -149 : static_cast<int>(field) - 150;
  auto d = ref::decimal_of(m, e);
  std::string D = d.digits;
  int scale = d.scale;
  if (coin(g, 50) && D.size() > 6) {
    // keep only some significant digits (a typical short decimal)
    const std::size_t keep = 6 + below(g, 12);
    if (keep < D.size()) {
      scale -= static_cast<int>(D.size() - keep);
      D = D.substr(0, keep);
      if (scale < 0) {
        D += std::string(static_cast<std::size_t>(-scale), '0');
        scale = 0;
      }
    }
  }
  return render(g, D, scale);
}

// One random token (or non-token) of some syntax form.
inline std::string token(rng& g) {
  const auto form = below(g, 100);
  if (form < 14) {  // short decimals
    std::string s = sign(g);
    std::string a = random_digits(g, below(g, 8));
    std::string b = random_digits(g, below(g, 8));
    s += a;
    if (coin(g, 60)) s += cat(".", b);
    else if (a.empty()) s += b;
    if (coin(g, 30)) s += exponent_text(g, static_cast<long long>(below(g, 90)) - 45);
    return s;
  }
  if (form < 34) {  // near ties of normal floats
    const int delta = static_cast<int>(below(g, 3)) - 1;
    return sign(g) + midpoint_token(g, random_finite_bits(g), delta);
  }
  if (form < 40) {  // integer ties 2^24 .. 2^25-ish and beyond
    const std::uint64_t base = std::uint64_t{1} << (24 + below(g, 20));
    const std::uint64_t v = base + below(g, 1000000) * 2 + 1 + (coin(g, 50) ? 0 : below(g, 3));
    std::string s = sign(g) + std::to_string(v);
    if (coin(g, 30)) s += coin(g, 50) ? ".0" : "e0";
    return s;
  }
  if (form < 48) {  // exact float values and short forms of them
    return sign(g) + exact_token(g, random_finite_bits(g));
  }
  if (form < 55) {  // the overflow boundary
    const auto kind = below(g, 5);
    if (kind == 0) {  // midpoint FLT_MAX / 2^128 = (2^25 - 1) * 2^103
      auto d = ref::decimal_of((std::uint64_t{1} << 25) - 1, 103);
      return sign(g) + render(g, ref::add_small(d.digits, static_cast<int>(below(g, 3)) - 1), 0);
    }
    if (kind == 1) return sign(g) + midpoint_token(g, 0x7F7FFFFFu - static_cast<std::uint32_t>(below(g, 4)),
                                                   static_cast<int>(below(g, 3)) - 1);
    if (kind == 2) return sign(g) + "3.4028235" + random_digits(g, below(g, 12)) + "e38";
    if (kind == 3) return sign(g) + "34028236" + random_digits(g, below(g, 5)) + "e" + std::to_string(31 - static_cast<int>(below(g, 4)));
    return sign(g) + "3.40282" + random_digits(g, 3) + "e" + std::to_string(37 + below(g, 3));
  }
  if (form < 65) {  // subnormal range
    const auto kind = below(g, 4);
    const auto sb = static_cast<std::uint32_t>(below(g, 4) == 0 ? below(g, 20) : below(g, 0x800000u));
    if (kind == 0) return sign(g) + midpoint_token(g, sb, static_cast<int>(below(g, 3)) - 1);
    if (kind == 1) return sign(g) + exact_token(g, sb);
    if (kind == 2) return sign(g) + random_digits(g, 1 + below(g, 3), true) + "." + random_digits(g, below(g, 4)) + "e-" + std::to_string(38 + below(g, 9));
    // 2^-150 and its neighbours
    auto d = ref::decimal_of(1, -150);
    return sign(g) + render(g, ref::add_small(d.digits, static_cast<int>(below(g, 3)) - 1), d.scale);
  }
  if (form < 73) {  // long digit strings
    const std::size_t n = 50 + below(g, 400);
    std::string D = random_digits(g, n, true);
    const auto pos = below(g, n + 1);
    std::string s = sign(g) + D.substr(0, pos);
    if (coin(g, 70)) s += cat(".", D.substr(pos));
    else s += D.substr(pos);
    if (coin(g, 60)) s += exponent_text(g, -static_cast<long long>(below(g, n + 50)) + 20);
    return s;
  }
  if (form < 79) {  // around the 349-character cut
    const std::size_t L = 330 + below(g, 40);
    std::string s = sign(g);
    const auto kind = below(g, 4);
    if (kind == 0) {  // leading zeros then a value
      std::string tail = random_digits(g, 1 + below(g, 8), true) + (coin(g, 50) ? ".5" : "") +
                         (coin(g, 50) ? cat("e", sign(g), random_digits(g, below(g, 3))) : std::string());
      s += std::string(L > tail.size() ? L - tail.size() : 0, '0') + tail;
    } else if (kind == 1) {  // digits with a point near the cut
      s += cat("0.", std::string(L - 12, '0'), random_digits(g, 15, true));
    } else if (kind == 2) {  // exponent marker / sign / digits right at the cut
      std::string m = cat("1", std::string(L - 6, '0'));
      s += m + (coin(g, 50) ? "e" : "E") + sign(g) + random_digits(g, below(g, 6));
    } else {
      s += random_digits(g, L, true) + "e-" + std::to_string(L + below(g, 30));
    }
    return s;
  }
  if (form < 84) {  // exponents with missing digits
    static const char* const forms[] = {"1e", "1e+", "1E-", "5.e", ".5e-", "-0e", "9.75E+", "1.e5", "3e-x", "2e+-3",
                                        "7ee3", "8e.5", "1e 5", "0.e", "12E"};
    return forms[below(g, sizeof forms / sizeof forms[0])];
  }
  if (form < 89) {  // huge exponents
    static const char* const ex[] = {"4294967296", "4294967297", "2147483648", "2147483647", "2147483649",
                                     "18446744073709551616", "18446744073709551617", "999999999999", "100000000",
                                     "99999999", "1000000000", "4294967334", "4294967258", "0000000000000000000038",
                                     "9223372036854775808", "39", "38", "46", "45"};
    std::string s = sign(g) + random_digits(g, 1 + below(g, 4), true);
    if (coin(g, 40)) s += cat(".", random_digits(g, below(g, 4)));
    return cat(s, coin(g, 50) ? "e" : "e-", ex[below(g, sizeof ex / sizeof ex[0])]);
  }
  if (form < 94) {  // odd forms and non-numbers
    static const char* const odd[] = {".",   "+.",   "-.",  "+",    "-",     "-.e5", "++1",  "+-1", ".e",
                                      "e5",  "1..2", "1.2.3", "0x1p3", "inf", "-inf", "nan",  "NaN", "+e",
                                      "-0",  "0",   "-.0",  "000",  "0.000", "+0e99999", "-0e-99999", "..5",
                                      "1,5", "\xb2", "\xff\x31", "-\x80"};
    return odd[below(g, sizeof odd / sizeof odd[0])];
  }
  // integers
  const auto kind = below(g, 4);
  if (kind == 0) {
    static const char* const ints[] = {"4294967297", "2147483648", "-2147483648", "-2147483649", "2147483647",
                                       "4294967295", "4294967296", "-4294967295", "-4294967296", "18446744073709551617",
                                       "+0", "-0", "00000000000000000000000012"};
    return ints[below(g, sizeof ints / sizeof ints[0])];
  }
  if (kind == 1) return sign(g) + std::to_string(g() >> below(g, 64));
  if (kind == 2) return sign(g) + random_digits(g, 1 + below(g, 500));
  return sign(g) + random_digits(g, 1 + below(g, 12));
}

inline std::string separator(rng& g) {
  static const char* const seps[] = {" ", " ", " ", "\n", "\r\n", "\t", "\v", "\f", "\r", "  \n ", "", "", ",",
                                     "x", "\x80", "\xff", ";", "e", ".", "+", "-", "\x08", "\x0e", "\x1f", "\x7f"};
  const auto i = below(g, sizeof seps / sizeof seps[0] + 1);
  if (i == sizeof seps / sizeof seps[0]) return std::string(1, '\0');
  return seps[i];
}

// A text of a few tokens with separators (or none) between them.
inline std::string text(rng& g) {
  std::string s;
  if (coin(g, 20)) s += separator(g);
  const auto n = 1 + below(g, 4);
  for (std::uint64_t i = 0; i < n; ++i) {
    s += token(g);
    s += separator(g);
  }
  return s;
}

// ---------------------------------------------------------------------------
// Differential driver

struct feeder {
  const unsigned char* data;
  std::size_t size;
  std::size_t pos;  // bytes handed out so far
  std::size_t chunk;  // bytes per refill (0 = random 1..7)
  std::uint64_t state;
};

inline bool refill(source& s) {
  auto& f = *static_cast<feeder*>(s.ctx);
  if (f.pos >= f.size) return false;
  std::size_t c = f.chunk;
  if (c == 0) {
    f.state = f.state * 6364136223846793005ULL + 1442695040888963407ULL;
    c = 1 + static_cast<std::size_t>((f.state >> 33) % 7);
  }
  if (c > f.size - f.pos) c = f.size - f.pos;
  s.cur = f.data + f.pos;
  s.end = s.cur + c;
  f.pos += c;
  return true;
}

struct outcome {
  bool ok;
  std::uint32_t bits;  // value bits (int as uint32) or the untouched sentinel
  std::size_t consumed;
  bool operator==(const outcome&) const = default;
};

constexpr std::uint32_t sentinel = 0x7FA5A5A5u;

// mode: 0 = whole buffer, 1 = one byte per refill, 2 = random chunks
// With `t` the traced scan, which must take and read the same.
inline outcome run_fast(bool real, const unsigned char* p, std::size_t n, int mode, scan_trace* t = nullptr) {
  feeder f{p, n, 0, mode == 1 ? std::size_t{1} : std::size_t{0}, n * 2654435761u};
  source s;
  if (mode == 0) {
    s.cur = p;
    s.end = p + n;
  } else {
    s.cur = s.end = p;
    s.refill = &refill;
    s.ctx = &f;
  }
  outcome o{};
  if (real) {
    float v = std::bit_cast<float>(sentinel);
    o.ok = t != nullptr ? scan_real(s, v, *t) : scan_real(s, v);
    o.bits = std::bit_cast<std::uint32_t>(v);
  } else {
    std::int32_t v = static_cast<std::int32_t>(sentinel);
    o.ok = t != nullptr ? scan_int(s, v, *t) : scan_int(s, v);
    o.bits = static_cast<std::uint32_t>(v);
  }
  const std::size_t delivered = mode == 0 ? n : f.pos;
  o.consumed = delivered - static_cast<std::size_t>(s.end - s.cur);
  return o;
}

inline outcome run_ref(bool real, const unsigned char* p, std::size_t n) {
  outcome o{};
  if (real) {
    const auto r = ref::scan_real(p, n);
    o.ok = r.ok;
    o.bits = r.ok ? r.bits : sentinel;
    o.consumed = r.consumed;
  } else {
    const auto r = ref::scan_int(p, n);
    o.ok = r.ok;
    o.bits = r.ok ? static_cast<std::uint32_t>(r.value) : sentinel;
    o.consumed = r.consumed;
  }
  return o;
}

inline std::string show(const std::string& t) {
  std::ostringstream o;
  o << '"';
  for (const unsigned char c : t) {
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') o << static_cast<char>(c);
    else {
      static const char* hex = "0123456789abcdef";
      o << "\\x" << hex[c >> 4] << hex[c & 15];
    }
  }
  o << '"';
  return o.str();
}

inline std::string show(const outcome& o) {
  std::ostringstream s;
  s << "{ok=" << o.ok << " bits=0x" << std::hex << o.bits << std::dec << " consumed=" << o.consumed << "}";
  return s.str();
}

// Scans the whole text token by token (real or int chosen at random),
// fast vs reference, in all three source modes.  Returns "" or a report of
// the first mismatch.  `tokens` counts the scans done.
inline std::string check_text(rng& g, const std::string& t, std::uint64_t& tokens) {
  const auto* p = reinterpret_cast<const unsigned char*>(t.data());
  std::size_t pos = 0;
  // One trace for every scan of the text: each traced scan must set it
  // afresh, whatever the scans before it left there.
  scan_trace trace;
  while (pos < t.size()) {
    const bool real = !coin(g, 15);
    const std::size_t n = t.size() - pos;
    const outcome want = run_ref(real, p + pos, n);
    // What the trace must say, from the reference's account: the bytes a
    // failed scan used up after the white space; a taken real cut at its
    // longest where the byte after it is one its token would have taken
    // (a digit; a point where it has none; a marker after the mantissa; a
    // sign right after the marker); else a taken real whose token ends in
    // an exponent marker, or in a marker and its sign.
    std::size_t space = 0;
    while (space < n && (p[pos + space] == ' ' || (p[pos + space] >= 0x09 && p[pos + space] <= 0x0D))) ++space;
    const std::size_t used = want.consumed - space;
    const auto marker = [&](std::size_t k) { return p[pos + k] == 'e' || p[pos + k] == 'E'; };
    const auto sign = [&](std::size_t k) { return p[pos + k] == '+' || p[pos + k] == '-'; };
    const auto digit = [&](std::size_t k) { return p[pos + k] >= '0' && p[pos + k] <= '9'; };
    bool cut = false;
    if (real && want.ok && used == static_cast<std::size_t>(max_real_token) && want.consumed < n) {
      const std::size_t after = want.consumed;
      std::size_t m = space;
      bool point = false;
      for (; m < after && !marker(m); ++m) {
        if (p[pos + m] == '.') point = true;
      }
      if (m == after) {
        cut = digit(after) || marker(after) || (p[pos + after] == '.' && !point);
      } else {
        cut = digit(after) || (m + 1 == after && sign(after));
      }
    }
    const bool bare = real && want.ok && !cut &&
                      (marker(want.consumed - 1) || (used >= 2 && sign(want.consumed - 1) && marker(want.consumed - 2)));
    for (int mode = 0; mode < 6; ++mode) {
      const outcome got = run_fast(real, p + pos, n, mode % 3, mode < 3 ? nullptr : &trace);
      bool agrees = got == want;
      if (mode >= 3) agrees = agrees && trace.cut == cut && trace.bare_exponent == bare;
      if (mode >= 3 && !want.ok) agrees = agrees && trace.used == static_cast<int>(used) && (used == 0 || trace.first == p[pos + space]);
      if (mode >= 3 && want.ok) {
        const int marker_used = bare && sign(want.consumed - 1) ? 2 : 1;
        agrees = agrees && trace.length == static_cast<std::uint64_t>(used) &&
                 (!bare || (trace.used == marker_used && trace.first == p[pos + want.consumed - marker_used]));
      }
      if (!agrees) {
        std::ostringstream s;
        s << (real ? "scan_real" : "scan_int") << " mode " << mode << " on " << show(t.substr(pos))
          << ": fast " << show(got) << " ref " << show(want) << ", trace used " << trace.used << " first "
          << trace.first << " bare " << trace.bare_exponent << " cut " << trace.cut << " length " << trace.length;
        return s.str();
      }
    }
    ++tokens;
    pos += want.consumed == 0 ? 1 : want.consumed;
  }
  return "";
}

// ---------------------------------------------------------------------------
// Formatter differential

inline std::string check_format(float v, int width, int decimals) {
  char buf[max_number_text + 8];
  const std::string got(buf, format_fixed(buf, v, width, decimals));
  const std::string want = ref::format_fixed(v, width, decimals);
  if (got == want) return "";
  std::ostringstream s;
  s << "format_fixed(bits 0x" << std::hex << std::bit_cast<std::uint32_t>(v) << std::dec << ", " << width << ", "
    << decimals << "): fast " << show(got) << " ref " << show(want);
  return s.str();
}

}  // namespace dmatrix::testgen
