#include "token_scan.hpp"

#include <bit>

#include "decimal_to_float.hpp"

namespace dmatrix {

namespace {

inline bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Whether a real that reached max_real_token characters was cut there:
// whether its token would have taken the byte `c` after it, in the
// mantissa (having a point or not) or in the exponent (right after the
// marker, after its sign, or in its digits).  Out of the way of the
// scans, which almost never come here.
enum class real_part : unsigned char { mantissa, marker, exponent_sign, exponent_digits };
[[gnu::cold, gnu::noinline]] bool goes_on(int c, real_part at, bool point) {
  switch (at) {
    case real_part::mantissa:
      return is_digit(c) || (c == '.' && !point) || c == 'e' || c == 'E';
    case real_part::marker:
      return is_digit(c) || c == '+' || c == '-';
    default:
      return is_digit(c);
  }
}

// A traced scan begins by setting the whole trace afresh, one small
// store, so that nothing of an earlier scan stays in it.
template <bool traced>
inline void fresh([[maybe_unused]] scan_trace* t) {
  if constexpr (traced) *t = scan_trace{};
}

// A failed scan's account of what it used up; nothing when untraced.
template <bool traced>
inline void used_up([[maybe_unused]] scan_trace* t, [[maybe_unused]] int used, [[maybe_unused]] int first) {
  if constexpr (traced) {
    t->length = static_cast<std::uint64_t>(used);
    t->first = static_cast<std::int16_t>(first);
    t->used = static_cast<std::int8_t>(used);
  }
}

// One body for each scan, with and without the trace, so that the two
// cannot read differently; the untraced one keeps no trace at all.
template <bool traced>
inline bool int_token(source& in, std::int32_t& out, scan_trace* t) {
  fresh<traced>(t);
  skip_space(in);
  int c = peek(in);
  bool neg = false;
  bool sign = false;
  if (c == '+' || c == '-') {
    neg = c == '-';
    sign = true;
    ++in.cur;
    c = peek(in);
  }
  if (!is_digit(c)) {
    used_up<traced>(t, sign ? 1 : 0, neg ? '-' : '+');
    return false;
  }
  std::uint32_t v = 0;
  [[maybe_unused]] std::uint64_t taken = sign ? 1 : 0;
  // The traced scan also keeps the magnitude unwrapped, held once it
  // passes 2^33 (past any 32-bit value), to tell an overflow.
  [[maybe_unused]] std::uint64_t wide = 0;
  do {
    v = v * 10u + static_cast<std::uint32_t>(c - '0');  // wraps modulo 2^32
    if constexpr (traced) {
      if (wide < (std::uint64_t{1} << 33)) wide = wide * 10u + static_cast<std::uint64_t>(c - '0');
      ++taken;
    }
    ++in.cur;
    c = peek(in);
  } while (is_digit(c));
  if constexpr (traced) {
    t->length = taken;
    t->overflow = wide > (neg ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1);
  }
  out = static_cast<std::int32_t>(neg ? 0u - v : v);
  ++in.taken;
  return true;
}

template <bool traced>
inline bool real_token(source& in, float& out, scan_trace* t) {
  fresh<traced>(t);
  skip_space(in);
  int taken = 0;
  int c = peek(in);
  bool neg = false;
  [[maybe_unused]] bool sign = false;
  if (c == '+' || c == '-') {
    neg = c == '-';
    sign = true;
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
  if (!any_digit) {
    // What was used up is a sign, a point, or a sign and a point.
    used_up<traced>(t, taken, sign ? (neg ? '-' : '+') : '.');
    return false;
  }
  // Where the limit ends the token, it is cut if the byte after it is
  // one the token would have taken.
  if constexpr (traced) {
    if (taken == max_real_token) [[unlikely]] t->cut = goes_on(c, real_part::mantissa, point);
  }
  if (taken < max_real_token && (c == 'e' || c == 'E')) {
    [[maybe_unused]] const int marker = c;
    ++in.cur;
    ++taken;
    c = peek(in);
    bool eneg = false;
    [[maybe_unused]] bool esign = false;
    if (taken < max_real_token && (c == '+' || c == '-')) {
      eneg = c == '-';
      esign = true;
      ++in.cur;
      ++taken;
      c = peek(in);
    }
    long e = 0;
    [[maybe_unused]] bool exponent_digit = false;
    while (taken < max_real_token && is_digit(c)) {
      if (e < 100000000) e = e * 10 + (c - '0');  // far past any finite single
      exponent_digit = true;
      ++in.cur;
      ++taken;
      c = peek(in);
    }
    if constexpr (traced) {
      if (taken == max_real_token) [[unlikely]] {
        t->cut = goes_on(c,
                              exponent_digit ? real_part::exponent_digits
                              : esign        ? real_part::exponent_sign
                                             : real_part::marker,
                              point);
      }
      if (!exponent_digit && !t->cut) {
        t->bare_exponent = true;
        t->used = esign ? 2 : 1;
        t->first = static_cast<std::int16_t>(marker);
      }
    }
    exp10 += eneg ? -e : e;
  }
  if constexpr (traced) t->length = static_cast<std::uint64_t>(taken);
  while (nd > 0 && digits[nd - 1] == '0') {
    --nd;
    ++exp10;
  }
  const std::uint32_t mag = decimal_to_float(digits, nd, exp10);
  out = std::bit_cast<float>(mag | (neg ? 0x80000000u : 0u));
  ++in.taken;
  return true;
}

}  // namespace

int refill_peek(source& s) {
  if (s.refill == nullptr) return -1;
  // The refill takes the bytes at hand away: the line's first byte is
  // kept as an offset, and a CR that ended them as the first byte to come.
  if (s.line_begin != nullptr) {
    s.line_offset = line_start(s);
    s.line_begin = nullptr;
  }
  const bool cr_last = s.cr_at != nullptr && s.cr_at == s.end;
  s.cr_at = nullptr;
  if (!s.refill(s)) return -1;
  s.end_offset += static_cast<std::uint64_t>(s.end - s.cur);
  if (cr_last) s.cr_at = s.cur;
  return *s.cur;
}

void line_end(source& in, const unsigned char* p, int c) {
  if (c == '\r') {
    in.cr_at = p + 1;
  } else if (p == in.cr_at) {
    // The LF of a CR LF pair: the CR ended the line already.
    in.line_begin = p + 1;
    return;
  }
  ++in.lines;
  const std::uint64_t values = in.taken - (in.line_due - in.usual);
  if (values == 0) {
    // A line of no value: the first after a line holding values marks
    // where those ended.
    if (in.blank_after != in.taken) {
      in.blank_after = in.taken;
      const std::uint64_t begin = line_start(in);
      in.value_line_end = begin == 0 ? 0 : begin - 1;
    }
  } else if (values != in.usual && in.on_line != nullptr) {
    const std::uint64_t at = in.end_offset - static_cast<std::uint64_t>(in.end - p);
    in.on_line(in, in.lines, values, at);
  }
  in.line_due = in.taken + in.usual;
  in.line_begin = p + 1;
}

bool scan_int(source& in, std::int32_t& out) { return int_token<false>(in, out, nullptr); }
bool scan_real(source& in, float& out) { return real_token<false>(in, out, nullptr); }
bool scan_int(source& in, std::int32_t& out, scan_trace& t) { return int_token<true>(in, out, &t); }
bool scan_real(source& in, float& out, scan_trace& t) { return real_token<true>(in, out, &t); }

}  // namespace dmatrix
