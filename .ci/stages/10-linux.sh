#!/bin/sh
# The default suite on Linux, by the README's own test command.
set -eu
. .ci/lib/limits.sh
. .ci/lib/packages.sh
stage_time_limit 900
need_packages cmake ninja-build g++ libgtest-dev libbenchmark-dev python3-numpy python3-scipy

# The test command is the first line of text after the README's marker
# line "<!-- test command: ... -->", a code fence or the indent of a code
# block taken off.
test_command=$(awk 'found && !/^ *(```.*)?$/ { sub(/^ +/, ""); print; exit }
                    /^<!-- test command[:>]/ { found = 1 }' README.md)
[ -n "$test_command" ] || { echo "README.md: no test command after its marker"; exit 1; }
echo "+ $test_command"
sh -c "$test_command"
