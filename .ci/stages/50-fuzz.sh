#!/bin/sh
# The fuzz targets of tests/fuzz, built with clang's libFuzzer and the
# address and undefined-behaviour checkers: first every case of the seed
# corpus (the cases earlier runs found among them), then a minute of new
# inputs per target.  A crash, a mismatch with the references, a leak or an
# input that takes over ten seconds fails the stage; the input is kept in
# build-fuzz/artifacts.
set -eu
. .ci/lib/limits.sh
. .ci/lib/packages.sh
stage_time_limit $((600 + 3 * ${DMATRIX_FUZZ_SECONDS:-60}))
need_packages cmake ninja-build clang libclang-rt-14-dev libgtest-dev

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DDMATRIX_WERROR=ON -DDMATRIX_FUZZ=ON -DDMATRIX_BENCH=OFF
cmake --build build-fuzz --target fuzz_scan fuzz_format fuzz_run

seconds=${DMATRIX_FUZZ_SECONDS:-60}
mkdir -p build-fuzz/artifacts
for target in fuzz_scan fuzz_format fuzz_run; do
  echo "+ $target: seed corpus, then ${seconds} s"
  work=build-fuzz/ci-corpus/$target
  rm -rf "$work"
  mkdir -p "$work"
  build-fuzz/tests/fuzz/$target -runs=0 -artifact_prefix=build-fuzz/artifacts/$target- \
    tests/fuzz/corpus/$target
  # Long enough for tokens past 349 characters, and for runs of more
  # points than one block of distances.
  case $target in
    fuzz_run) max_len=4096 ;;
    *) max_len=2048 ;;
  esac
  build-fuzz/tests/fuzz/$target -max_total_time="$seconds" -max_len=$max_len -timeout=10 \
    -print_final_stats=1 -artifact_prefix=build-fuzz/artifacts/$target- \
    "$work" tests/fuzz/corpus/$target
done
