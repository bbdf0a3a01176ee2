# Cross build for 32-bit x86 Linux (i686), with the SSE2 arithmetic of the
# 32-bit Windows program (the top-level CMakeLists.txt adds -msse2
# -mfpmath=sse for i686) and the same 32-bit integer code, run under
# qemu-i386-static: user emulation needs no 32-bit support of the kernel,
# so this runs the 32-bit code on every x86-64 machine, even one that
# refuses 32-bit programs (apt-get install g++-i686-linux-gnu
# qemu-user-static googletest):
#
#   cmake -S . -B build-i686 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/i686-linux-gnu.cmake -DDMATRIX_BENCH=OFF
#   cmake --build build-i686 --target exhaustive_tests
#   ctest --test-dir build-i686 -L exhaustive -R FormatDistance
#
# .ci/exhaustive-32bit.sh runs it.

set(CMAKE_SYSTEM_PROCESSOR i686)
set(DMATRIX_QEMU_PROCESSOR i386)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
