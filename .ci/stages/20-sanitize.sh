#!/bin/sh
# The default suite again with the tool and every test built with the
# address and undefined-behaviour checkers; the first finding fails the
# stage.  Huge array requests must come back refused, as they do without
# the checkers, rather than abort the run.
set -eu
. .ci/lib/limits.sh
. .ci/lib/packages.sh
stage_time_limit 1200
need_packages cmake ninja-build clang libclang-rt-14-dev libgtest-dev

CC=clang CXX=clang++ cmake -S . -B build-asan -G Ninja -DDMATRIX_WERROR=ON -DDMATRIX_SANITIZE=ON -DDMATRIX_BENCH=OFF
cmake --build build-asan
ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1:abort_on_error=1 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build-asan -LE exhaustive --output-on-failure --no-tests=error --timeout "$(inner_limit "$test_limit")"
