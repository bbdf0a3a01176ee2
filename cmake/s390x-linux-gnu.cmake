# Cross build for s390x Linux (big-endian, so the distance field takes the general
# formatter, and without the SSE2 lanes), run under qemu-s390x-static:
#
#   cmake -S . -B build-s390x -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/s390x-linux-gnu.cmake -DDMATRIX_BENCH=OFF
#   cmake --build build-s390x --target dmatrix unit_tests
#
# .ci/stages/60-processors.sh runs the end-to-end and unit tests on it.

set(CMAKE_SYSTEM_PROCESSOR s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
