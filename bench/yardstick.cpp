// yardstick: the distance matrix written the straightforward way, to time
// the real tool against.  Run in a folder holding coord.txt, it writes
// dmatrix.txt there.  It reads and writes through C library FILE streams
// with their default buffering and formatted conversions, and computes each
// distance with the plain scalar Newton iteration.
//
// It is a measure of speed, not a reference for the bytes: the C library
// rounds exact ties at the last decimal to even, where the tool rounds them
// away from zero, so some lines (about 7 in 1000 on random points)
// differ in their last digit.  Infinities and not-a-numbers are also
// written the C library's way.
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

float newton_sqrt(float x) {
  if (!(x >= 0.0f)) {
    std::printf("\nSqrt of nonpositive number\n");
    std::exit(1);
  }
  if (x == 0.0f) return 0.0f;
  float g = static_cast<float>(static_cast<double>(x) / 2.0);
  float next;
  float r;
  do {
    const double t = (static_cast<double>(x) / g + g) * 0.5;
    next = static_cast<float>(t);
    r = static_cast<float>(std::fabs(static_cast<double>(next) - g) / g);
    g = next;
  } while (r > 0.00001);
  return next;
}

}  // namespace

int main() {
  std::FILE* in = std::fopen("coord.txt", "r");
  if (in == nullptr) {
    std::printf("\ncoord.txt cannot be opened.\n");
    return 1;
  }
  int n = 0;
  int aux_int = 0;
  float aux_real = 0.0f;
  if (std::fscanf(in, "%d %d %f", &n, &aux_int, &aux_real) != 3 || n < 0) {
    std::printf("\nbad coord.txt header\n");
    return 1;
  }
  float* cx = static_cast<float*>(std::calloc(n == 0 ? 1 : static_cast<std::size_t>(n), sizeof(float)));
  float* cy = static_cast<float*>(std::calloc(n == 0 ? 1 : static_cast<std::size_t>(n), sizeof(float)));
  if (cx == nullptr || cy == nullptr) {
    std::printf("\nout of memory\n");
    return 1;
  }
  for (int i = 0; i < n; ++i) {
    if (std::fscanf(in, "%f %f", &cx[i], &cy[i]) != 2) break;
  }
  std::fclose(in);

  // Binary mode with explicit CR LF, so the bytes are those of the tool on
  // every platform.
  std::FILE* out = std::fopen("dmatrix.txt", "wb");
  if (out == nullptr) {
    std::printf("\ndmatrix.txt cannot be created.\n");
    return 1;
  }
  std::fprintf(out, "%d %d %11.3f\r\n", n, aux_int, static_cast<double>(aux_real));
  for (int i = 0; i + 1 < n; ++i) {
    for (int j = i + 1; j < n; ++j) {
      const double dx = static_cast<double>(cx[i]) - cx[j];
      const double dy = static_cast<double>(cy[i]) - cy[j];
      const float s = static_cast<float>(dx * dx + dy * dy);
      std::fprintf(out, "%12.5f\r\n", static_cast<double>(newton_sqrt(s)));
    }
  }
  const int closed = std::fclose(out);
  std::free(cy);
  std::free(cx);
  return closed == 0 ? 0 : 1;
}
