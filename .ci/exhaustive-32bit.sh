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
# (cmake/i686-linux-gnu.cmake: the same SSE2 arithmetic, the same 32-bit
# integer code and the same AVX2 family), run by ctest under
# qemu-i386-static with its Haswell model, which has every feature of the
# AVX2 family; qemu needs no 32-bit support of the kernel and so runs on
# any x86-64 machine, many times slower: by default the distance field's
# checks and the AVX2 family's (its plain and settled square-root lanes,
# its distance lines against the distance field).
# REGEX chooses the tests of the label by name (ctest -R).  A test that is
# skipped fails the run: a family's checks skip on a processor without
# its features, and the 32-bit family code would then go unchecked.
set -eu
. .ci/lib/limits.sh
. .ci/lib/packages.sh
. .ci/lib/runs.sh
. .ci/machine-code/hot-calls.sh

mode=${1:-}
case $mode in
  wine) regex=${2:-.} ;;
  qemu) regex=${2:-FormatDistanceExhaustive|SqrtLanesExhaustive|DistanceLinesExhaustive} ;;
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
  check_hot_calls_32bit "$dir/dmatrix" objdump
  QEMU_CPU=$qemu_haswell
  export QEMU_CPU
fi
echo "+ exhaustive label, tests matching '$regex', under $mode"
start=$(date +%s)
# Three at a time: each spreads its values over every core itself.  What
# was skipped is read from ctest's JUnit report of this run alone.
report=$(pwd)/$dir/exhaustive-32bit.xml
rm -f "$report"
ctest --test-dir "$dir" -j 3 -L exhaustive -R "$regex" -E '_NOT_BUILT$' --no-tests=error \
  --output-on-failure --output-junit "$report"
skipped=$(grep -c '<skipped' "$report" || true)
if [ "$skipped" -ne 0 ]; then
  echo "exhaustive label under $mode ('$regex'): $skipped tests skipped (see above), so not all of it ran"
  exit 1
fi
echo "exhaustive label under $mode ('$regex'): passed in $(( $(date +%s) - start )) s"
