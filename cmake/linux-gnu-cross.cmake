# Shared by the toolchain files of the other processors (aarch64-linux-gnu.cmake,
# s390x-linux-gnu.cmake, i686-linux-gnu.cmake), which set
# CMAKE_SYSTEM_PROCESSOR to Debian's name of the processor, and
# DMATRIX_QEMU_PROCESSOR to qemu's where it differs (i386 for i686):
# Debian's cross compiler g++-<processor>-linux-gnu builds static programs
# that qemu-<qemu's name>-static runs directly, with no binfmt
# registration (apt-get install qemu-user-static).  With the
# emulator named here, ctest runs the cross-built unit tests and
# gtest_discover_tests lists them.

set(CMAKE_SYSTEM_NAME Linux)
set(DMATRIX_CROSS_PREFIX ${CMAKE_SYSTEM_PROCESSOR}-linux-gnu)

set(CMAKE_C_COMPILER ${DMATRIX_CROSS_PREFIX}-gcc)
set(CMAKE_CXX_COMPILER ${DMATRIX_CROSS_PREFIX}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${DMATRIX_CROSS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static, so that the emulator needs no library of the target's.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
if(NOT DMATRIX_QEMU_PROCESSOR)
  set(DMATRIX_QEMU_PROCESSOR ${CMAKE_SYSTEM_PROCESSOR})
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${DMATRIX_QEMU_PROCESSOR}-static)
