# Cross build for aarch64 Linux (little-endian like x86, without the SSE2 lanes, and with
# a default not-a-number of the other sign), run under qemu-aarch64-static:
#
#   cmake -S . -B build-aarch64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake -DDMATRIX_BENCH=OFF
#   cmake --build build-aarch64 --target dmatrix unit_tests
#
# .ci/stages/60-processors.sh runs the end-to-end and unit tests on it.

set(CMAKE_SYSTEM_PROCESSOR aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
