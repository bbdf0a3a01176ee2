#!/bin/sh
# The default suite on Linux, by the README's own test command.
set -eu
. .ci/lib.sh
stage_time_limit 900
need_packages cmake ninja-build g++ libgtest-dev libbenchmark-dev

# The README's second line is the test command (its first builds and runs
# the tool on the example).
test_command=$(sed -n '2s/^ *//p' README.md)
echo "+ $test_command"
sh -c "$test_command"
