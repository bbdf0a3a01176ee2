#!/bin/sh
# Other processors: the tool and its unit tests cross-built for aarch64
# (little-endian, no SSE2 lanes, a default not-a-number of the other sign)
# and s390x (big-endian: the distance field takes the general formatter),
# statically, and run under qemu's user emulation, invoked directly (no
# binfmt registration).  On each: the unit tests, the end-to-end tests, and
# the example and the seeded input compared byte for byte with the native
# build's files.  From the top of the tree on a Debian machine, as root:
#
#   sh .ci/stages/60-processors.sh
set -eu
. .ci/lib/limits.sh
. .ci/lib/packages.sh
. .ci/lib/runs.sh
. .ci/lib/unit-tests.sh
stage_time_limit 1200
need_packages cmake ninja-build g++ libgtest-dev googletest qemu-user-static \
  g++-aarch64-linux-gnu g++-s390x-linux-gnu

native_build
for cpu in aarch64 s390x; do
  dir=build-$cpu
  emulator=qemu-$cpu-static
  cross_configure "$dir" "$cpu-linux-gnu"
  cmake --build "$dir" --target dmatrix unit_tests

  # A platform difference must fail a test: a skipped test fails the
  # stage, as under wine64 in stage 35.
  unit_tests_all_ran "$dir" "$cpu"

  compare_with_native "$emulator" "$(pwd)/$dir/dmatrix"
  e2e_tests "$emulator" "$(pwd)/$dir/dmatrix"
done
