# Cross build of dmatrix.exe as a 64-bit Windows console program (PE32+),
# with Debian's MinGW-w64 compiler (apt-get install g++-mingw-w64-x86-64):
#
#   cmake -S . -B build-win64 -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#     -DBUILD_TESTING=OFF -DDMATRIX_BENCH=OFF
#   cmake --build build-win64
#
# The arithmetic is SSE2, as on every x86-64 target.  The tool keeps the
# array limits of the 32-bit program here too.  The tests are built
# natively and pointed at the result under 64-bit Wine;
# .ci/stages/35-win64.sh does all of it.

set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(DMATRIX_MINGW_PREFIX x86_64-w64-mingw32)
# Debian's 64-bit loader, which runs without the 32-bit half of Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
