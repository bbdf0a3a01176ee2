# Cross build of dmatrix.exe, a 32-bit Win32 console program, with Debian's
# MinGW-w64 compiler (apt-get install g++-mingw-w64-i686):
#
#   cmake -S . -B build-win32 -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake \
#     -DBUILD_TESTING=OFF -DDMATRIX_BENCH=OFF
#   cmake --build build-win32
#
# It has the AVX2 family beside the SSE2 baseline, chosen at start.  The
# end-to-end tests are built natively and pointed at the result
# (DMATRIX_BIN, DMATRIX_WRAPPER=wine); the unit tests are built with
# -DDMATRIX_MINGW_THREADS=posix and run under 32-bit Wine;
# .ci/stages/30-win32.sh does all of it.

# i686 makes the top-level CMakeLists.txt add -msse2 -mfpmath=sse: the
# compiler's default for this target is x87 arithmetic, whose extended
# intermediates would change the digits.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(DMATRIX_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
