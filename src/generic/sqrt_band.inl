// The band test of the fast root, written once and compiled inside each
// family's namespace with its flags.  settled_lanes(x, r, e), for a
// register of singles x, its single square roots r and e = x - r*r (one
// fused multiply-add: the family computes both with its own intrinsics),
// gives the comparison of the lanes whose r is newton_sqrt's result: all
// ones where settled, zero where not.  The arithmetic here is the
// compiler's own on the family's registers.
//
// The single square root r is the correctly rounded root s of x, and the
// band test needs only how far s lies from r, in units of the last place:
// s - r = (x - r*r) / (s + r), where the fused multiply-add gives x - r*r
// to within a part in 2^24 (it is in fact exact), and s + r is 2r to within
// a part in 2^24.  A lane is settled when |x - r*r| is at most
// (1 - 2^-9 - 2^-20) * r * u, u the last place of the single below r (half
// r's own at a power of two, where the midpoint below is nearer): then s
// lies within (1/2 - 2^-10) u of r, at least 2^-10 units from either
// midpoint: the band of sqrt_midpoint_band, 2^19 of the double root's
// 2^29 units below a single's last place, which holds the iteration's
// farthest departure, with room for every rounding here; the exhaustive
// check holds these lanes to newton_sqrt on every argument.  The argument
// must also be at least 2^-100, so that nothing here comes near the
// subnormals; one that is infinite or not a number has a difference
// x - r*r that is not a number, and is left.
using bits8 = std::uint32_t __attribute__((vector_size(32)));
using bits16 = std::uint32_t __attribute__((vector_size(64)));

template <class vf>
inline auto settled_lanes(vf x, vf r, vf e) {
  using bits = std::conditional_t<sizeof(vf) == 64, bits16, bits8>;
  // 1 - 2 band / 2^29 - 2^-20 (1 - 2^-9 - 2^-20 with the band of 2^19):
  // twice the band, since s + r is about 2r
  constexpr float share = 1.0f - static_cast<float>(sqrt_midpoint_band) * 0x1p-28f - 0x1p-20f;
  // share * u, u the last place of the single below r: the exponent of
  // the single below r, less 23, given to share (whose own is -1) by
  // adding to its bit pattern; r is at least 2^-50 here, so the result is
  // a normal single
  constexpr std::uint32_t share_less_150 = std::bit_cast<std::uint32_t>(share) - (150u << 23);
  const vf share_u = (vf)((((bits)r - 1u) & 0x7F800000u) + share_less_150);
  const vf room = r * share_u;
  const vf size = (vf)((bits)e & 0x7FFFFFFFu);
  return (vf)((x >= 0x1p-100f) & (size <= room));
}
