# A build's unit tests through ctest, under its emulator, read test by
# test.

# unit_tests_all_ran DIR NAME: the unit tests of the build in DIR through
# ctest, each started under the emulator its toolchain file names (for a
# cross build) and ended after $test_limit seconds, all of them within
# $suite_limit seconds.  Only unit_tests is
# built there: the other test programs stand as *_NOT_BUILT placeholders,
# left out.  A test that fails, does not run or is skipped fails this, but
# for the tests of a vector path the processor lacks: the test says so in
# its message ("this processor cannot run the ... path"), and the native
# build of this machine skips the same test with the same message.  A skip
# of the cross build alone (the emulator hiding a feature of the
# processor, say) is a platform difference, and fails.  With LACKS, the
# name of a family the emulated processor is chosen to lack (a model of
# qemu's without AVX2, for the baseline path), the skips of that family's
# tests are the point, and the native build is not asked; but at least
# one of them must be skipped, or the emulated processor reported the
# family after all.  Each test's result is read from ctest's JUnit
# report, with what the test wrote.  Prints each test's result, then for
# each path of the pair loop whether its tests ran or were skipped.
unit_tests_all_ran() {
  dir=$1 name=$2 lacks=${3:-}
  echo "+ unit tests of $name"
  log=$dir/unit-tests.log
  report=$dir/unit-tests.xml
  rm -f "$report"
  status=0
  within -o "$log" "$suite_limit" ctest --test-dir "$dir" -j 2 -LE exhaustive -E '_NOT_BUILT$' --no-tests=error \
    --timeout "$(inner_limit "$test_limit")" --output-on-failure --output-junit "$(pwd)/$report" ||
    status=$?
  # One line per test: its name, Passed or what else it was, and for a
  # skipped test the reason it gave for a path it cannot run.
  results=$dir/unit-test-results.txt
  awk '
    function attribute(key,   rest) {
      rest = $0
      if (!sub(".*[ \t]" key "=\"", "", rest)) return ""
      sub(/".*/, "", rest)
      return rest
    }
    # The name of a test with a parameter ends with a comment that gives
    # it ("  # GetParam() = ..."): the first word is the test.
    /^[ \t]*<testcase / {
      test = attribute("name"); sub(/ .*/, "", test)
      result = attribute("status"); reason = "-"; open = 1
    }
    open && /^[ \t]*<skipped / { result = "Skipped" }
    open && /^this processor cannot run the [A-Za-z0-9_]+ path$/ { reason = $0 }
    open && /<\/testcase>/ {
      if (result == "run") result = "Passed"
      print test, result, reason
      open = 0
    }' "$report" 2>/dev/null > "$results" || true
  if [ "$status" -ne 0 ] || [ ! -s "$results" ]; then
    cat "$log"
    echo "unit tests of $name: not all passed"
    return 1
  fi
  lacking_skipped=0
  while read -r test result reason; do
    [ "$result" = Passed ] && continue
    if [ "$result" != Skipped ] || [ "$reason" = - ]; then
      echo "$test: $result under $name, and not for a path this processor lacks"
      return 1
    fi
    # The family's own path, or one of its forms (haswell_rows).
    case $reason in
      "this processor cannot run the $lacks path" | "this processor cannot run the ${lacks}_"*" path")
        if [ -n "$lacks" ]; then lacking_skipped=$((lacking_skipped + 1)); continue; fi ;;
    esac
    cmake --build build --target unit_tests
    native=$(./build/tests/unit_tests --gtest_filter="$test" 2>&1 || true)
    if ! echo "$native" | grep -q '^\[  SKIPPED \] 1 test' || ! echo "$native" | grep -qx "$reason"; then
      echo "$native"
      echo "$test: skipped under $name ($reason), but not by the native build here"
      return 1
    fi
  done < "$results"
  if [ -n "$lacks" ] && [ "$lacking_skipped" -eq 0 ]; then
    echo "unit tests of $name: no test of the $lacks family was skipped, so the processor reported it"
    return 1
  fi
  awk -v name="$name" -v lacks="$lacks" '
    { ++tests; if ($2 == "Passed") ++passed; printf "  %-8s %s\n", $2, $1 }
    $1 ~ /PairLoop\./ {
      path = $1; sub(/.*\//, "", path)
      if (!(path in seen)) { seen[path] = 1; order[++paths] = path }
      if ($2 == "Passed") ++ran[path]; else ++skipped[path]
    }
    END {
      printf "unit tests of %s: %d, %d passed, %d skipped\n", name, tests, passed, tests - passed
      for (k = 1; k <= paths; ++k) {
        p = order[k]
        if (skipped[p] == 0) printf "  pair loop, %s path: ran (%d tests)\n", p, ran[p]
        else if (ran[p] == 0 && lacks != "" && (p == lacks || index(p, lacks "_") == 1))
          printf "  pair loop, %s path: skipped (%d tests), as it must be: the processor emulated lacks it\n", p, skipped[p]
        else if (ran[p] == 0) printf "  pair loop, %s path: skipped (%d tests), the processor lacks it, as the native build finds\n", p, skipped[p]
        else printf "  pair loop, %s path: %d tests ran, %d skipped\n", p, ran[p], skipped[p]
      }
    }' "$results"
}
