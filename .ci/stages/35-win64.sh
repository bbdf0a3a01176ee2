#!/bin/sh
# The 64-bit Windows build: dmatrix.exe cross-built as a 64-bit console
# program (PE32+) with the AVX-512 and AVX2 families beside the SSE2
# baseline, inspected (its whole machine code among it), its unit tests
# run under 64-bit Wine, which needs no 32-bit support from the machine,
# its files compared with the native build's and the end-to-end tests run
# against it there.  From
# the top of the tree on a Debian machine, as root:
#
#   sh .ci/stages/35-win64.sh
set -eu
. .ci/lib/limits.sh
. .ci/lib/packages.sh
. .ci/lib/runs.sh
. .ci/lib/unit-tests.sh
. .ci/machine-code/windows-exe.sh
. .ci/machine-code/alignment.sh
. .ci/machine-code/families.sh
stage_time_limit 1200
need_packages cmake ninja-build g++ libgtest-dev googletest g++-mingw-w64-x86-64 \
  binutils-mingw-w64-x86-64 wine64

cross_configure build-win64 mingw-w64-x86_64 -DBUILD_TESTING=OFF
cmake --build build-win64
exe=$(pwd)/build-win64/dmatrix.exe
check_windows_exe "$exe" x86_64-w64-mingw32-objdump PE32+
check_no_x87 build-win64 x86_64-w64-mingw32-objdump
check_vector_alignment "$exe" x86_64-w64-mingw32-objdump
# The unit tests, built apart with the posix build of the same compiler
# (GoogleTest needs its std::mutex; see cmake/mingw-w64.cmake), and the
# proof that the code they test is the code of dmatrix.exe.
cross_configure build-win64-tests mingw-w64-x86_64 -DDMATRIX_MINGW_THREADS=posix
cmake --build build-win64-tests --target unit_tests
same_core_code build-win64 build-win64-tests x86_64-w64-mingw32-objcopy

# The family rule (see stage 15) on the objects of this build, of the
# tests' build (the adapters) and of a Debug build with the tests, of
# which only those objects are compiled.
check_family_symbols build-win64 x86_64-w64-mingw32-
check_family_symbols build-win64-tests x86_64-w64-mingw32-
cross_configure build-win64-debug mingw-w64-x86_64 -DCMAKE_BUILD_TYPE=Debug
check_family_symbols build-win64-debug x86_64-w64-mingw32-

# Debian's loader of 64-bit Wine, which the wine command would pass over
# for the 32-bit one where both are installed.
wine64=/usr/lib/wine/wine64
native_build
wine_start win64 "$wine64" /usr/lib/wine/wineserver64
unit_tests_all_ran build-win64-tests wine64
compare_with_native "$wine64" "$exe"
e2e_tests "$wine64" "$exe"
windows_zip build-win64 win64 "$wine64"
