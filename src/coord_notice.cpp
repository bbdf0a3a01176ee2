#include "coord_notice.hpp"

#include <cmath>
#include <string_view>

#include "coord_hint.hpp"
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

// The words of each hint.
std::string_view words_of(hint h) {
  switch (h) {
    case hint::none:
      return {};
    case hint::utf8_bom:
      return hint_utf8_bom;
    case hint::utf16_bom:
      return hint_utf16_bom;
    case hint::utf16:
      return hint_utf16;
    case hint::nbsp:
      return hint_nbsp;
    case hint::minus:
      return hint_minus;
    case hint::dash:
      return hint_dash;
    case hint::wide_digit:
      return hint_wide_digit;
    case hint::thousands:
      return hint_thousands;
    case hint::comma:
      return hint_comma;
    case hint::semicolon:
      return hint_semicolon;
    case hint::quote:
      return hint_quote;
    case hint::comment:
      return hint_comment;
    case hint::nan_inf:
      return hint_nan_inf;
    case hint::names:
      return hint_names;
    case hint::names_after:
      return hint_names_after;
    case hint::brackets:
      return hint_brackets;
    case hint::fortran:
      return hint_fortran;
    case hint::no_header:
      return hint_no_header;
    case hint::header_three:
      return hint_header_three;
    case hint::xyz:
      return hint_xyz;
    case hint::index:
      return hint_index;
    case hint::count_small:
      return hint_count_small;
    case hint::header_ints:
      return hint_header_ints;
    case hint::lone_sign:
      return hint_lone_sign;
    case hint::exponent:
      return hint_exponent;
    case hint::long_token:
      return hint_long;
    case hint::long_rest:
      return hint_long_rest;
  }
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
  const std::string_view words = words_of(choose_hint(r));
  if (first.kind == slip::ended) {
    if (first.offset != 0 || first.end != data_end::file_end) {
      w.put(": ");
      put_end(w, places, first);
    }
    w.put(words);
  } else {
    put_place(w, places, first.offset, note_at_line, note_at_byte);
    if (first.kind == slip::infinite) {
      w.put(note_read_as);
      w.put(std::signbit(first.became) ? '-' : '+');
      w.put(note_infinity);
    } else if (in_text(first.kind)) {
      w.put(", ");
      put_byte(w, first.byte);
      w.put(words);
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
