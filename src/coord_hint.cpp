#include "coord_hint.hpp"

#include <initializer_list>

namespace dmatrix {

namespace {

int lower(int c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_letter(int c) { return (lower(c) >= 'a' && lower(c) <= 'z'); }

// Whether three bytes spell "nan" or "inf", in any letter case.
bool nan_or_inf(int a, int b, int c) {
  return (lower(a) == 'n' && lower(b) == 'a' && lower(c) == 'n') ||
         (lower(a) == 'i' && lower(b) == 'n' && lower(c) == 'f');
}

// Whether the bytes after the odd one begin with `s` (a -1 in it matches
// any byte that is there).
bool next_is(const slip_place& first, std::initializer_list<int> s) {
  int k = 0;
  for (const int c : s) {
    if (k >= first.next_count || (c >= 0 && first.next[k] != c)) return false;
    ++k;
  }
  return true;
}

// A comma that groups thousands (1,234.5 or 12,345,678) rather than one
// that stands for a decimal point (3,5): three digits after it, then a
// point or another comma.
bool groups_thousands(const slip_place& first) {
  return first.next_count >= 4 && is_digit(first.next[0]) && is_digit(first.next[1]) &&
         is_digit(first.next[2]) && (first.next[3] == '.' || first.next[3] == ',');
}

// Whether the text at the slip is an exponent with no mantissa before it
// (`e5`, `E-3`, a bare `e` at the end of the data), not a word.
bool exponent_first(const slip_place& first) {
  return (first.byte == 'e' || first.byte == 'E') &&
         (first.next_count == 0 || is_digit(first.next[0]) || first.next[0] == '+' ||
          first.next[0] == '-');
}

// Whether the word at the slip is nan or inf (or infinity) alone, with
// no word after it: a value written so, not a title like "NaN values" or
// "Infos".
bool lone_nan_inf(const slip_place& first) {
  int b[1 + sizeof first.next];
  const int count = 1 + first.next_count;
  b[0] = first.byte;
  for (int k = 0; k < first.next_count; ++k) b[1 + k] = first.next[k];
  int k = 0;
  while (k < count && is_letter(b[k])) ++k;
  const bool infinity = k == 8 && lower(b[0]) == 'i' && lower(b[3]) == 'i' && lower(b[4]) == 'n' &&
                        lower(b[5]) == 'i' && lower(b[6]) == 't' && lower(b[7]) == 'y' &&
                        nan_or_inf(b[0], b[1], b[2]);
  if (!infinity && !(k == 3 && nan_or_inf(b[0], b[1], b[2]))) return false;
  while (k < count && is_space(b[k])) ++k;
  return k == count || !is_letter(b[k]) || (k + 2 < count && nan_or_inf(b[k], b[k + 1], b[k + 2]));
}

// Whether the text at the slip is a word or holds one: column names or a
// title (`x y`, `East North`, pandas' `,x,y`, R's `"x","y"`), and neither
// a number that begins with its exponent (`e5`) nor a lone nan or inf.
bool names_at(const slip_place& first) {
  const int c = first.byte;
  // The first byte of a UTF-8 letter of the Latin-1 range counts too.
  if (is_letter(c) ||
      (c == 0xC3 && first.next_count > 0 && first.next[0] >= 0x80 && first.next[0] <= 0xBF)) {
    if (exponent_first(first)) return false;
    return !lone_nan_inf(first);
  }
  if (c == ',' || c == '"' || c == '\'') {
    for (int k = 0; k < first.next_count && !is_space(first.next[k]); ++k)
      if (is_letter(first.next[k])) return true;
  }
  return false;
}

// Whether a line holds `k` numbers and nothing else, all of it known.
bool holds(const line_view& line, int k) {
  return line.known && line.tokens == k && line.numbers == k;
}

// Whether a line is no sign against holding `k` numbers: not seen at all
// (not at hand, or no such line), or numbers alone as far as it was seen.
bool agrees(const line_view& line, int k) {
  return line.tokens == 0 ||
         (line.numbers == line.tokens && (line.known ? line.tokens == k : line.tokens <= k));
}

// What the layout of the file, as its first lines show it, says of the
// slip: a header line missing or short, or why numbers follow the last
// point.  Nothing where those lines were not at hand.
hint layout_hint(const reading_report& r) {
  const slip_place& first = r.first;
  const line_view& one = r.lines[0];
  const line_view& two = r.lines[1];
  const line_view& three = r.lines[2];
  const int c = first.byte;
  const bool header_int = first.value == count_value || first.value == aux_int_value;
  const bool on_one = one.known && first.offset < one.end;
  // Just two numbers on the first line, the count's text or the second's
  // running into a point or an exponent: a point's x and y where the
  // header line should be.
  if (first.kind == slip::ran_on && header_int && on_one && holds(one, 2) &&
      (c == '.' || c == 'e' || c == 'E'))
    return hint::no_header;
  // A comma inside the count or the header's integer, with more values on
  // that line: a number written with a comma (1,000), not values that
  // commas separate.
  if (first.kind == slip::ran_on && header_int && c == ',' && first.next_count > 0 &&
      is_digit(first.next[0]) && one.tokens >= 2)
    return hint::header_ints;
  // One or two numbers on the first line and a point's two on the next:
  // a header short of its three values (or missing, with integer
  // points).  It shows where the reads run out, where they leave numbers
  // after the points, or where a header value is read past the first
  // line.
  const bool short_header = one.known && one.numbers == one.tokens &&
                            (one.tokens == 1 || one.tokens == 2) && holds(two, 2) &&
                            agrees(three, 2);
  if (short_header && (first.kind == slip::ended || first.kind == slip::surplus ||
                       (first.value <= aux_real_value && !on_one)))
    return hint::header_three;
  // Numbers after the last point, under a header line of three numbers:
  // lines of three values (an index first, where the first column counts
  // from 0 or 1), or lines of two and more of them than the count.
  if (first.kind == slip::surplus && holds(one, 3)) {
    if (holds(two, 3) && agrees(three, 3)) {
      const bool index =
          (two.lead == 0 || two.lead == 1) && holds(three, 3) && three.lead == two.lead + 1;
      return index ? hint::index : hint::xyz;
    }
    if (holds(two, 2) && agrees(three, 2) && first.line_start) return hint::count_small;
  }
  return hint::none;
}

// What the odd text most likely is, for the slips common in files
// exported from other programs; nothing when none fits.
hint slip_hint(const slip_place& first) {
  const int c = first.byte;
  const bool header_int = first.value == count_value || first.value == aux_int_value;
  if (first.kind == slip::ended || first.kind == slip::bare_exponent || first.kind == slip::surplus)
    return hint::none;
  if (first.offset == 0 && c == 0xEF && next_is(first, {0xBB, 0xBF})) return hint::utf8_bom;
  if (first.offset == 0 &&
      ((c == 0xFF && next_is(first, {0xFE})) || (c == 0xFE && next_is(first, {0xFF}))))
    return hint::utf16_bom;
  // Every second byte 0: ASCII text written as UTF-16 of either order.
  if (c == 0x00 && first.next_count >= 2 && first.next[0] != 0 && first.next[1] == 0)
    return hint::utf16;
  if ((c == 0xC2 && next_is(first, {0xA0})) || c == 0xA0) return hint::nbsp;
  if (c == 0xE2 && next_is(first, {0x88, 0x92})) return hint::minus;
  // U+2013 and U+2014, the en and em dashes.
  if (c == 0xE2 && first.next_count >= 2 && first.next[0] == 0x80 &&
      (first.next[1] == 0x93 || first.next[1] == 0x94))
    return hint::dash;
  if (c == 0xEF && first.next_count >= 2 && first.next[0] == 0xBC && first.next[1] >= 0x90 &&
      first.next[1] <= 0x99)
    return hint::wide_digit;
  // Names where the count or the first point's x should be: a title or
  // column names before the header, or column names after it.
  if (first.kind == slip::failed && first.used == 0 &&
      (first.value == count_value || first.value == x_value(0)) && names_at(first))
    return first.value == count_value ? hint::names : hint::names_after;
  if ((first.kind == slip::failed && first.used == 0 && (c == '[' || c == '(')) ||
      (first.kind == slip::ran_on && (c == ']' || c == ')')))
    return hint::brackets;
  if (c == ',') return groups_thousands(first) ? hint::thousands : hint::comma;
  if (c == ';') return hint::semicolon;
  if (c == '"' || c == '\'') return hint::quote;
  if (c == '#') return hint::comment;
  if (first.next_count >= 2 && nan_or_inf(c, first.next[0], first.next[1])) return hint::nan_inf;
  // A sign or point used up: "-inf" is still a word, not a number.
  if (first.kind == slip::failed && first.used > 0)
    return first.next_count >= 3 && nan_or_inf(first.next[0], first.next[1], first.next[2])
               ? hint::nan_inf
               : hint::lone_sign;
  if (first.kind == slip::ran_on && (c == 'D' || c == 'd') && first.next_count > 0 &&
      (is_digit(first.next[0]) || ((first.next[0] == '+' || first.next[0] == '-') &&
                                   first.next_count > 1 && is_digit(first.next[1]))))
    return hint::fortran;
  if (header_int && (c == '.' || c == 'e' || c == 'E')) return hint::header_ints;
  if (first.kind == slip::failed && exponent_first(first)) return hint::exponent;
  return hint::none;
}

}  // namespace

hint choose_hint(const reading_report& r) {
  const slip_place& first = r.first;
  // A value whose text is whole needs no hint: what it became is told.
  if (!in_text(first.kind)) return hint::none;
  if (first.kind == slip::cut) return r.next_took ? hint::long_rest : hint::long_token;
  const hint layout = layout_hint(r);
  if (layout != hint::none || first.kind == slip::ended) return layout;
  return slip_hint(first);
}

}  // namespace dmatrix
