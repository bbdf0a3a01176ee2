// The AVX-512 family's entries for the tests (see generic/adapters.hpp),
// and each of the two kinds of lines its make_codes picks between, alone:
// the lines of any 32 values (make_codes<false>), and the shorter ones of
// 32 whole parts from 100 up to 10^5 (make_codes<true>, where mid32 says
// they all are; otherwise nullptr).
#pragma once

namespace dmatrix::icelake {
#include "../generic/adapters.hpp"

char* lines32_any(char* out, const float* d);
char* lines32_mid(char* out, const float* d);
}  // namespace dmatrix::icelake
