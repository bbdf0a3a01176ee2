// The pair loop of a vector family, written once and compiled inside each
// family's namespace with that family's flags: the family's pair_loop.cpp
// includes this after its own headers, within its namespace.  The same
// lines, in the same order, with the same failure, as
// write_distances_lanes.
//
// What the family gives, each an inline function compiled with its flags:
//   - widen(c, w, count): c[0..count) widened to double at w;
//   - broadcast(v), a double in every lane, and square16(to, wx, wy, xi, yi)
//     and square8_part(to, wx, wy, xi, yi, from, upto): the squared
//     distances of columns wx/wy[0..16) (on a 32-byte boundary) from the
//     point (xi, yi), and of columns [from, upto) of wx/wy[0..8), packed
//     at `to`;
//   - roots16(sq, root): the fast roots of sq[0..16) at root, both on a
//     64-byte boundary, returning the lanes settled, a bit each;
//   - plain_state, plain_start(x), plain_pass(s), running(s) and
//     plain_root(s, root): the iteration on eight lanes, a pass at a time,
//     from and to memory on a 32-byte boundary;
//   - codes32, make_codes(d, codes) and lay_out(p, codes): the text of
//     d[0..32) (on a 64-byte boundary) when make_codes takes it, made in
//     two halves, so that the codes of the next 32 lines can be made
//     before these are laid out.
//
// Only those, this code and functions defined out of line in baseline
// files (text_end, room_limit, set_text_end, write_pieces,
// distance_lines, newton_sqrt_plain) are used here: an inline function of
// a shared header, compiled with a family's flags, could be the copy the
// linker keeps for every caller, the baseline's included.

// Never inlined: the pair loop then runs the very code the tests drive
// (once a block, it costs nothing).
__attribute__((noinline)) void settle(const float* sq, float* root, const int* at, int count) {
  alignas(64) float x[8];
  for (int k = 0; k < count; k += 8) {
    const int take = count - k < 8 ? count - k : 8;
    for (int m = 0; m < 8; ++m) x[m] = m < take ? sq[at[k + m]] : 0.0f;
    plain_state s = plain_start(x);
    while (running(s)) plain_pass(s);
    plain_root(s, x);
    for (int m = 0; m < take; ++m) root[at[k + m]] = x[m];
  }
}

