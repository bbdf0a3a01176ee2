# Shared by the two Windows toolchain files, mingw-w64-i686.cmake and
# mingw-w64-x86_64.cmake, which set CMAKE_SYSTEM_PROCESSOR, the compiler
# prefix DMATRIX_MINGW_PREFIX and the emulator that runs the result.

set(CMAKE_SYSTEM_NAME Windows)

# Debian builds each MinGW-w64 compiler twice, for the win32 and the posix
# thread model of its C++ library; the plain name is the one chosen with
# update-alternatives (win32 unless changed).  DMATRIX_MINGW_THREADS=win32
# or posix names one outright: the unit tests need the posix one, since
# GoogleTest takes std::mutex on Windows and the win32 library of GCC 12
# has none.
if(DMATRIX_MINGW_THREADS)
  set(DMATRIX_MINGW_SUFFIX -${DMATRIX_MINGW_THREADS})
else()
  set(DMATRIX_MINGW_SUFFIX "")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES DMATRIX_MINGW_THREADS)
set(CMAKE_C_COMPILER ${DMATRIX_MINGW_PREFIX}-gcc${DMATRIX_MINGW_SUFFIX})
set(CMAKE_CXX_COMPILER ${DMATRIX_MINGW_PREFIX}-g++${DMATRIX_MINGW_SUFFIX})
set(CMAKE_RC_COMPILER ${DMATRIX_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${DMATRIX_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Linked statically, so that dmatrix.exe needs no DLL beside it: only the
# system's KERNEL32 and msvcrt are imported.  The executable is not marked
# large-address-aware: the 32-bit one has the plain 2 GiB user address
# space of a 32-bit console program, and a coordinate array that does not
# fit there is reported as out of memory.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
