// dmatrix.txt: a header line "%d %d %11.3f", then one line "%12.5f" per
// distance.  Every line ends in CR LF on every platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "distance_field.hpp"
#include "fixed_point.hpp"

namespace dmatrix {

// The output goes through a buffer of our own and leaves it in large
// direct writes, each a whole number of pieces while the run goes on, so
// that every write starts and ends on a piece's edge in the file: the
// system's copy into its cache is much quicker that way than at offsets
// that wander.  A write that fails ends the run with
// "\nArquivo de dados [dmatrix.txt] nao pode ser gravado.\n", so a full
// disk never leaves a cut file that looks finished.
//
// Where the system allows it (Linux), the file's blocks are also asked for
// some way ahead of the writes, up to the size the file will at least
// reach (see expect_lines): writing into blocks already there is quicker
// than having each write find new ones.  Whatever was asked for past the
// file's end is given back when it is closed and when a failure ends the
// run.
struct dmatrix_file {
  std::FILE* file = nullptr;
  char* buf = nullptr;
  std::size_t len = 0;
  std::size_t cap = 0;
  std::size_t piece = 0;  // the write size while the run goes on
  std::uint64_t written = 0;   // bytes handed to the file
  std::uint64_t expected = 0;  // the size the file will at least reach
  std::uint64_t asked = 0;     // blocks asked for up to this offset
  std::uint64_t lines = 0;     // the distance lines it will get
  std::uint64_t lines_from = 0;  // the offset of the first of them
  // Checked builds only: the line ends handed to the file, and those of
  // the header, against which the writers' counts of lines are held.
  std::uint64_t line_ends = 0;
  std::uint64_t header_line_ends = 0;

  dmatrix_file() = default;
  // Not copied: the exit path writes out what the buffer holds as the one
  // object attached records it, and an end handed to a copy would never
  // reach it.
  dmatrix_file(const dmatrix_file&) = delete;
  dmatrix_file& operator=(const dmatrix_file&) = delete;
};

// Creates or truncates `path`; when it cannot, fails with
// "\nArquivo de dados [dmatrix.txt] nao pode ser criado.\n".
void open_dmatrix(dmatrix_file& f, const char* path);

// Writes through `file`, a stream opened in binary for writing.  With
// `cap` and `piece` not 0, through a smaller buffer than the run's own, of
// `cap` bytes (a smaller cap than the room of stretch_lines lines is taken
// as that room), and in writes of `piece` bytes: the buffer then fills and
// is written out more often.
void attach_dmatrix(dmatrix_file& f, std::FILE* file, std::size_t cap = 0, std::size_t piece = 0);

// Erases the progress line, if shown; writes what is buffered, flushes
// and closes; returns 0.
int close_dmatrix(dmatrix_file& f);

// The same giving back of the blocks past the file's end as at its
// close, from a signal handler: async-signal-safe (fstat and ftruncate on
// the descriptor alone), and nothing when no blocks were asked for.
void give_back_blocks_at_once();

void write_header(dmatrix_file& f, std::int32_t n, std::int32_t aux_int, float aux_real);

// The file will get the distance lines of the `n` points (cx, cy) after
// what it has now: n(n-1)/2 lines, each at least shortest_line bytes, and
// each exactly that where the extent of the points keeps every distance
// below 10^6.  Only the first `held` points may be anywhere: the others
// are (0, 0), as the reading leaves the points it did not fill, and are
// not looked at.  Their writing starts here: on a terminal its progress
// is shown from now on (progress.hpp), until the file is closed.
void expect_lines(dmatrix_file& f, std::int32_t n, std::int32_t held, const float* cx, const float* cy);

// Whether every distance line of the `n` points (cx, cy), of which only
// the first `held` may be off the origin, is as short as a line can be.
bool shortest_lines(std::int32_t n, std::int32_t held, const float* cx, const float* cy);

// The field of a distance is at least 12 characters wide, and the line
// end takes 2.
inline constexpr std::size_t shortest_line = 14;

// Writes everything that is buffered.
void flush_dmatrix(dmatrix_file& f);

// Makes room in a buffer filled up to `end`: writes its whole pieces and
// moves what is left over, less than a piece, to its start (all of it
// when it holds less than a piece); returns where the next byte goes.
// `lines` is the count of distance lines the text up to `end` holds, the
// file's first included: the progress line, redrawn here when it is due
// (never on a line), counts them.
char* write_pieces(dmatrix_file& f, char* end, std::uint64_t lines);

// Room one line needs in the buffer.
inline constexpr std::size_t line_room = max_number_text + 2;

// The most lines a writer puts in the buffer between two calls of
// write_pieces, each call made while that much room is left: the buffer
// holds a whole piece and this much more.
inline constexpr int stretch_lines = 256;

// A writer that puts its lines in the buffer itself (the pair loops)
// keeps where its text ends in a local, and hands that place back here:
// the buffer's bounds are this file's alone.  (Out of line, for the
// vector paths' own files, which must not compile the inline ones with
// their flags.)
//
// Where the next byte goes.
char* text_end(const dmatrix_file& f);

// The last place from which a stretch of `lines` lines (at most
// stretch_lines) fits without making room first; past it, write_pieces
// makes room.
char* room_limit(const dmatrix_file& f, int lines);

// The text now ends at `end`.  The exit path writes out what the buffer
// holds, so a writer calls this before anything that may end the run and
// once its lines are in; write_pieces takes the place by itself.
void set_text_end(dmatrix_file& f, char* end);

// The line end of every line, CR LF on every platform, at p; returns its end.
inline char* end_line(char* p) {
  p[0] = '\r';
  p[1] = '\n';
  return p + 2;
}

// One distance line at p, which has line_room bytes of room; returns its end.
inline char* distance_line(char* p, float d) { return end_line(format_distance(p, d)); }

// The distance lines of d[0..count) at p, which has count * line_room
// bytes of room; returns their end.  Out of line, for the vector paths'
// own files, which must not compile the inline ones with their flags.
char* distance_lines(char* p, const float* d, int count);

}  // namespace dmatrix
