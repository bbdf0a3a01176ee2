// The x86 intrinsics for the vector families' files, which alone include this.
#pragma once

// GCC 12 reports its own headers' undefined registers as uninitialized
// where some AVX-512 intrinsics are inlined; the warning is about the
// header, not this code.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
