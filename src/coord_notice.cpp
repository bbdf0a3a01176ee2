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

// What the odd text most likely is, for the slips common in files
// exported from other programs; nothing when none fits.
std::string_view hint(const slip_place& first) {
  const int c = first.byte;
  const bool header_int = first.value == count_value || first.value == aux_int_value;
  if (first.kind == slip::ended || first.kind == slip::bare_exponent) return {};
  if (first.offset == 0 && c == 0xEF && next_is(first, {0xBB, 0xBF})) return hint_utf8_bom;
  if (first.offset == 0 && ((c == 0xFF && next_is(first, {0xFE})) || (c == 0xFE && next_is(first, {0xFF}))))
    return hint_utf16_bom;
  // Every second byte 0: ASCII text written as UTF-16 of either order.
  if (c == 0x00 && first.next_count >= 2 && first.next[0] != 0 && first.next[1] == 0) return hint_utf16;
  if ((c == 0xC2 && next_is(first, {0xA0})) || c == 0xA0) return hint_nbsp;
  if (c == 0xE2 && next_is(first, {0x88, 0x92})) return hint_minus;
  if (c == 0xEF && first.next_count >= 2 && first.next[0] == 0xBC && first.next[1] >= 0x90 && first.next[1] <= 0x99)
    return hint_wide_digit;
  if (c == ',') return groups_thousands(first) ? hint_thousands : hint_comma;
  if (c == ';') return hint_semicolon;
  if (c == '"' || c == '\'') return hint_quote;
  if (c == '#') return hint_comment;
  if (first.next_count >= 2 && nan_or_inf(c, first.next[0], first.next[1])) return hint_nan_inf;
  // A sign or point used up: "-inf" is still a word, not a number.
  if (first.kind == slip::failed && first.used > 0)
    return first.next_count >= 3 && nan_or_inf(first.next[0], first.next[1], first.next[2]) ? hint_nan_inf
                                                                                    : hint_lone_sign;
  if (header_int && (c == '.' || c == 'e' || c == 'E')) return hint_header_ints;
  if (first.kind == slip::failed && (c == 'e' || c == 'E') &&
      (first.next_count == 0 || is_digit(first.next[0]) || first.next[0] == '+' || first.next[0] == '-'))
    return hint_exponent;
  if (first.kind == slip::failed && first.value == count_value && is_letter(c)) return hint_names;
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
  } else if (first.kind == slip::ended && first.offset == 0 && first.end == data_end::file_end) {
    w.put(note_empty);
  } else {
    put_value(w, first.value);
    w.put(what(first.kind));
  }
  if (first.kind == slip::ended) {
    if (first.offset != 0 || first.end != data_end::file_end) {
      w.put(": ");
      put_end(w, places, first);
    }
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
        w.put(hint(first));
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
  w.put(note_unread);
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