namespace {

// Lines per block: the squared distances and roots of two blocks, 64 KiB,
// stay in the second-level cache (2048 and 8192 measured alike).
constexpr int block = 4096;
// The text goes 32 lines at a time up to each check of the room.
static_assert(stretch_lines % 32 == 0);
// Lanes of a block the iteration settles beside the text of the block
// before (about one lane in 512 is left by the fast root); any more are
// settled after it.
constexpr int chained_most = 16;

// A pass of the iteration on the chains still running.
void pass(plain_state (&chain)[2]) {
  if (running(chain[0])) plain_pass(chain[0]);
  if (running(chain[1])) plain_pass(chain[1]);
}

// The text of roots[0..count) at p, after `lines` lines of text, making
// room as it goes (the buffer's limit for a stretch of lines is `limit`),
// a pass of the chains after each group of 32 lines; returns where the
// text ends.  A group whose codes make its lines is held as its codes and
// laid out once the codes of the next group are made; the others are
// written line by line, after the group held.  A stretch that starts with a group held is a group
// shorter, so that no stretch puts more than stretch_lines lines in the
// buffer.  (A function of its own rather than a part of the pair loop:
// its values then stay in registers.)
char* write_text(dmatrix_file& out, char* p, char* const limit, std::uint64_t lines,
                 const float* roots, const int count, plain_state (&chain)[2]) {
  codes32 held{};
  bool holding = false;
  const auto let_go = [&] {
    if (holding) p = lay_out(p, held);
    holding = false;
  };
  int from = 0;
  while (from < count) {
    // A group held is not in the text yet.
    if (p > limit) {
      p = write_pieces(out, p, lines + static_cast<unsigned>(holding ? from - 32 : from));
    }
    const int span = holding ? stretch_lines - 32 : stretch_lines;
    const int end = count - from > span ? from + span : count;
    for (; from + 32 <= end; from += 32) {
      codes32 next;
      if (make_codes(roots + from, next)) {
        let_go();
        held = next;
        holding = true;
      } else {
        let_go();
        p = distance_lines(p, roots + from, 32);
      }
      pass(chain);
    }
    if (from < end) {
      let_go();
      p = distance_lines(p, roots + from, end - from);
      from = end;
    }
  }
  let_go();
  return p;
}

// Two blocks of `block` pairs in flight, in row order, a block running on
// into the next row, and where the next block starts.  Both coordinates,
// widened to double, start on a 64-byte boundary, so that the loads of a
// row can be whole cache lines (loads across two lines made the squares
// some 15 % slower); without the memory for them, `widened` is null and
// each row's part of a block is widened into `window` as it comes.  (A
// plain pointer: no template of a shared header is instantiated with
// these flags.)
struct blocks {
  std::int32_t n;
  const float* cx;
  const float* cy;
  const double* widened;
  std::size_t stride;  // from the x to the y coordinates in `widened`
  std::int32_t i, j;
  alignas(64) double window[2][block];
  alignas(64) float sq[2][block];
  alignas(64) float root[2][block];
  int len[2];
  // The iteration on the lanes the fast root leaves: the first
  // chained_most of a block in two chains, the rest spilled; and the first
  // square that is not a number, where the run ends.
  plain_state chain[2];
  int chain_at[chained_most];
  int chained;
  int spill[block];
  int spilled;
  int failing;
};

// The blocks of the run, in static storage rather than on the stack: some
// 150 KiB, which a tight stack or address-space limit could refuse only
// by ending the run with a crash, nothing said.  No member has an
// initializer: the state is zeroed with the program's image, not set up
// by code at start, which would run this family's instructions before
// the processor has been asked whether it has them; the pair loop sets
// what it counts.
blocks block_state;
static_assert(std::is_trivially_default_constructible_v<blocks>);

// The lanes `left` of block b's squares [k, k+16) that the fast root
// leaves, up to the first that is not a number (the run ends there).  Out
// of line: the loop of squares then keeps its own values in registers.
__attribute__((noinline)) void note_left(blocks& s, int b, unsigned left, int k) {
  for (unsigned m = left; m != 0 && s.failing < 0; m &= m - 1) {
    const int at = k + __builtin_ctz(m);
    if (!(s.sq[b][at] >= 0.0f)) {
      s.failing = at;
    } else if (s.chained < chained_most) {
      s.chain_at[s.chained++] = at;
    } else {
      s.spill[s.spilled++] = at;
    }
  }
}

// The next block's squared distances and roots into block b, with the
// lanes the fast root leaves, and the iteration started on them.
void prepare(blocks& s, int b) {
  s.chained = 0;
  s.spilled = 0;
  s.failing = -1;
  float* const squares = s.sq[b];
  float* const roots_of = s.root[b];
  // The roots of squares[k..k+16).
  const auto roots = [&](int k) {
    const unsigned settled = roots16(squares + k, roots_of + k);
    if (settled != 0xFFFF) note_left(s, b, ~settled & 0xFFFFu, k);
  };
  // The roots follow the squares `lag` lanes behind: the square-root unit
  // then works beside the arithmetic of the squares, and a group's
  // squares have left the store buffer when they are loaded whole.
  constexpr int lag = 256;
  int rooted = 0;
  int filled = 0;
  const std::int32_t n = s.n;
  while (filled < block && s.i + 1 < n) {
    const std::int32_t j = s.j;
    const auto xi = broadcast(static_cast<double>(s.cx[s.i]));
    const auto yi = broadcast(static_cast<double>(s.cy[s.i]));
    const int take = n - j < block - filled ? static_cast<int>(n - j) : block - filled;
    // The columns of this row widened to double, from the 64-byte
    // boundary at or below column j: `lead` columns before j.
    const double* wx = nullptr;
    const double* wy = nullptr;
    int lead = 0;
    if (s.widened != nullptr) {
      lead = static_cast<int>(j % 8);
      wx = s.widened + (j - lead);
      wy = s.widened + s.stride + (j - lead);
    } else {
      widen(s.cx + j, s.window[0], take);
      widen(s.cy + j, s.window[1], take);
      wx = s.window[0];
      wy = s.window[1];
    }
    // Column j - lead + k of the row goes to squares[filled - lead + k].
    const int end = lead + take;
    int k = 0;
    if (lead != 0) {
      // The first line of columns: the lanes from j on, packed to the
      // front (once a row).
      square8_part(squares + filled, wx, wy, xi, yi, lead, end < 8 ? end : 8);
      k = 8;
    }
    // Sixteen lines a step, and once the squares are far enough ahead the
    // roots of sixteen.
    for (; k + 16 <= end; k += 16) {
      square16(squares + filled + (k - lead), wx + k, wy + k, xi, yi);
      if (filled + (k - lead) >= rooted + lag) {
        roots(rooted);
        rooted += 16;
      }
    }
    for (; k < end; k += 8) {
      square8_part(squares + filled + (k - lead), wx + k, wy + k, xi, yi, 0,
                   end - k < 8 ? end - k : 8);
    }
    filled += take;
    s.j = j + take;
    if (s.j == n) {
      ++s.i;
      s.j = s.i + 1;
    }
  }
  s.len[b] = filled;
  // Past the end of a short block, arguments the fast root settles.
  for (int k = filled; k % 16 != 0; ++k) squares[k] = 1.0f;
  for (; rooted < filled; rooted += 16) roots(rooted);
  alignas(64) float x[chained_most];
  for (int m = 0; m < chained_most; ++m) x[m] = m < s.chained ? squares[s.chain_at[m]] : 0.0f;
  s.chain[0] = plain_start(x);
  s.chain[1] = plain_start(x + 8);
}

// Block b's roots completed: the chains run to their end, and the lanes
// spilled settled.
void complete(blocks& s, int b) {
  while (running(s.chain[0]) || running(s.chain[1])) pass(s.chain);
  alignas(64) float r[chained_most];
  plain_root(s.chain[0], r);
  plain_root(s.chain[1], r + 8);
  for (int m = 0; m < s.chained; ++m) s.root[b][s.chain_at[m]] = r[m];
  settle(s.sq[b], s.root[b], s.spill, s.spilled);
}

void pair_loop(dmatrix_file& out, std::int32_t n, const float* cx, const float* cy,
               bool widen_once) {
  // For each block, first its squared distances and their roots, with the
  // lanes the fast root leaves; the iteration then settles those a pass at
  // a time between the groups of 32 lines of the previous block's text
  // (each pass waits on its divisions, and the text fills that time); then
  // the block's own text.  A squared distance that is not a number is met
  // in order: when the previous block's text is complete, this block's
  // lines before it are written and their end handed to the file, since
  // the exit path writes out what the buffer holds, and then the
  // iteration fails on it.
  const std::size_t stride = (static_cast<std::size_t>(n) + 7) / 8 * 8;
  double* const memory = widen_once ? new (std::nothrow) double[2 * stride + 8] : nullptr;
  const std::uintptr_t past_line = reinterpret_cast<std::uintptr_t>(memory) % 64;
  double* const widened =
      memory == nullptr ? nullptr : memory + (64 - past_line) % 64 / sizeof(double);
  if (widened != nullptr) {
    widen(cx, widened, n);
    widen(cy, widened + stride, n);
  }
  // What it counts starts afresh for each run; its arrays are filled as
  // they go.
  blocks& s = block_state;
  s.i = 0;
  s.j = 1;
  s.len[0] = 0;
  s.len[1] = 0;
  s.chained = 0;
  s.spilled = 0;
  s.failing = -1;
  s.n = n;
  s.cx = cx;
  s.cy = cy;
  s.widened = widened;
  s.stride = stride;
  // Where the text ends lives in a local, handed back to the file before
  // the run can end and once the lines are in.  Room for a stretch of
  // lines (a multiple of 32) is made before it.
  char* const limit = room_limit(out, stretch_lines);
  char* p = text_end(out);
  std::uint64_t lines = 0;  // in the text up to p, for the progress
  // The text of s.root[b][0..count).
  const auto text = [&](int b, int count) {
    p = write_text(out, p, limit, lines, s.root[b], count, s.chain);
    lines += static_cast<unsigned>(count);
  };
  // Block b's roots completed once the text before it is written, and the
  // run ended where a square is not a number, every line before it first.
  const auto finish = [&](int b) {
    complete(s, b);
    if (s.failing >= 0) {
      text(b, s.failing);
      set_text_end(out, p);
      newton_sqrt_plain(s.sq[b][s.failing]);
    }
  };
  int b = 0;
  prepare(s, b);
  finish(b);
  while (s.len[b] > 0) {
    const int next = b ^ 1;
    prepare(s, next);
    text(b, s.len[b]);
    finish(next);
    b = next;
  }
  set_text_end(out, p);
  delete[] memory;
}

}  // namespace

void write_distances(dmatrix_file& out, std::int32_t n, const float* cx, const float* cy) {
  pair_loop(out, n, cx, cy, true);
}

void write_distances_rows(dmatrix_file& out, std::int32_t n, const float* cx, const float* cy) {
  pair_loop(out, n, cx, cy, false);
}
