// The squared distances of a register of columns, written once and
// compiled inside each family's namespace with its flags: dx * dx first,
// then dy * dy, then the sum, each rounded to double (the family rounds the
// sum to single with its own intrinsics).  The arithmetic is the
// compiler's own on the family's registers of doubles.
template <class vd>
inline vd square_sum(vd xi, vd yi, vd x, vd y) {
  const vd dx = xi - x;
  const vd dy = yi - y;
  return dx * dx + dy * dy;
}
