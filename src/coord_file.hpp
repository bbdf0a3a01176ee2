// coord.txt: a point count, two pass-through header values, then the
// points as pairs of reals.  White space of any kind separates the tokens;
// the line structure carries no meaning.
#pragma once

#include <cstddef>
#include <cstdint>

#include "token_scan.hpp"

namespace dmatrix {

// How the data of coord.txt ended, once it has.
enum class data_end : unsigned char {
  open,         // not yet
  file_end,     // at the end of the file
  ctrl_z,       // at a byte 0x1A
  read_failed,  // where a read of the file failed
};

// Where the layout of the lines stands, as the reads go: how many lines
// holding a value were seen, and from the first line that breaks the
// layout on, what the lines after it hold (see layout_report).  The
// lines of the usual count are not seen one by one (see `usual` in
// source); only the first three lines, and the first three after a
// break, are.
struct line_tally {
  int lines = 0;             // lines holding a value, closed so far
  bool broken = false;       // a line broke the layout
  int break_line = 0;        // which of those lines, from 1
  std::int32_t break_lead = -1;  // its first value, where digits alone below 10^9
  int after = 0;             // lines after it seen one by one
  std::uint64_t next_values = 0;  // values on the line after it
  bool counts_up = true;     // each line's first value is the one before plus 1
  std::int32_t lead = -1;    // the first value of the latest line seen
  bool odd_one = false;      // a line after it held another count
  bool odd_more = false;     // more than one did
  std::uint64_t odd_taken = 0;  // tokens taken when that line ended
};

// coord.txt opened as a byte source.  The file is read in binary and the
// text rules are applied here, so every platform reads the same values.
// Each refill is one read of the descriptor, which hands over what is
// there, up to the buffer's size: a pipe's data is read as it comes, and
// a read waits only where the next byte is needed.  A refill keeps the
// bytes of the current line (up to max_line_text) at the front of the
// buffer, so that a slip can be shown with its whole line wherever a read
// ended.
using pull_fn = std::ptrdiff_t (*)(void* ctx, unsigned char* to, std::size_t room);
struct coord_file {
  const char* path = nullptr;
  int fd = -1;
  bool may_wait = false;  // whether a read may wait on a writer: on all but a plain file
  bool looking = false;   // past the data the reads need (see look_past)
  int wait_ms = 0;        // in a look, how long a refill may wait for a writer
  data_end end = data_end::open;
  source in;
  pull_fn pull = nullptr;  // where set, the bytes come from it instead of the descriptor
  void* pull_ctx = nullptr;
  std::uint64_t buf_offset = 0;           // offset of buf[0]
  struct reading_report* report = nullptr;  // the report the line judge writes
  bool text_open = false;  // the slip's line goes on past the bytes read so far
  line_tally tally;
  unsigned char buf[1 << 16];
};

// Opens `path`; when it cannot be opened, fails with
// "\nArquivo de dados [coord.txt] nao pode ser aberto.\n".
void open_coords(coord_file& f, const char* path);
void close_coords(coord_file& f);

// The same, the bytes coming from `pull` (which returns those it put at
// `to`, up to `room`, and 0 at the end of the data) instead of a file:
// the tests hand them over in pieces of their choosing.
void open_pulled(coord_file& f, pull_fn pull, void* ctx);

// The values in the order they are read: the count, the header's integer
// and real, then the x and y of each point.
inline constexpr std::int64_t count_value = 0;
inline constexpr std::int64_t aux_int_value = 1;
inline constexpr std::int64_t aux_real_value = 2;
inline constexpr std::int64_t x_value(std::int64_t point) { return 3 + 2 * point; }
inline constexpr std::int64_t y_value(std::int64_t point) { return 4 + 2 * point; }

// What was wrong at the first place where coord.txt is not what the
// reads expect: the text, or what a value whose text is whole became.
enum class slip : unsigned char {
  none,
  failed,          // the value could not be read
  ran_on,          // it was read, but its text runs on into a byte that is no white space
  bare_exponent,   // it was read, but its exponent marker has no digit after it
  cut,             // it was read, but cut at max_real_token characters where its text goes on
  ended,           // the data ended before it
  extra,           // data follows a count of 0 (a header line missing, most likely)
  surplus,         // a number follows the n-th point
  infinite,        // a real whose text is a finite number, read as an infinity
  negative_count,  // the count was read as a negative number
  wrapped,         // the count or the header's integer does not fit 32 bits, and wrapped
};

// Whether the slip lies in the text, as all do but those of a value
// whose text is whole and right, yet not what the value became (an
// infinity, a negative count): after those the reads that follow begin
// where they should, after the others they may take their values from
// the wrong places.
inline bool in_text(slip kind) {
  return kind != slip::infinite && kind != slip::negative_count && kind != slip::wrapped;
}

// The most of a line kept for a slip's hint.
inline constexpr std::uint32_t max_line_text = 4096;

// The most the reading waits, on a pipe, for the rest of the slip's line
// after the reads are done with it: long enough for a writer that sends
// its lines in pieces, short beside any run.
inline constexpr int line_grace_ms = 250;

// That place.  `offset` is where the value's text begins to be wrong: for
// a sign, point or exponent marker used up with no digit after it, that
// byte; for text that runs on or is cut, the byte after the part read;
// for a value that could not be read otherwise, the byte that stopped
// it; where the data ended, its end; for a value whose text is whole,
// the first byte of that text.  `next` holds the bytes after it that
// were at hand; the hints read `text` instead, which is the same
// wherever a read ended.
struct slip_place {
  slip kind = slip::none;
  std::int64_t value = -1;  // whose text it is (count_value, ..., y_value(k))
  std::uint64_t offset = 0;
  int byte = -1;            // the byte at `offset`; -1 where the data ended, or the text is whole
  int used = 0;             // bytes a scan used up there with no digit after them
  data_end end = data_end::open;  // how the data ended, for slip::ended
  bool line_start = false;        // for slip::surplus: a line ends between the last point and it
  float became = 0.0f;            // what the real became, for slip::infinite
  std::int32_t became_int = 0;    // what the integer became, for slip::wrapped
  std::uint64_t length = 0;       // bytes of the value's token, for a slip of a whole text
  // Where the data ended, for slip::ended: the offset just past the last
  // value's token, so that the last value's line can be named (0 where
  // no value was taken).  Where the blank lines after it are too many to
  // keep at hand, the offset of that line's end instead, which lies on
  // the same line.
  std::uint64_t last_value_end = 0;
  // The line the slip stands on (not for slip::ended), from its first
  // byte to its end, as far as max_line_text bytes hold it; the hints
  // are chosen from it alone.  On a pipe its rest is waited for only as
  // far as the reads wait anyway.  `text_offset` is the offset of
  // text[0]: the line's first byte, unless the slip lies more than
  // max_line_text bytes into a longer line.
  unsigned char text[max_line_text] = {};
  std::uint32_t text_size = 0;
  std::uint32_t at = 0;     // index in `text` of the byte at `offset`
  bool text_whole = false;  // the whole line is within `text`: its first byte, and its end or the data's
  std::uint64_t text_offset = 0;
  // Its line, from 1, as the reads counted the lines (a pipe's too), and
  // how many lines holding a value came before that one (counted up to 3).
  std::uint64_t line = 0;
  int value_lines_before = 0;
  unsigned char next[8] = {};
  int next_count = 0;
};

// What one of the first lines of coord.txt that hold a value holds, as
// the reads (and the look after the last point) took its values; the
// hints read the header's layout from it.  A line ends at LF, CR LF or
// CR alone.  The same bytes give the same view wherever a read ended.
struct line_view {
  bool known = false;      // its end was reached: a line end, or the end of the data
  int tokens = 0;          // its values, and 1 more where the reads stopped on it at text that is none
  int numbers = 0;         // the values taken on it
  std::int32_t lead = -1;  // its first token when that is digits alone, below 10^9
  std::uint64_t end = 0;   // offset just past its last value
};

// The layout of the lines of coord.txt, judged from the values (numbers)
// counted on every line the reads went through: a header line of three
// values, then one point a line, is how every writer of the file lays it
// out.  The values are paired two by two in order whatever the lines;
// the layout only changes what is said.
enum class layout : unsigned char {
  usual,       // a header line of three values, then one point a line
  five,        // lines of five values: a matrix written by columns (R's write())
  transposed,  // one long line for each coordinate: a transposed array
  three,       // lines of three values: x y z
  index,       // lines of three values whose first counts 0, 1, 2 or 1, 2, 3
  lone,        // a line of one value among lines of two: a point missing a value
  other,       // lines of another count
};
// Judged from all the lines the reads went through (and the rest of the
// line the last value stands on, where a number follows it there); lines
// of no value do not count, nor do words after the last point.  five:
// every data line holds five, the last one five or fewer; transposed: two
// data lines of n values each, n >= 3; three and index: every data line
// holds three, and for index their first values count 0, 1, 2 or 1, 2, 3
// (as far as the first three show); lone: a line of one value where the
// lines before it, or the line after it, hold two.
struct layout_report {
  layout kind = layout::usual;
  std::uint64_t line = 0;    // the first line that breaks the layout, from 1
  std::uint64_t values = 0;  // the values that line holds
  std::uint64_t offset = 0;  // the offset of that line's first byte
};

// How far the points lie from the origin against their extent: single
// precision holds a coordinate to `step_now` (the spacing of floats at
// the largest magnitude), and would hold it to `step_after` once their
// minimum (`min_x`, `min_y`) is subtracted.  `far` when that is 256
// times finer or more, but for points within 0..1000: the points then lie
// far from the origin against their extent (map coordinates of a city,
// degrees of a small area west or south of 0).
struct origin_report {
  bool far = false;
  float step_now = 0.0f;
  float step_after = 0.0f;
  float min_x = 0.0f;
  float min_y = 0.0f;
};

// Everything reading coord.txt did, in one report: the values taken, the
// first slip and what the reads after it did.  The reads themselves
// go on as they would without it.
struct reading_report {
  int header_values = 0;     // header values taken, 0 to 3
  std::int32_t n = 0;        // the count, when taken
  bool points_read = false;  // whether the points were read at all
  std::int32_t points = 0;   // points whose x and y were both taken
  slip_place first;
  bool later = false;      // a read came after the slip
  bool next_took = false;  // the first such read took a value
  bool went_on = false;    // one such read took a value
  std::int64_t last_taken = -1;  // the last value such a read took
  line_view lines[3];      // the first three lines that hold a token
  layout_report lines_layout;
  // For a count the arrays cannot be had for: the values the file holds
  // after the header, counted as the reads would take them.
  bool values_counted = false;
  std::uint64_t values_after_header = 0;
  origin_report origin;
};

// The header "%d %d %f", then the n points "%f %f" into cx and cy.  A
// read stops at the first value it cannot take, leaves that value and the
// ones after it as they were, and leaves the byte that stopped it for the
// next read.  With a count of 0 nothing is read after the header, but
// whether data follows it is looked at, as far as it is at hand (see
// look_past); after the n-th point the next token is looked at the same
// way, filling nothing, as far as it takes to tell whether a number
// follows.  Both keep their account in `r`, one value at a time, and the
// layout of the lines they go through.
void read_header(coord_file& f, reading_report& r, std::int32_t& n, std::int32_t& aux_int, float& aux_real);
void read_points(coord_file& f, reading_report& r, std::int32_t n, float* cx, float* cy);

// For a count the arrays cannot be had for, after read_header: reads on
// through the rest of the file as the points' reads would take values
// (into a scratch value, asking for no memory), counting them into
// `values_after_header`, and ends the reading as read_points does.
void count_values(coord_file& f, reading_report& r);

// How far the n points read lie from the origin against their extent,
// from their finite coordinates (see origin_report); far only for two
// points or more.  After read_points: only the points it may have touched
// (points_touched) are looked at, the others being (0, 0).
void judge_origin(reading_report& r, std::int32_t n, const float* cx, const float* cy);

// How many points, from the first, may hold a value the reads put there;
// the points after them are still (0, 0).  Before the first slip every
// value is taken in order, so past the points read whole only the next
// one's x may be there; after it a read that failed on a sign or a point
// used up lets a later read take a value further on.
inline std::int32_t points_touched(const reading_report& r, std::int32_t n) {
  std::int64_t touched = std::int64_t{r.points} + 1;
  if (r.went_on && (r.last_taken - 3) / 2 + 1 > touched) touched = (r.last_taken - 3) / 2 + 1;
  return touched < n ? static_cast<std::int32_t>(touched) : n;
}

// Whether the report has anything to tell.
inline bool slipped(const reading_report& r) { return r.first.kind != slip::none; }

// From here on the reading only looks past the data the run needs, and
// never waits for more: a refill takes what a pipe, a terminal or a
// device has already brought (a plain file's reads never wait), and
// where nothing has come the data reads as ended for the look, though a
// writer may still send more.  Any scan may follow, the look-ahead after
// a token's last byte included.
void look_past(coord_file& f);

// Line and column, both from 1, of the byte at `offset` in the data of
// `f`, which is still open; the column counts bytes, and a line ends at
// each line feed, CR LF pair or CR alone.  False when the file cannot be
// read again (a pipe, say).  Reads through a descriptor of its own into a
// fixed buffer, so that it asks for no memory.
struct text_place {
  std::uint64_t line = 0;
  std::uint64_t column = 0;
};
bool locate(coord_file& f, std::uint64_t offset, text_place& at);

}  // namespace dmatrix
