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
//
// The skip of white space also counts the lines it passes, for a reader
// that judges the layout of the lines: a line ends at LF, CR LF or CR
// alone.  `taken` counts the tokens the scans took; at each line end
// where it is not `line_due` (the count at the previous line end plus
// `usual`, the values a line usually holds) the skip calls `line_end`,
// which handles a line of no value itself and hands a line of another
// count to `on_line` (where set), with its number (from 1), its values
// and the offset of its line-end byte.  So a line of the usual count
// costs a comparison, and only the others a call.  The current line's
// first byte is kept as a pointer while it is at hand, `line_begin`, and
// as an offset once a refill takes it away, `line_offset`: a line end then
// costs no offset arithmetic.
struct source;
using line_hook = void (*)(source& in, std::uint64_t line, std::uint64_t values, std::uint64_t end);
struct source {
  const unsigned char* cur = nullptr;
  const unsigned char* end = nullptr;
  bool (*refill)(source&) = nullptr;
  void* ctx = nullptr;
  std::uint64_t end_offset = 0;
  std::uint64_t lines = 0;                   // line ends passed
  const unsigned char* line_begin = nullptr;  // the current line's first byte, while at hand
  std::uint64_t line_offset = 0;              // its offset, where line_begin is not set
  const unsigned char* cr_at = nullptr;       // just past the latest CR, whose LF ends no second line
  std::uint64_t taken = 0;                   // tokens taken by the scans
  std::uint64_t line_due = 0;                // `taken` at the latest line end, plus `usual`
  std::uint64_t usual = 0;
  std::uint64_t blank_after = ~std::uint64_t{0};  // `taken` when the latest line of no value ended
  std::uint64_t value_line_end = 0;  // offset of the line end after the latest line holding a value
  line_hook on_line = nullptr;
  void* line_ctx = nullptr;
};

// The data at hand used up: asks the refill for more, or -1 at the end
// of the data.  Out of line, as it runs once a refill, so that the scans
// around it keep their registers.
[[gnu::noinline]] int refill_peek(source& s);

// Next byte without taking it, or -1 at the end of the data.  A refill is
// only asked for once the data at hand is used up, so what it brings
// extends the count by exactly its own length.
inline int peek(source& s) {
  if (s.cur == s.end) return refill_peek(s);
  return *s.cur;
}

// Offset in the data of the next byte the source gives.
inline std::uint64_t offset_of(const source& s) {
  return s.end_offset - static_cast<std::uint64_t>(s.end - s.cur);
}

// Offset of the current line's first byte.
inline std::uint64_t line_start(const source& s) {
  return s.line_begin != nullptr ? s.end_offset - static_cast<std::uint64_t>(s.end - s.line_begin) : s.line_offset;
}

// White space: the bytes 0x09-0x0D and 0x20.
inline bool is_space(int c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

// A line end other than a LF that ends a line of the usual count: a CR,
// the LF of a CR LF pair, or the end of a line of no value or of another
// count than `usual`; `p` is its line-end byte, at hand.  Out of line.
[[gnu::noinline]] void line_end(source& in, const unsigned char* p, int c);

// The line end at `p`, a LF or a CR, passed: a LF that ends a line of the
// usual count costs a few instructions here, anything else a call.
inline void pass_line_end(source& in, const unsigned char* p, int c) {
  if (c == '\n' && p != in.cr_at && in.taken == in.line_due) [[likely]] {
    ++in.lines;
    in.line_due = in.taken + in.usual;
    in.line_begin = p + 1;
    return;
  }
  line_end(in, p, c);
}

// Takes the white space at hand, up to the next byte that is not, or to
// the end of the data, counting the lines it passes.
inline void skip_space(source& in) {
  const unsigned char* p = in.cur;
  for (;;) {
    if (p == in.end) {
      in.cur = p;
      if (refill_peek(in) < 0) return;
      p = in.cur;
    }
    const int c = *p;
    if (c != ' ') {
      if (c < 0x09 || c > 0x0D) break;
      if (c == '\n' || c == '\r') pass_line_end(in, p, c);
    }
    ++p;
  }
  in.cur = p;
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
