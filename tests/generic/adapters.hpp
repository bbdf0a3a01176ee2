// The code of a vector family's pair loop that the tests drive, each entry
// out of line: declared once and included inside each family's namespace
// by its <family>/adapters.hpp (no include guard: once in each namespace),
// and defined by its <family>/adapters.cpp, compiled with the family's
// flags, from the same inline functions the pair loop is made of.  The
// tests, compiled with the baseline's flags, call only these and the
// family's own out-of-line functions (settle, the writers), once its
// supported() allows.

// roots16: the fast roots of x[0..16) at root, both on a 64-byte boundary;
// returns the lanes settled, a bit each (the others hold what they hold).
unsigned fast_roots16(const float* x, float* root);

// The lines of d[0..32) (on a 64-byte boundary) as the pair loop's text
// makes them: make_codes, then lay_out where make_codes takes the values.
// Returns the end of the 32 lines at out, or nullptr where they are
// declined.
char* lines32(char* out, const float* d);
