#include "run.hpp"

// Arguments are ignored, and the status is 1 after every run, a successful
// one included: callers of the tool have always seen 1.
int main(int, char**) {
  dmatrix::build_distance_matrix();
  return 1;
}
