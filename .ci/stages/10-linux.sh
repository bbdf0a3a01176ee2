#!/bin/sh
# The default suite on Linux, by the README's own test command.
set -eu
. .ci/stages/lib.sh
need_packages cmake ninja-build g++ libgtest-dev libbenchmark-dev

test_command=$(grep -m1 'ctest --test-dir build' README.md)
echo "+ $test_command"
sh -c "$test_command"
