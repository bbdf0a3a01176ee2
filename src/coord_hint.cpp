#include "coord_hint.hpp"

#include <cstddef>
#include <initializer_list>

namespace dmatrix {

namespace {

int lower(int c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_letter(int c) { return lower(c) >= 'a' && lower(c) <= 'z'; }

// A token of the slip's line: the bytes [begin, end) of its text.
struct token {
  std::uint32_t begin = 0;
  std::uint32_t end = 0;
};

// What the rules read: the slip, its byte, and the line it stands on, cut
// into its tokens at white space.  Every rule reads these alone, so the
// same line gives the same hint wherever a read of it ended.
struct slip_view {
  const reading_report& r;
  const slip_place& first;
  int c;             // the byte at the slip, -1 where there is none
  bool header_int;   // the count's or the header integer's text
  bool line_whole;   // the whole line is known
  static constexpr int most_tokens = 16;
  token tokens[most_tokens];
  int count = 0;     // tokens on the line, up to most_tokens + 1
  int numbers = 0;   // of them, numbers (a decimal comma allowed)

  // The byte `k` places after the slip's, or -1 past the text.
  int at(std::uint32_t k) const {
    const std::uint32_t i = first.at + k;
    return i < first.text_size ? first.text[i] : -1;
  }
  // Whether the bytes from the slip's on begin with `s` (-1 in it matching
  // any byte there is).
  bool starts(std::initializer_list<int> s) const {
    std::uint32_t k = 0;
    for (const int b : s) {
      const int got = at(k++);
      if (got < 0 || (b >= 0 && got != b)) return false;
    }
    return true;
  }
};

// Whether a token is a number: a real by the scan rules, all of it, or
// digits with one decimal comma among them.
bool number_like(const unsigned char* p, std::uint32_t size) {
  std::uint32_t k = 0;
  if (k < size && (p[k] == '+' || p[k] == '-')) ++k;
  bool digit = false;
  bool point = false;
  for (; k < size; ++k) {
    if (is_digit(p[k])) {
      digit = true;
    } else if ((p[k] == '.' || p[k] == ',') && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!digit) return false;
  if (k < size && (p[k] == 'e' || p[k] == 'E')) {
    ++k;
    if (k < size && (p[k] == '+' || p[k] == '-')) ++k;
    while (k < size && is_digit(p[k])) ++k;
  }
  return k == size;
}

slip_view view_of(const reading_report& r) {
  const slip_place& first = r.first;
  slip_view v{r, first, first.at < first.text_size ? first.text[first.at] : first.byte,
              first.value == count_value || first.value == aux_int_value, first.text_whole, {}, 0, 0};
  std::uint32_t k = 0;
  while (k < first.text_size) {
    while (k < first.text_size && is_space(first.text[k])) ++k;
    if (k == first.text_size) break;
    const std::uint32_t begin = k;
    while (k < first.text_size && !is_space(first.text[k])) ++k;
    if (v.count < slip_view::most_tokens) {
      v.tokens[v.count] = token{begin, k};
      if (number_like(first.text + begin, k - begin)) ++v.numbers;
    }
    if (v.count <= slip_view::most_tokens) ++v.count;
  }
  return v;
}

// Whether the letters from `p` on, as far as `size`, spell `word` and end
// there, in any letter case.
bool spells(const unsigned char* p, std::uint32_t size, const char* word) {
  std::uint32_t k = 0;
  for (; word[k] != 0; ++k)
    if (k >= size || lower(p[k]) != word[k]) return false;
  return k == size || !is_letter(p[k]);
}

// Whether a run of letters at `p` is a value written as a word: nan, inf
// or infinity in any case, or R's NA.
bool value_word(const unsigned char* p, std::uint32_t size) {
  if (spells(p, size, "nan") || spells(p, size, "inf") || spells(p, size, "infinity")) return true;
  return size >= 2 && p[0] == 'N' && p[1] == 'A' && (size == 2 || !is_letter(p[2]));
}

// Whether the token holds a word: a run of letters (or a UTF-8 letter of
// the Latin-1 range) that is no value written as a word, nor the exponent
// marker of a number (1e5, e5, 1.5E-3) or its Fortran D (5.1D+01).
bool holds_word(const unsigned char* p, std::uint32_t size) {
  for (std::uint32_t k = 0; k < size;) {
    const bool utf8_letter = p[k] == 0xC3 && k + 1 < size && p[k + 1] >= 0x80 && p[k + 1] <= 0xBF;
    if (!is_letter(p[k]) && !utf8_letter) {
      ++k;
      continue;
    }
    std::uint32_t run = k;
    while (run < size && is_letter(p[run])) ++run;
    if (utf8_letter) return true;
    const std::uint32_t letters = run - k;
    const bool after_number = k > 0 && (is_digit(p[k - 1]) || p[k - 1] == '.');
    const bool at_start = k == 0 || p[k - 1] == '+' || p[k - 1] == '-';
    const bool before_exponent =
        run < size && (is_digit(p[run]) || ((p[run] == '+' || p[run] == '-') && run + 1 < size && is_digit(p[run + 1])));
    const bool marker = letters == 1 && (lower(p[k]) == 'e' || lower(p[k]) == 'd') &&
                        (after_number || (at_start && before_exponent));
    if (!marker && !value_word(p + k, size - k)) return true;
    k = run;
  }
  return false;
}

// Whether the line holds a word, column names or a title, and the slip
// begins it: a letter, or a sign, point, comma or quote before one.
bool names_at_slip(const slip_view& v) {
  const int c = v.c;
  const bool begins = is_letter(c) || c == 0xC3 || c == '+' || c == '-' || c == '.' || c == ',' || c == '"' ||
                      c == '\'';
  if (!begins) return false;
  const int tokens = v.count < slip_view::most_tokens ? v.count : slip_view::most_tokens;
  for (int k = 0; k < tokens; ++k)
    if (holds_word(v.first.text + v.tokens[k].begin, v.tokens[k].end - v.tokens[k].begin)) return true;
  return false;
}

// The letters at the slip, after the sign or point a failed scan used up.
bool value_word_at_slip(const slip_view& v) {
  std::uint32_t k = 0;
  while (v.at(k) == '+' || v.at(k) == '-' || v.at(k) == '.') ++k;
  const std::uint32_t from = v.first.at + k;
  if (from >= v.first.text_size) return false;
  return value_word(v.first.text + from, v.first.text_size - from);
}

// A comma that groups thousands (1,234.5, 12,345,678, or 1,000 in an
// integer of the header) rather than one that stands for a decimal point
// (3,5): three digits after it, then a point, another comma or, in an
// integer, the token's end.
bool groups_thousands(const slip_view& v, bool integer) {
  if (!(is_digit(v.at(1)) && is_digit(v.at(2)) && is_digit(v.at(3)))) return false;
  const int after = v.at(4);
  return after == '.' || after == ',' || (integer && (after < 0 || is_space(after)));
}

// Whether the text at the slip is an exponent with no mantissa before it
// (`e5`, `E-3`, a bare `e` at the end of the data), not a word.
bool exponent_first(const slip_view& v) {
  if (v.c != 'e' && v.c != 'E') return false;
  const int next = v.at(1);
  return next < 0 || is_digit(next) || next == '+' || next == '-';
}

bool failed_at_start(const slip_view& v) { return v.first.kind == slip::failed && v.first.used == 0; }

// The slip stands on the first line that holds a value: the header's.
bool on_header_line(const slip_view& v) { return v.first.value_lines_before == 0; }

// Whether one of the first lines holds `k` numbers and nothing else.
bool holds(const line_view& line, int k) { return line.known && line.tokens == k && line.numbers == k; }

// The header short of its values: one or two numbers on the first line,
// and a point's two on the next (a header short of its three values, or
// missing with integer points).  It shows where the reads run out or
// leave numbers after the points, judged from the lines, or where a
// header value is read past the first line, judged from that line.
bool header_short(const slip_view& v) {
  const line_view& one = v.r.lines[0];
  const bool first_short = one.known && one.numbers == one.tokens && (one.numbers == 1 || one.numbers == 2);
  if (!first_short) return false;
  const slip kind = v.first.kind;
  if (kind == slip::ended || kind == slip::surplus) {
    const line_view& three = v.r.lines[2];
    return holds(v.r.lines[1], 2) && (three.tokens == 0 || three.numbers == 2);
  }
  return v.first.value <= aux_real_value && !on_header_line(v) && v.line_whole && v.count == 2 &&
         v.numbers == 2;
}

// Just two numbers on the first line, the count's text or the second's
// running into a point, an exponent or a decimal comma: a point's x and y
// where the header line should be.
bool header_missing(const slip_view& v) {
  return v.first.kind == slip::ran_on && v.header_int && on_header_line(v) && v.line_whole && v.count == 2 &&
         v.numbers == 2 && (v.c == '.' || v.c == 'e' || v.c == 'E' || v.c == ',');
}

// The layout of the lines, for a slip that concerns the count of values:
// the data ending early, numbers after the last point.
bool layout_is(const slip_view& v, layout kind) {
  const slip k = v.first.kind;
  return (k == slip::ended || k == slip::surplus) && v.r.lines_layout.kind == kind;
}

struct rule {
  hint chosen;
  bool (*applies)(const slip_view&);
};

// One rule for each hint, tried in order: the first that applies is the
// hint.  The order settles the texts that more than one would fit (a
// title before the nan/inf it may begin with, a header integer's comma
// before commas between values).
constexpr rule rules[] = {
    {hint::long_rest, [](const slip_view& v) { return v.first.kind == slip::cut && v.r.next_took; }},
    {hint::long_token, [](const slip_view& v) { return v.first.kind == slip::cut; }},
    {hint::no_header, header_missing},
    {hint::header_three, header_short},
    {hint::xyz, [](const slip_view& v) { return layout_is(v, layout::three); }},
    {hint::index, [](const slip_view& v) { return layout_is(v, layout::index); }},
    // Numbers after the last point on lines of two: more points than the
    // count says.
    {hint::count_small,
     [](const slip_view& v) {
       return v.first.kind == slip::surplus && v.first.line_start && v.r.lines_layout.kind == layout::usual &&
              holds(v.r.lines[0], 3) && holds(v.r.lines[1], 2);
     }},
    {hint::utf8_bom, [](const slip_view& v) { return v.first.offset == 0 && v.starts({0xEF, 0xBB, 0xBF}); }},
    {hint::utf16_bom,
     [](const slip_view& v) { return v.first.offset == 0 && (v.starts({0xFF, 0xFE}) || v.starts({0xFE, 0xFF})); }},
    // Every second byte 0: ASCII text written as UTF-16 of either order.
    {hint::utf16, [](const slip_view& v) { return v.c == 0x00 && v.at(1) > 0 && v.at(2) == 0; }},
    {hint::nbsp, [](const slip_view& v) { return v.starts({0xC2, 0xA0}) || v.c == 0xA0; }},
    {hint::minus, [](const slip_view& v) { return v.starts({0xE2, 0x88, 0x92}); }},
    // U+2013 and U+2014, the en and em dashes.
    {hint::dash, [](const slip_view& v) { return v.starts({0xE2, 0x80}) && (v.at(2) == 0x93 || v.at(2) == 0x94); }},
    {hint::wide_digit, [](const slip_view& v) { return v.starts({0xEF, 0xBC}) && v.at(2) >= 0x90 && v.at(2) <= 0x99; }},
    // A word on the line where the count or the first point's x should be:
    // a title or column names before the header, or column names after it.
    {hint::names,
     [](const slip_view& v) {
       return v.first.kind == slip::failed && v.first.value == count_value && names_at_slip(v);
     }},
    {hint::names_after,
     [](const slip_view& v) {
       return v.first.kind == slip::failed && v.first.value == x_value(0) && names_at_slip(v);
     }},
    {hint::brackets,
     [](const slip_view& v) {
       return (failed_at_start(v) && (v.c == '[' || v.c == '(')) ||
              (v.first.kind == slip::ran_on && (v.c == ']' || v.c == ')'));
     }},
    // The count or the header's integer written as a real (3.0, 2e1, a
    // real that begins with its exponent), or with a comma that groups its
    // thousands (1,000), not a decimal comma nor commas between values.
    {hint::header_ints,
     [](const slip_view& v) {
       if (!v.header_int) return false;
       if (v.c == ',') return v.first.kind == slip::ran_on && groups_thousands(v, true);
       return (v.c == '.' || v.c == 'e' || v.c == 'E') && (v.first.kind != slip::failed || v.first.used == 0);
     }},
    {hint::thousands, [](const slip_view& v) { return v.c == ',' && groups_thousands(v, false); }},
    {hint::comma, [](const slip_view& v) { return v.c == ','; }},
    {hint::semicolon, [](const slip_view& v) { return v.c == ';'; }},
    {hint::quote, [](const slip_view& v) { return v.c == '"' || v.c == '\''; }},
    {hint::comment, [](const slip_view& v) { return v.c == '#'; }},
    // nan, inf, infinity or R's NA for a value, a sign before it or not.
    {hint::nan_inf, [](const slip_view& v) { return v.first.kind == slip::failed && value_word_at_slip(v); }},
    {hint::lone_sign, [](const slip_view& v) { return v.first.kind == slip::failed && v.first.used > 0; }},
    {hint::fortran,
     [](const slip_view& v) {
       return v.first.kind == slip::ran_on && (v.c == 'D' || v.c == 'd') &&
              (is_digit(v.at(1)) || ((v.at(1) == '+' || v.at(1) == '-') && is_digit(v.at(2))));
     }},
    {hint::exponent, [](const slip_view& v) { return v.first.kind == slip::failed && exponent_first(v); }},
};

}  // namespace

hint choose_hint(const reading_report& r) {
  const slip_place& first = r.first;
  if (!slipped(r)) return hint::none;
  // A value whose text is whole needs no hint: what it became is told.
  if (!in_text(first.kind)) return hint::none;
  // An exponent marker with no digit is told as it is.
  if (first.kind == slip::bare_exponent) return hint::none;
  const slip_view v = view_of(r);
  for (const rule& k : rules)
    if (k.applies(v)) return k.chosen;
  return hint::none;
}

}  // namespace dmatrix
