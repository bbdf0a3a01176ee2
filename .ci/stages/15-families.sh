#!/bin/sh
# The family rule: every object compiled with a processor family's flags
# (the tool's src/icelake and src/haswell, the tests' adapters of
# tests/icelake and tests/haswell) defines no weak or vague symbol outside
# the family's namespace, in the optimised build of the test command and
# in a Debug build, where no inline function is inlined and every one used
# is emitted; of the Debug build only those objects are compiled.  The
# 64-bit Windows build is checked in stage 35.  From the top of the tree
# on a Debian machine, as root:
#
#   sh .ci/stages/15-families.sh
set -eu
. .ci/lib/limits.sh
. .ci/lib/packages.sh
. .ci/lib/runs.sh
. .ci/machine-code/families.sh
stage_time_limit 600
need_packages cmake ninja-build g++ binutils libgtest-dev

native_configure
check_family_symbols build

cmake -S . -B build-debug -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDMATRIX_BENCH=OFF -DDMATRIX_WERROR=ON
check_family_symbols build-debug
