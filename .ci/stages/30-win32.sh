#!/bin/sh
# The Win32 build: dmatrix.exe cross-built as a 32-bit console program and
# inspected on every machine.  Where this machine runs 32-bit programs, the
# end-to-end tests then run against it under Wine, with the same fixtures
# and the same expected bytes as on Linux, and its files are compared with
# the native build's.  One command, from the top of the tree on a Debian
# machine, as root:
#
#   sh .ci/stages/30-win32.sh
set -eu
. .ci/lib.sh
stage_time_limit 900

if runs_32bit; then
  can_run=yes
else
  can_run=no
fi
echo "32-bit programs run here: $can_run"

packages="cmake ninja-build g++-mingw-w64-i686 binutils-mingw-w64-i686"
if [ "$can_run" = yes ]; then
  add_i386_architecture
  packages="$packages g++ libgtest-dev wine wine32:i386"
fi
# shellcheck disable=SC2086
need_packages $packages

cross_configure build-win32 mingw-w64-i686 -DBUILD_TESTING=OFF
cmake --build build-win32
exe=$(pwd)/build-win32/dmatrix.exe

# A 32-bit console program with no DLL beside it, not marked
# large-address-aware, and SSE2 arithmetic: the x87 unit's extended
# precision would change the digits.
check_windows_exe "$exe" i686-w64-mingw32-objdump PE32
characteristics=$(echo "$pe_headers" | sed -n 's/^Characteristics[[:space:]]*0x//p')
[ $(( 0x$characteristics & 0x20 )) -eq 0 ] || { echo "marked large-address-aware"; exit 1; }
check_no_x87 build-win32 i686-w64-mingw32-objdump
# Only the SSE2 baseline: the vector paths are for x86-64 alone, and not
# one ymm or zmm instruction is in the program, runtime included.
wide=$(i686-w64-mingw32-objdump -d -M intel --no-show-raw-insn "$exe" | grep -c '[yz]mm[0-9]\|[YZ]MMWORD' || true)
echo "$exe: $wide instructions on ymm or zmm"
[ "$wide" -eq 0 ]
# The per-line path, the baseline pair loop and its square-root lanes with
# all they inline, in 32-bit arithmetic: no 64-bit division, which is a
# call to the runtime on this target.
check_hot_calls "$exe" i686-w64-mingw32-objdump dmatrix::write_distances_lanes dmatrix::newton_sqrt_fast_lanes

if [ "$can_run" = no ]; then
  windows_zip build-win32 win32
  echo "the 32-bit build was built and inspected, but this machine cannot run 32-bit programs: not run"
  exit 0
fi

native_build
wine_start win32 wine wineserver
compare_with_native wine "$exe"
e2e_tests wine "$exe"
windows_zip build-win32 win32 wine
