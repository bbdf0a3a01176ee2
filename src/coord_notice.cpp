#include "coord_notice.hpp"

#include <cmath>
#include <string_view>

#include "catalog.hpp"
#include "coord_hint.hpp"
#include "fail.hpp"
#include "fixed_point.hpp"
#include "text_builder.hpp"
#include "units.hpp"

namespace dmatrix {

namespace {

// A phrase of the catalog filled into a buffer of its own, to be the
// field of a sentence.
struct phrase {
  char text[192];
  text_builder w = build_in(text);
  std::string_view view() const { return w.text(); }
};

// The sentences of a notice, one blank between them.
void next_sentence(text_builder& w) { w.put(' '); }

// The byte itself when it is printable, its value otherwise: a control
// byte would do things to the user's terminal.
void put_byte(phrase& p, int c) {
  if (c >= 0x21 && c <= 0x7E) {
    const char shown = static_cast<char>(c);
    fill(p.w, byte_char, {{"char", std::string_view(&shown, 1)}});
    return;
  }
  static const char digits[] = "0123456789ABCDEF";
  const char hex[2] = {digits[(c >> 4) & 15], digits[c & 15]};
  fill(p.w, byte_hex, {{"hex", std::string_view(hex, 2)}});
}

// The sentence of each hint; nullptr for none.
const sentence* sentence_of(hint h) {
  switch (h) {
    case hint::none:
      return nullptr;
    case hint::utf8_bom:
      return &hint_utf8_bom;
    case hint::utf16_bom:
      return &hint_utf16_bom;
    case hint::utf16:
      return &hint_utf16;
    case hint::nbsp:
      return &hint_nbsp;
    case hint::minus:
      return &hint_minus;
    case hint::dash:
      return &hint_dash;
    case hint::wide_digit:
      return &hint_wide_digit;
    case hint::thousands:
      return &hint_thousands;
    case hint::comma:
      return &hint_comma;
    case hint::semicolon:
      return &hint_semicolon;
    case hint::quote:
      return &hint_quote;
    case hint::comment:
      return &hint_comment;
    case hint::nan_inf:
      return &hint_nan_inf;
    case hint::names:
      return &hint_names;
    case hint::names_after:
      return &hint_names_after;
    case hint::brackets:
      return &hint_brackets;
    case hint::fortran:
      return &hint_fortran;
    case hint::no_header:
      return &hint_no_header;
    case hint::header_three:
      return &hint_header_three;
    case hint::xyz:
      return &hint_xyz;
    case hint::index:
      return &hint_index;
    case hint::count_small:
      return &hint_count_small;
    case hint::header_ints:
      return &hint_header_ints;
    case hint::lone_sign:
      return &hint_lone_sign;
    case hint::exponent:
      return &hint_exponent;
    case hint::long_token:
      return &hint_long;
    case hint::long_rest:
      return &hint_long_rest;
  }
  return nullptr;
}

// The sentence of a layout's hint.
const sentence& sentence_of(layout kind) {
  switch (kind) {
    case layout::five:
      return hint_r_write;
    case layout::transposed:
      return hint_transposed;
    case layout::three:
      return hint_xyz;
    case layout::index:
      return hint_index;
    case layout::lone:
      return hint_lone_value;
    default:
      return hint_layout_other;
  }
}

// The value a slip is in, as its sentence's first words.
void put_value(phrase& p, std::int64_t value) {
  if (value == count_value) {
    fill(p.w, value_n);
  } else if (value == aux_int_value) {
    fill(p.w, value_aux_int);
  } else if (value == aux_real_value) {
    fill(p.w, value_aux_real);
  } else {
    fill(p.w, value % 2 == 1 ? value_x : value_y, {{"point", (value - 3) / 2}});
  }
}

// The line and column of `offset`, or its number from 1 where the file
// cannot be read again.
void put_place(phrase& p, const place_finder& places, std::uint64_t offset) {
  text_place at;
  if (places.find != nullptr && places.find(places.ctx, offset, at)) {
    fill(p.w, place_line, {{"line", at.line}, {"column", at.column}});
  } else {
    fill(p.w, place_byte, {{"byte", offset + 1}});
  }
}

// Where the data ended, for a value that it cut off.
void put_end(phrase& p, const place_finder& places, const slip_place& first) {
  text_place at;
  const bool found = places.find != nullptr;
  switch (first.end) {
    case data_end::ctrl_z:
      if (found && places.find(places.ctx, first.offset, at)) {
        fill(p.w, end_ctrl_z_line, {{"line", at.line}, {"column", at.column}});
      } else {
        fill(p.w, end_ctrl_z_byte, {{"byte", first.offset + 1}});
      }
      return;
    case data_end::read_failed:
      fill(p.w, end_read_failed, {{"bytes", first.offset}});
      return;
    default:
      break;
  }
  // The line of the last value, where blank lines follow it; else of the
  // last byte: a file whose last line has its line feed ends on that
  // line, not on an empty one after it.
  const std::uint64_t last = first.last_value_end != 0 ? first.last_value_end : first.offset;
  if (found && places.find(places.ctx, last - 1, at)) {
    fill(p.w, end_at_line, {{"line", at.line}});
  } else {
    fill(p.w, end_after, {{"bytes", first.offset}});
  }
}

// What was read, for the first sentence.
void put_read(phrase& p, const reading_report& r) {
  if (r.header_values == 0) {
    fill(p.w, read_none);
    return;
  }
  if (r.first.kind == slip::extra) {
    fill(p.w, read_extra);
    return;
  }
  const bool points = r.points_read && r.n > 0;
  const sentence& part = !points ? read_part_header : r.n == 1 ? read_part_header_point : read_part_header_points;
  const sentence& whole = !points ? read_count : r.n == 1 ? read_n_point : read_n_points;
  const sentence& read = r.header_values < 3 ? part : whole;
  fill(p.w, read, {{"n", r.n}, {"header", r.header_values}, {"points", r.points}});
}

// The integer's text as it stands in the file, as far as the slip's line
// holds it, its bytes shown only where printable.
void put_token(phrase& p, const slip_place& first) {
  constexpr std::uint64_t most = 40;
  std::uint64_t end = static_cast<std::uint64_t>(first.at) + first.length;
  if (end > first.text_size) end = first.text_size;
  const bool cut = end - first.at > most;
  if (cut) end = first.at + most;
  for (std::uint64_t k = first.at; k < end; ++k) {
    const unsigned char c = first.text[k];
    p.w.put(c >= 0x21 && c <= 0x7E ? static_cast<char>(c) : '?');
  }
  if (cut) p.w.put("...");
}

// Whether a line holds `k` numbers and nothing else, all of it known.
bool holds(const line_view& line, int k) {
  return line.known && line.tokens == k && line.numbers == k;
}

// The sentence of the slip itself, with its value, place and byte.
void put_slip(text_builder& w, const reading_report& r, const place_finder& places) {
  const slip_place& first = r.first;
  if (first.kind == slip::ended && first.offset == 0 && first.end == data_end::file_end) {
    fill(w, slip_empty);
    return;
  }
  phrase value;
  put_value(value, first.value);
  if (first.kind == slip::ended) {
    phrase end;
    put_end(end, places, first);
    fill(w, slip_ended, {{"value", value.view()}, {"end", end.view()}});
    return;
  }
  phrase place;
  put_place(place, places, first.offset);
  phrase byte;
  if (first.byte >= 0) put_byte(byte, first.byte);
  switch (first.kind) {
    case slip::extra:
      fill(w, slip_extra, {{"place", place.view()}, {"byte", byte.view()}});
      return;
    case slip::surplus:
      fill(w, r.points == 1 ? slip_surplus_one : slip_surplus,
           {{"points", r.points}, {"place", place.view()}, {"byte", byte.view()}});
      return;
    case slip::infinite:
      fill(w, slip_infinite,
           {{"value", value.view()},
            {"place", place.view()},
            {"sign", std::signbit(first.became) ? "-" : "+"}});
      return;
    case slip::negative_count:
      fill(w, slip_negative, {{"value", value.view()}, {"place", place.view()}});
      return;
    case slip::wrapped: {
      phrase text;
      put_token(text, first);
      fill(w, text.w.size == 0 ? slip_wrapped_bare : slip_wrapped,
           {{"value", value.view()},
            {"text", text.view()},
            {"place", place.view()},
            {"became", first.became_int}});
      return;
    }
    default:
      break;
  }
  const sentence& what = first.kind == slip::ran_on          ? slip_ran_on
                         : first.kind == slip::bare_exponent ? slip_bare_exponent
                         : first.kind == slip::cut           ? slip_cut
                                                             : slip_failed;
  fill(w, what, {{"value", value.view()}, {"place", place.view()}, {"byte", byte.view()}});
}

void compose_slip(text_builder& w, const reading_report& r, const place_finder& places) {
  const slip_place& first = r.first;
  phrase read;
  put_read(read, r);
  fill(w, first.kind == slip::ended ? note_short : in_text(first.kind) ? note_malformed : note_out_of_range,
       {{"read", read.view()}});
  next_sentence(w);
  put_slip(w, r, places);

  // A count of 0 under a first line of three values was written so; under
  // any other, the header line is most likely missing.
  if (first.kind == slip::extra && !holds(r.lines[0], 3)) {
    next_sentence(w);
    fill(w, hint_header_missing);
  }
  // A file that ends short under lines of another layout most likely lost
  // a value where the layout breaks (a point missing its y, an empty last
  // field), not where the data ends: where the slip has no hint of its
  // own, the layout's names that line.  A Ctrl-Z or a failed read says
  // itself why the data ended.
  const sentence* words = sentence_of(choose_hint(r));
  if (words == nullptr && first.kind == slip::ended && first.end == data_end::file_end &&
      r.lines_layout.kind != layout::usual)
    words = &sentence_of(r.lines_layout.kind);
  if (words != nullptr) {
    next_sentence(w);
    fill(w, *words, {{"line", r.lines_layout.line}});
  }

  // What the reads after it did; past the end of the data there are none
  // to tell of.  After a value whose text was whole they began where they
  // should, and only that they stopped is worth telling.
  if (first.kind != slip::ended && r.later && (in_text(first.kind) || !r.went_on)) {
    next_sentence(w);
    fill(w, r.went_on ? later_went_on : later_stopped);
  }
  if (r.values_counted) {
    next_sentence(w);
    fill(w, r.values_after_header == 1 ? values_after_one : values_after,
         {{"values", r.values_after_header}});
  }

  // The last words: what becomes of the values not read, or of the data
  // past what the count takes.  A run that ends for want of memory keeps
  // no values at all.
  const bool unread = r.header_values < 3 || (r.n > 0 && r.points < r.n);
  const sentence* last = first.kind == slip::surplus ? &last_unused
                         : first.kind == slip::extra ? &last_unused_extra
                         : unread && !r.values_counted ? &last_unread
                                                       : nullptr;
  if (last != nullptr) {
    next_sentence(w);
    fill(w, *last);
  }
}

// Lines laid out otherwise than a header line, then a point a line: the
// values are paired as ever, but the points are most likely not the
// user's.
void compose_layout(text_builder& w, const layout_report& l) {
  fill(w, l.values == 1 ? note_layout_one : note_layout, {{"line", l.line}, {"values", l.values}});
  next_sentence(w);
  fill(w, layout_paired);
  next_sentence(w);
  fill(w, sentence_of(l.kind), {{"line", l.line}});
}

}  // namespace

void compose_notice(const reading_report& r, const place_finder& places, notice_text& out) {
  text_builder w = build_in(out.text);
  if (slipped(r)) {
    compose_slip(w, r, places);
  } else if (r.values_counted) {
    fill(w, r.values_after_header == 1 ? note_count_beyond_one : note_count_beyond,
         {{"n", r.n}, {"values", r.values_after_header}});
  } else if (r.lines_layout.kind != layout::usual) {
    compose_layout(w, r.lines_layout);
  }
  if (w.size != 0) w.put('\n');
  out.size = w.size;
}

void compose_origin_notice(const origin_report& o, notice_text& out) {
  text_builder w = build_in(out.text);
  if (o.far) {
    char now[max_unit_text];
    char after[max_unit_text];
    char min_x[max_number_text];
    char min_y[max_number_text];
    text_builder a = build_in(now);
    put_fine(a, o.step_now);
    text_builder b = build_in(after);
    put_fine(b, o.step_after);
    // The minimum to three decimals, as the distances are written to five:
    // what is subtracted need not be exact, only the same for every point.
    const std::string_view x(min_x, static_cast<std::size_t>(format_fixed(min_x, o.min_x, 0, 3) - min_x));
    const std::string_view y(min_y, static_cast<std::size_t>(format_fixed(min_y, o.min_y, 0, 3) - min_y));
    fill(w, note_origin, {{"now", a.text()}, {"after", b.text()}, {"min_x", x}, {"min_y", y}});
    next_sentence(w);
    fill(w, origin_readme);
    w.put('\n');
  }
  out.size = w.size;
}

void tell_reading(coord_file& f, const reading_report& r) {
  const place_finder places{[](void* ctx, std::uint64_t offset, text_place& at) {
                              return locate(*static_cast<coord_file*>(ctx), offset, at);
                            },
                            &f};
  static notice_text text;
  compose_notice(r, places, text);
  if (text.size != 0) warn(std::string_view(text.text, text.size));
}

void tell_origin(const origin_report& o) {
  static notice_text text;
  compose_origin_notice(o, text);
  if (text.size != 0) warn(std::string_view(text.text, text.size));
}

}  // namespace dmatrix
