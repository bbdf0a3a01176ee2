#include "coord_notice.hpp"

#include <cmath>
#include <initializer_list>
#include <string_view>

#include "fail.hpp"
#include "text_builder.hpp"

namespace dmatrix {

namespace {

// The byte itself when it is printable, its value otherwise: a control
// byte would do things to the user's terminal.
void put_byte(text_builder& w, int c) {
  if (c >= 0x21 && c <= 0x7E) {
    w.put(note_char);
    w.put(static_cast<char>(c));
    w.put('\'');
    return;
  }
  static const char hex[] = "0123456789ABCDEF";
  w.put(note_byte_hex);
  w.put(hex[c >> 4]);
  w.put(hex[c & 15]);
}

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
  return first.next_count >= 4 && is_digit(first.next[0]) && is_digit(first.next[1]) && is_digit(first.next[2]) &&
         (first.next[3] == '.' || first.next[3] == ',');
}

// Whether the text at the slip is an exponent with no mantissa before it
// (`e5`, `E-3`, a bare `e` at the end of the data), not a word.
bool exponent_first(const slip_place& first) {
  return (first.byte == 'e' || first.byte == 'E') &&
         (first.next_count == 0 || is_digit(first.next[0]) || first.next[0] == '+' || first.next[0] == '-');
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
                        lower(b[5]) == 'i' && lower(b[6]) == 't' && lower(b[7]) == 'y' && nan_or_inf(b[0], b[1], b[2]);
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
  if (is_letter(c) || (c == 0xC3 && first.next_count > 0 && first.next[0] >= 0x80 && first.next[0] <= 0xBF)) {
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
bool holds(const line_view& line, int k) { return line.known && line.tokens == k && line.numbers == k; }

// Whether a line is no sign against holding `k` numbers: not seen at all
// (not at hand, or no such line), or numbers alone as far as it was seen.
bool agrees(const line_view& line, int k) {
  return line.tokens == 0 || (line.numbers == line.tokens && (line.known ? line.tokens == k : line.tokens <= k));
}

// What the layout of the file, as its first lines show it, says of the
// slip: a header line missing or short, or why numbers follow the last
// point.  Nothing where those lines were not at hand.
std::string_view layout_hint(const reading_report& r) {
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
  if (first.kind == slip::ran_on && header_int && on_one && holds(one, 2) && (c == '.' || c == 'e' || c == 'E'))
    return hint_no_header;
  // A comma inside the count or the header's integer, with more values on
  // that line: a number written with a comma (1,000), not values that
  // commas separate.
  if (first.kind == slip::ran_on && header_int && c == ',' && first.next_count > 0 && is_digit(first.next[0]) &&
      one.tokens >= 2)
    return hint_header_ints;
  // One or two numbers on the first line and a point's two on the next:
  // a header short of its three values (or missing, with integer
  // points).  It shows where the reads run out, where they leave numbers
  // after the points, or where a header value is read past the first
  // line.
  const bool short_header = one.known && one.numbers == one.tokens && (one.tokens == 1 || one.tokens == 2) &&
                            holds(two, 2) && agrees(three, 2);
  if (short_header && (first.kind == slip::ended || first.kind == slip::surplus ||
                       (first.value <= aux_real_value && !on_one)))
    return hint_header_three;
  // Numbers after the last point, under a header line of three numbers:
  // lines of three values (an index first, where the first column counts
  // from 0 or 1), or lines of two and more of them than the count.
  if (first.kind == slip::surplus && holds(one, 3)) {
    if (holds(two, 3) && agrees(three, 3)) {
      const bool index = (two.lead == 0 || two.lead == 1) && holds(three, 3) && three.lead == two.lead + 1;
      return index ? hint_index : hint_xyz;
    }
    if (holds(two, 2) && agrees(three, 2) && first.line_start) return hint_count_small;
  }
  return {};
}

// What the odd text most likely is, for the slips common in files
// exported from other programs; nothing when none fits.
std::string_view hint(const slip_place& first) {
  const int c = first.byte;
  const bool header_int = first.value == count_value || first.value == aux_int_value;
  if (first.kind == slip::ended || first.kind == slip::bare_exponent || first.kind == slip::surplus) return {};
  if (first.offset == 0 && c == 0xEF && next_is(first, {0xBB, 0xBF})) return hint_utf8_bom;
  if (first.offset == 0 && ((c == 0xFF && next_is(first, {0xFE})) || (c == 0xFE && next_is(first, {0xFF}))))
    return hint_utf16_bom;
  // Every second byte 0: ASCII text written as UTF-16 of either order.
  if (c == 0x00 && first.next_count >= 2 && first.next[0] != 0 && first.next[1] == 0) return hint_utf16;
  if ((c == 0xC2 && next_is(first, {0xA0})) || c == 0xA0) return hint_nbsp;
  if (c == 0xE2 && next_is(first, {0x88, 0x92})) return hint_minus;
  // U+2013 and U+2014, the en and em dashes.
  if (c == 0xE2 && first.next_count >= 2 && first.next[0] == 0x80 && (first.next[1] == 0x93 || first.next[1] == 0x94))
    return hint_dash;
  if (c == 0xEF && first.next_count >= 2 && first.next[0] == 0xBC && first.next[1] >= 0x90 && first.next[1] <= 0x99)
    return hint_wide_digit;
  // Names where the count or the first point's x should be: a title or
  // column names before the header, or column names after it.
  if (first.kind == slip::failed && first.used == 0 &&
      (first.value == count_value || first.value == x_value(0)) && names_at(first))
    return first.value == count_value ? hint_names : hint_names_after;
  if ((first.kind == slip::failed && first.used == 0 && (c == '[' || c == '(')) ||
      (first.kind == slip::ran_on && (c == ']' || c == ')')))
    return hint_brackets;
  if (c == ',') return groups_thousands(first) ? hint_thousands : hint_comma;
  if (c == ';') return hint_semicolon;
  if (c == '"' || c == '\'') return hint_quote;
  if (c == '#') return hint_comment;
  if (first.next_count >= 2 && nan_or_inf(c, first.next[0], first.next[1])) return hint_nan_inf;
  // A sign or point used up: "-inf" is still a word, not a number.
  if (first.kind == slip::failed && first.used > 0)
    return first.next_count >= 3 && nan_or_inf(first.next[0], first.next[1], first.next[2]) ? hint_nan_inf
                                                                                    : hint_lone_sign;
  if (first.kind == slip::ran_on && (c == 'D' || c == 'd') && first.next_count > 0 &&
      (is_digit(first.next[0]) ||
       ((first.next[0] == '+' || first.next[0] == '-') && first.next_count > 1 && is_digit(first.next[1]))))
    return hint_fortran;
  if (header_int && (c == '.' || c == 'e' || c == 'E')) return hint_header_ints;
  if (first.kind == slip::failed && exponent_first(first)) return hint_exponent;
  return {};
}

void put_value(text_builder& w, std::int64_t value) {
  if (value == count_value) {
    w.put(note_n);
  } else if (value == aux_int_value) {
    w.put(note_aux_int);
  } else if (value == aux_real_value) {
    w.put(note_aux_real);
  } else {
    w.put(value % 2 == 1 ? note_x : note_y);
    w.put_int((value - 3) / 2);
  }
}

// What is wrong with the value.
std::string_view what(slip kind) {
  switch (kind) {
    case slip::ran_on:
      return note_ran_on;
    case slip::bare_exponent:
      return note_bare_exponent;
    case slip::cut:
      return note_cut;
    case slip::infinite:
      return note_too_large;
    case slip::negative_count:
      return note_negative;
    default:
      return note_failed;
  }
}

// `line` L ", coluna C", or `number` B " do arquivo" where the file cannot
// be read again.
void put_place(text_builder& w, const place_finder& places, std::uint64_t offset, std::string_view line,
               std::string_view number) {
  text_place at;
  if (places.find != nullptr && places.find(places.ctx, offset, at)) {
    w.put(line);
    w.put_uint(at.line);
    w.put(note_column);
    w.put_uint(at.column);
  } else {
    w.put(number);
    w.put_uint(offset + 1);
    w.put(note_of_file);
  }
}

// Where the data ended, for a value that it cut off.
void put_end(text_builder& w, const place_finder& places, const slip_place& first) {
  text_place at;
  switch (first.end) {
    case data_end::ctrl_z:
      w.put(note_ctrl_z);
      put_place(w, places, first.offset, note_of_line, note_the_byte);
      return;
    case data_end::read_failed:
      w.put(note_read_failed);
      w.put_uint(first.offset);
      w.put(note_bytes);
      return;
    default:
      break;
  }
  // The line of the last byte: a file whose last line has its line feed
  // ends on that line, not on an empty one after it.
  w.put(note_data_end);
  if (places.find != nullptr && places.find(places.ctx, first.offset - 1, at)) {
    w.put(note_at_line);
    w.put_uint(at.line);
  } else {
    w.put(note_after);
    w.put_uint(first.offset);
    w.put(note_bytes);
  }
}

}  // namespace

void compose_notice(const reading_report& r, const place_finder& places, notice_text& out) {
  text_builder w = build_in(out.text);
  const slip_place& first = r.first;
  w.put(first.kind == slip::ended   ? note_short
        : in_text(first.kind)       ? note_malformed
                                    : note_out_of_range);

  // What was read.
  if (r.header_values == 0) {
    w.put(note_no_header);
  } else {
    w.put(note_n_is);
    w.put_int(r.n);
    if (first.kind == slip::extra) {
      w.put(note_extra);
    } else {
      const bool points = r.points_read && r.n > 0;
      if (r.header_values < 3) {
        w.put(", ");
        w.put_int(r.header_values);
        w.put(note_header_values);
        w.put(points ? note_and : note_read);
      } else if (points) {
        w.put(", ");
      }
      if (points) {
        w.put_int(r.points);
        w.put(note_of);
        w.put_int(r.n);
        w.put(note_points);
      }
    }
  }
  w.put("; ");

  // The slip.
  if (first.kind == slip::extra) {
    w.put(note_data_follow);
  } else if (first.kind == slip::surplus) {
    w.put(note_surplus);
    w.put_int(r.points);
    w.put(note_surplus_points);
  } else if (first.kind == slip::ended && first.offset == 0 && first.end == data_end::file_end) {
    w.put(note_empty);
  } else {
    put_value(w, first.value);
    w.put(what(first.kind));
  }
  const std::string_view layout = layout_hint(r);
  if (first.kind == slip::ended) {
    if (first.offset != 0 || first.end != data_end::file_end) {
      w.put(": ");
      put_end(w, places, first);
    }
    w.put(layout);
  } else {
    put_place(w, places, first.offset, note_at_line, note_at_byte);
    if (first.kind == slip::infinite) {
      w.put(note_read_as);
      w.put(std::signbit(first.became) ? '-' : '+');
      w.put(note_infinity);
    } else if (in_text(first.kind)) {
      w.put(", ");
      put_byte(w, first.byte);
      if (first.kind == slip::cut) {
        w.put(r.next_took ? hint_long_rest : hint_long);
      } else {
        w.put(layout.empty() ? hint(first) : layout);
      }
    }
    // What the reads after it did; past the end of the data there are
    // none to tell of.  After a value whose text was whole they began
    // where they should, and only that they stopped is worth telling.
    if (r.later && (in_text(first.kind) || !r.went_on)) {
      w.put("; ");
      w.put(r.went_on ? note_went_on : note_stopped);
    }
  }
  w.put('.');
  w.put(first.kind == slip::surplus ? note_unused : note_unread);
  out.size = w.size;
}

void tell_slip(coord_file& f, const reading_report& r) {
  const place_finder places{[](void* ctx, std::uint64_t offset, text_place& at) {
                              return locate(*static_cast<coord_file*>(ctx), offset, at);
                            },
                            &f};
  static notice_text text;
  compose_notice(r, places, text);
  warn(std::string_view(text.text, text.size));
}

}  // namespace dmatrix
