# Cross build for 32-bit x86 Linux (i686), with the SSE2 arithmetic of the
# 32-bit Windows program (the top-level CMakeLists.txt adds -msse2
# -mfpmath=sse for i686), the same 32-bit integer code and the same AVX2
# family, run under qemu-i386-static: user emulation needs no 32-bit
# support of the kernel, so this runs the 32-bit code on every x86-64
# machine, even one that refuses 32-bit programs (apt-get install
# g++-i686-linux-gnu qemu-user-static googletest).  qemu's processor
# model (QEMU_CPU=Haswell, or one without AVX2) decides which path runs:
#
#   cmake -S . -B build-i686 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/i686-linux-gnu.cmake -DDMATRIX_BENCH=OFF
#   cmake --build build-i686 --target unit_tests exhaustive_tests
#   QEMU_CPU=Haswell ctest --test-dir build-i686 -L exhaustive -R FormatDistance
#
# .ci/stages/30-win32.sh runs its unit tests on a machine that refuses
# 32-bit programs, .ci/exhaustive-32bit.sh its exhaustive checks.

set(CMAKE_SYSTEM_PROCESSOR i686)
set(DMATRIX_QEMU_PROCESSOR i386)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
