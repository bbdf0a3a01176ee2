// The square root every distance is written with: Newton's iteration from
// x/2, stopped one pass after the relative change falls to 1e-5 or below.
// Its result is sometimes one unit in the last place above the correctly
// rounded root, and that is the value the output must show.
#pragma once

namespace dmatrix {

// Square root of x by the iteration.  x negative or not a number prints
// "\nSqrt of nonpositive number\n" and ends the process.
float newton_sqrt(float x);

// The same iteration, also counting its passes; for tests and tools.
struct sqrt_trace {
  float root;
  int passes;
};
sqrt_trace newton_sqrt_traced(float x);

}  // namespace dmatrix
