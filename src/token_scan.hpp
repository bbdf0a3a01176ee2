// Scanning tokens: the grammar of the integers and reals of coord.txt.
// White space is the bytes 0x09-0x0D and 0x20; a token ends where its
// syntax ends, so no separator is needed before a sign.  Integers wrap
// modulo 2^32, the sign applied last.  A real is a sign, digits with at
// most one point, and an exponent whose digits may be missing; a real
// token holds at most max_real_token characters and the rest of a longer
// one begins the next token.  The bytes come from a `source`, which may
// deliver them in pieces of any size: the scanner keeps nothing between
// calls but the one byte of look-ahead left in the source.
#pragma once

#include <cstdint>

namespace dmatrix {

// A byte source with one byte of look-ahead.  `cur`..`end` is the data at
// hand; when it runs out, `refill` (if set) is asked for more and returns
// false once the data has ended.  `end_offset` counts the bytes delivered
// up to `end`, so that a reader can say where in the data it is.  Its
// default, 0, is that of a source that starts empty and gets all its data
// from `refill`, as the file reader does; a source given data up front
// sets it to the size of that data.
struct source {
  const unsigned char* cur = nullptr;
  const unsigned char* end = nullptr;
  bool (*refill)(source&) = nullptr;
  void* ctx = nullptr;
  std::uint64_t end_offset = 0;
};

// Next byte without taking it, or -1 at the end of the data.  A refill is
// only asked for once the data at hand is used up, so what it brings
// extends the count by exactly its own length.
inline int peek(source& s) {
  if (s.cur == s.end) {
    if (s.refill == nullptr || !s.refill(s)) return -1;
    s.end_offset += static_cast<std::uint64_t>(s.end - s.cur);
  }
  return *s.cur;
}

// Offset in the data of the next byte the source gives.
inline std::uint64_t offset_of(const source& s) {
  return s.end_offset - static_cast<std::uint64_t>(s.end - s.cur);
}

// White space: the bytes 0x09-0x0D and 0x20.
inline bool is_space(int c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

// Takes the white space at hand, up to the next byte that is not, or to
// the end of the data.
inline void skip_space(source& in) {
  for (;;) {
    if (in.cur == in.end && peek(in) < 0) return;
    if (!is_space(*in.cur)) return;
    ++in.cur;
  }
}

// The longest real token the scanner takes; the rest of a longer one
// begins the next token.
inline constexpr int max_real_token = 349;

// Each scan skips white space, then takes one token.  On success the
// target is set; on failure it is untouched.  Either way the byte that
// ended the token stays unread, and a sign, point or exponent marker taken
// before a failure is used up.
bool scan_int(source& in, std::int32_t& out);
bool scan_real(source& in, float& out);

// What a reader that tells the user of slips needs of a scan beyond its
// result.  Each traced scan sets the whole trace afresh, so that one trace
// serves any number of scans.  `length` is the bytes the token took after
// the white space, so that a reader can find where it began.  A failed
// scan sets `used` to the bytes it used up (a sign, a point: 0 to 2) and
// `first` to the first of them.  A real read with an exponent marker and
// no digit after it sets `bare_exponent`, and `used` and `first` to the
// marker and its sign.  A real that the limit of max_real_token
// characters cut where its text goes on sets `cut` instead: a digit, a
// point, a marker or a sign the token would have taken is the byte after
// it.  The values read and the bytes taken are those of the scans above.
// An integer whose text does not fit a 32-bit signed integer sets
// `overflow`; its value still wraps modulo 2^32.  The length is kept in
// 64 bits, for an integer token has no limit.  The trace is small (two
// words), so that setting it afresh costs a scan little.
struct scan_trace {
  std::uint64_t length = 0;
  std::int16_t first = -1;
  std::int8_t used = 0;
  bool bare_exponent = false;
  bool cut = false;
  bool overflow = false;
};
bool scan_int(source& in, std::int32_t& out, scan_trace& t);
bool scan_real(source& in, float& out, scan_trace& t);

}  // namespace dmatrix
