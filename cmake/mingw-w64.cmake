# Shared by the two Windows toolchain files, mingw-w64-i686.cmake and
# mingw-w64-x86_64.cmake, which set CMAKE_SYSTEM_PROCESSOR, the compiler
# prefix DMATRIX_MINGW_PREFIX and the emulator that runs the result.

set(CMAKE_SYSTEM_NAME Windows)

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
# large-address-aware: the 32-bit one has the plain 2 GiB user address
# space of a 32-bit console program, and a coordinate array that does not
# fit there is reported as out of memory.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
