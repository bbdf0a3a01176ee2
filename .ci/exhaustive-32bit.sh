#!/bin/sh
# The exhaustive label on the 32-bit x86 code, by hand: it takes far longer
# than a CI run may.  From the top of the tree on a Debian machine, as root:
#
#   sh .ci/exhaustive-32bit.sh wine [REGEX]
#   sh .ci/exhaustive-32bit.sh qemu [REGEX]
#
# wine: the exhaustive checks built for 32-bit Windows
# (cmake/mingw-w64-i686.cmake, with the posix build of the MinGW-w64
# compiler, since GoogleTest needs std::mutex), the tool's library the same
# code as dmatrix.exe's, run by ctest under 32-bit Wine, which runs them at
# the processor's own speed; only where this machine runs 32-bit programs.
# Every test of the label by default (about as long as natively).
# qemu: the exhaustive checks built for 32-bit x86 Linux
# (cmake/i686-linux-gnu.cmake: the same SSE2 arithmetic and 32-bit
# integer code), run by ctest under qemu-i386-static, which needs no 32-bit
# support of the kernel and so runs on any x86-64 machine, many times
# slower: by default the distance field's checks alone.
# REGEX chooses the tests of the label by name (ctest -R).
set -eu
. .ci/lib.sh

mode=${1:-}
case $mode in
  wine) regex=${2:-.} ;;
  qemu) regex=${2:-FormatDistanceExhaustive} ;;
  *) echo "usage: sh .ci/exhaustive-32bit.sh wine|qemu [REGEX]"; exit 2 ;;
esac

if [ "$mode" = wine ]; then
  runs_32bit || { echo "this machine cannot run 32-bit programs, so no 32-bit Wine: try qemu"; exit 1; }
  add_i386_architecture
  need_packages cmake ninja-build g++-mingw-w64-i686-posix googletest wine wine32:i386
  dir=build-win32-exhaustive
  cross_configure "$dir" mingw-w64-i686 -DDMATRIX_MINGW_THREADS=posix
  cmake --build "$dir" --target exhaustive_tests
  wine_start win32 wine wineserver
else
  need_packages cmake ninja-build g++-i686-linux-gnu qemu-user-static googletest
  dir=build-i686
  cross_configure "$dir" i686-linux-gnu
  cmake --build "$dir" --target exhaustive_tests dmatrix
  check_hot_calls "$dir/dmatrix" objdump dmatrix::write_distances_lanes dmatrix::newton_sqrt_fast_lanes
fi
echo "+ exhaustive label, tests matching '$regex', under $mode"
start=$(date +%s)
ctest --test-dir "$dir" -L exhaustive -R "$regex" -E '_NOT_BUILT$' --no-tests=error --output-on-failure
echo "exhaustive label under $mode ('$regex'): passed in $(( $(date +%s) - start )) s"
