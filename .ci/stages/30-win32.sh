#!/bin/sh
# The 32-bit x86 code, on every machine.  dmatrix.exe is cross-built as a
# 32-bit console program, with the AVX2 family beside the SSE2 baseline,
# and its machine code inspected.  Then 32-bit code runs, always:
# - where this machine runs 32-bit programs, under 32-bit Wine: the unit
#   tests built for 32-bit Windows (the AVX2 family's differential tests
#   among them, on the same code as dmatrix.exe's), the end-to-end tests
#   against dmatrix.exe, with the same fixtures and the same expected bytes
#   as on Linux, and its files compared with the native build's;
# - where it does not, the 32-bit x86 Linux build (the same compiler, the
#   same SSE2 arithmetic, 32-bit integer code and AVX2 family) under
#   qemu-i386-static, which needs no 32-bit support of the kernel: all its
#   unit tests and its files compared with the native build's, twice, on
#   qemu's Haswell model (the AVX2 path) and on its Nehalem model, which
#   has no AVX (the baseline path), and the end-to-end tests against it on
#   the Haswell model.
# One command, from the top of the tree on a Debian machine, as root:
#
#   sh .ci/stages/30-win32.sh
set -eu
. .ci/lib/limits.sh
. .ci/lib/packages.sh
. .ci/lib/runs.sh
. .ci/lib/unit-tests.sh
. .ci/machine-code/windows-exe.sh
. .ci/machine-code/alignment.sh
. .ci/machine-code/hot-calls.sh
. .ci/machine-code/families.sh
stage_time_limit 900

if runs_32bit; then
  can_run=yes
else
  can_run=no
fi
echo "32-bit programs run here: $can_run"

packages="cmake ninja-build g++ libgtest-dev googletest g++-mingw-w64-i686 binutils-mingw-w64-i686"
if [ "$can_run" = yes ]; then
  add_i386_architecture
  packages="$packages g++-mingw-w64-i686-posix wine wine32:i386"
else
  packages="$packages g++-i686-linux-gnu qemu-user-static"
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
# The AVX2 family built in, no AVX-512 code, and no instruction that
# needs more alignment than its function gives its own stack.
check_vector_alignment_32 "$exe" i686-w64-mingw32-objdump
# The family is chosen from what the processor reports (cpuid) and from
# whether the system saves the ymm registers (xgetbv), both asked by GCC's
# processor model, which the run reads at start (__builtin_cpu_supports).
instructions_of "$exe" i686-w64-mingw32-objdump | awk -F '\t' -v exe="$exe" '
  $2 ~ /^cpuid/ { ++cpuid } $2 ~ /^xgetbv/ { ++xgetbv; if (!($1 in where)) { where[$1] = 1; places = places " " $1 } }
  END {
    printf "%s: %d cpuid and %d xgetbv instructions (xgetbv in%s)\n", exe, cpuid, xgetbv,
      places == "" ? " no function" : places
    if (cpuid == 0 || xgetbv == 0) { print "so the family choice cannot ask both the processor and the system"; exit 1 }
  }'
# The per-line path of both families with all they inline, in 32-bit
# arithmetic: no 64-bit division, which is a call to the runtime on this
# target.
check_hot_calls_32bit "$exe" i686-w64-mingw32-objdump
# The family rule (see stage 15) on the 32-bit objects, optimised and
# Debug with the tests' adapters (of which only those objects are
# compiled); the optimised adapters with the unit tests below.
check_family_symbols build-win32 i686-w64-mingw32-
cross_configure build-win32-debug mingw-w64-i686 -DCMAKE_BUILD_TYPE=Debug
check_family_symbols build-win32-debug i686-w64-mingw32-

native_build
if [ "$can_run" = yes ]; then
  # The unit tests, built apart with the posix build of the same compiler
  # (GoogleTest needs its std::mutex; see cmake/mingw-w64.cmake), and the
  # proof that the code they test is the code of dmatrix.exe.
  cross_configure build-win32-tests mingw-w64-i686 -DDMATRIX_MINGW_THREADS=posix
  cmake --build build-win32-tests --target unit_tests
  same_core_code build-win32 build-win32-tests i686-w64-mingw32-objcopy
  check_family_symbols build-win32-tests i686-w64-mingw32-
  wine_start win32 wine wineserver
  unit_tests_all_ran build-win32-tests wine
  compare_with_native wine "$exe"
  e2e_tests wine "$exe"
  windows_zip build-win32 win32 wine
  exit 0
fi

echo "this machine cannot run 32-bit programs: the 32-bit x86 Linux build runs under qemu-i386-static instead"
cross_configure build-i686 i686-linux-gnu
cmake --build build-i686 --target dmatrix unit_tests
check_family_symbols build-i686
i686=$(pwd)/build-i686/dmatrix
check_hot_calls_32bit "$i686" objdump
# qemu reads the processor model from QEMU_CPU, under ctest too (see
# qemu_haswell in .ci/lib/runs.sh): on the Haswell model the AVX2
# family's tests run and the tool takes its path; on Nehalem they are
# skipped, as they must be, and the tool takes the baseline.
for model in Haswell Nehalem; do
  if [ "$model" = Haswell ]; then QEMU_CPU=$qemu_haswell lacks=""; else QEMU_CPU=$qemu_nehalem lacks=haswell; fi
  export QEMU_CPU
  unit_tests_all_ran build-i686 "i686 on qemu's $model" $lacks
  compare_with_native qemu-i386-static "$i686"
done
QEMU_CPU=$qemu_haswell
e2e_tests qemu-i386-static "$i686"
unset QEMU_CPU
windows_zip build-win32 win32
echo "32-bit code run: the i686 Linux build under qemu-i386-static (Haswell and Nehalem); dmatrix.exe built and inspected, not run"
