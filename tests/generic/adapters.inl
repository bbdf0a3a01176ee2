// The entries of generic/adapters.hpp, written once and included inside
// each family's namespace by its adapters.cpp, after the family's headers.
// Only the family's own inline code is called here.

unsigned fast_roots16(const float* x, float* root) { return roots16(x, root); }

char* lines32(char* out, const float* d) {
  codes32 c;
  return make_codes(d, c) ? lay_out(out, c) : nullptr;
}
