# Cross build of dmatrix.exe, a 32-bit Win32 console program, with Debian's
# MinGW-w64 compiler (apt-get install g++-mingw-w64-i686):
#
#   cmake -S . -B build-win32 -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake \
#     -DBUILD_TESTING=OFF -DDMATRIX_BENCH=OFF
#   cmake --build build-win32
#
# The tests are built natively and pointed at the result (DMATRIX_BIN,
# DMATRIX_WRAPPER=wine); .ci/stages/30-win32.sh does all of it.

set(CMAKE_SYSTEM_NAME Windows)
# i686 makes the top-level CMakeLists.txt add -msse2 -mfpmath=sse: the
# compiler's default for this target is x87 arithmetic, whose extended
# intermediates would change the digits.
set(CMAKE_SYSTEM_PROCESSOR i686)

set(DMATRIX_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${DMATRIX_MINGW_PREFIX}-gcc)
set(CMAKE_CXX_COMPILER ${DMATRIX_MINGW_PREFIX}-g++)
set(CMAKE_RC_COMPILER ${DMATRIX_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${DMATRIX_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Linked statically, so that dmatrix.exe needs no DLL beside it: only the
# system's KERNEL32 and msvcrt are imported.  The executable is not marked
# large-address-aware, so it has the plain 2 GiB user address space of a
# 32-bit console program, and a coordinate array that does not fit there
# is reported as out of memory.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

set(CMAKE_CROSSCOMPILING_EMULATOR wine)
