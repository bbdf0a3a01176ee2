# Shared by the CI stages, which run from the top of the tree.

# need_packages installs the Debian packages that are missing, updating the
# package lists once.
need_packages() {
  missing=""
  for pkg in "$@"; do
    dpkg -s "$pkg" >/dev/null 2>&1 || missing="$missing $pkg"
  done
  [ -z "$missing" ] && return 0
  if [ ! -e /tmp/.dmatrix-ci-apt-updated ]; then
    apt-get update
    touch /tmp/.dmatrix-ci-apt-updated
  fi
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
}

# Whether this machine runs 32-bit x86 programs, found out by running one:
# a 93-byte static i386 program (an ELF header, one program header, and
# xor ebx,ebx; mov bl,42; xor eax,eax; inc eax; int 0x80) that exits with
# status 42.  A kernel without 32-bit support refuses to start it ("Exec
# format error").  It is written to the build folders, which are
# executable wherever the builds are.  DMATRIX_CI_NO_32BIT=1 makes the
# answer no, to try the other branch of a stage on a machine that has it.
runs_32bit() {
  [ "${DMATRIX_CI_NO_32BIT:-}" = 1 ] && return 1
  mkdir -p build-probe
  printf '\177ELF\001\001\001\000\000\000\000\000\000\000\000\000'\
'\002\000\003\000\001\000\000\000\124\200\004\010\064\000\000\000'\
'\000\000\000\000\000\000\000\000\064\000\040\000\001\000\000\000'\
'\000\000\000\000\001\000\000\000\000\000\000\000\000\200\004\010'\
'\000\200\004\010\135\000\000\000\135\000\000\000\005\000\000\000'\
'\000\020\000\000\061\333\263\052\061\300\100\315\200' > build-probe/exit42
  chmod +x build-probe/exit42
  probe_status=0
  ./build-probe/exit42 2>/dev/null || probe_status=$?
  [ "$probe_status" -eq 42 ]
}

# The native build the others are compared with, and the end-to-end tests
# that are pointed at them.
native_build() {
  echo "+ native build"
  cmake -S . -B build -G Ninja -DDMATRIX_WERROR=ON
  cmake --build build --target dmatrix run_tests
}

# cross_configure DIR TOOLCHAIN [ARG...]: a build folder for
# cmake/TOOLCHAIN.cmake.
cross_configure() {
  dir=$1 toolchain=$2
  shift 2
  echo "+ cross build: $toolchain"
  cmake -S . -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="cmake/$toolchain.cmake" \
    -DDMATRIX_BENCH=OFF -DDMATRIX_WERROR=ON "$@"
}

# A large seeded coord.txt on standard output: 1500 points of every
# magnitude from 1e-30 to 1e20, written with 1 to 12 significant digits,
# some as integers, a few exponents in capitals, some CR LF line ends and
# tabs; over a million distance lines.
seeded_coord() {
  awk 'BEGIN {
    srand(20261215); n = 1500; print n, 3, 0.1
    for (i = 0; i < 2 * n; i++) {
      m = (rand() - 0.5) * 10 ^ (int(rand() * 51) - 30)
      d = 1 + int(rand() * 12)
      r = rand()
      if (r < 0.1) printf "%d%s", m * 1000, (i % 2 ? "\n" : " ")
      else if (r < 0.15) printf "%.*E%s", d, m, (i % 2 ? "\r\n" : "\t")
      else printf "%.*g%s", d, m, (i % 2 ? "\n" : " ")
    }
  }'
}

# run_once DIR COMMAND...: runs the tool in DIR; it ends with status 1, as
# after every run.
run_once() {
  run_dir=$1
  shift
  run_status=0
  (cd "$run_dir" && "$@") || run_status=$?
  [ "$run_status" -eq 1 ] || { echo "status $run_status from $* in $run_dir"; return 1; }
}

# same_bytes LABEL COORD COMMAND...: the native build and COMMAND (a
# cross-built program, with its emulator in front) write the same
# dmatrix.txt from the file COORD.
same_bytes() {
  label=$1 coord=$2
  shift 2
  same_dir=$(mktemp -d /tmp/dmatrix-same-XXXXXX)
  mkdir "$same_dir/native" "$same_dir/other"
  cp "$coord" "$same_dir/native/coord.txt"
  cp "$coord" "$same_dir/other/coord.txt"
  run_once "$same_dir/native" "$(pwd)/build/dmatrix"
  run_once "$same_dir/other" "$@"
  cmp "$same_dir/native/dmatrix.txt" "$same_dir/other/dmatrix.txt"
  echo "$label: the same $(wc -l < "$same_dir/other/dmatrix.txt") lines as the native build"
  rm -rf "$same_dir"
}

# compare_with_native COMMAND...: same_bytes on the example and on the
# seeded input.
compare_with_native() {
  same_bytes example example/coord.txt "$@"
  seeded_coord > build/seeded-coord.txt
  same_bytes "seeded input" build/seeded-coord.txt "$@"
}

# e2e_tests WRAPPER BINARY: the native end-to-end tests against BINARY,
# started with WRAPPER (an emulator).
e2e_tests() {
  echo "+ end-to-end tests against $2 under $1"
  DMATRIX_BIN=$2 DMATRIX_WRAPPER=$1 ./build/tests/run_tests
}

# check_windows_exe EXE OBJDUMP MAGIC: a console program of that format
# (PE32 or PE32+) that needs no DLL beside it: only the system's own are
# imported.  The objdump -p output is left in $pe_headers.
check_windows_exe() {
  pe_headers=$($2 -p "$1")
  echo "$pe_headers" | grep -q "Magic.*($3)" || { echo "$1: not $3"; return 1; }
  echo "$pe_headers" | grep -q 'Subsystem.*Windows CUI' || { echo "$1: not a console program"; return 1; }
  dlls=$(echo "$pe_headers" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr '[:upper:]' '[:lower:]' | sort -u | tr '\n' ' ')
  echo "$1: $3, console, imports: $dlls"
  [ "$dlls" = "kernel32.dll msvcrt.dll " ] || { echo "unexpected imports: $dlls"; return 1; }
}

# check_no_x87 BUILD_DIR OBJDUMP: the program's own code (the objects of
# src/, not the C runtime linked in) does its arithmetic in SSE2.  The only
# x87 instructions allowed move values, exactly: the 32-bit calling
# convention returns a float in st(0), and 64-bit integers are converted
# through fild and fistp.  Any other (fadd, fmul, fdiv, fsqrt, fabs, fcom,
# ...) fails the check.
check_no_x87() {
  objects=$(find "$1/CMakeFiles/dmatrix_core.dir" "$1/CMakeFiles/dmatrix.dir" -name '*.obj' | sort)
  [ -n "$objects" ] || { echo "no objects in $1"; return 1; }
  # shellcheck disable=SC2086
  mnemonics=$($2 -d --no-show-raw-insn $objects |
    awk -F'\t' 'NF >= 2 { split($2, w, " "); if (w[1] ~ /^f/) print w[1] }' | sort | uniq -c)
  x87_other=$(echo "$mnemonics" | awk '$2 != "" && $2 !~ /^(fld[slt]?|fldz|fld1|fstp?[slt]?|fildl?l?|fistp?l?l?|fisttpl?l?|fldcw|fn?stcw|fxch)$/')
  echo "x87 instructions in the program's own code:" ${mnemonics:-none}
  [ -z "$x87_other" ] || { echo "x87 arithmetic in $1: $x87_other"; return 1; }
}

# wine_start ARCH LOADER SERVER: a Wine prefix of its own for win32 or
# win64, removed at the end of the stage with the server it started.
wine_start() {
  WINEPREFIX=$(mktemp -d /tmp/dmatrix-wine-XXXXXX)
  WINEARCH=$1
  WINEDEBUG=-all
  WINEDLLOVERRIDES="mscoree=;mshtml="  # no .NET or HTML engine offered
  export WINEPREFIX WINEARCH WINEDEBUG WINEDLLOVERRIDES
  wine_server=$3
  trap '"$wine_server" -k 2>/dev/null || true; rm -rf "$WINEPREFIX"' EXIT
  # The server, and the services wineboot starts, stay up until the end.
  # A server that leaves after a few idle seconds, as it does by default,
  # can meet a program starting just then, which fails ("wine client
  # error: recvmsg: Connection reset by peer"); and the next program then
  # starts the services again, which keep its output open until they leave
  # in turn: whoever reads that output (ctest, a test of the messages)
  # waits for them.  Their own output goes to a log.
  "$wine_server" -p </dev/null >/dev/null 2>&1
  echo "+ wineboot ($1)"
  "$2" wineboot -i </dev/null > "$WINEPREFIX/wineboot.log" 2>&1 ||
    { cat "$WINEPREFIX/wineboot.log"; return 1; }
}

# windows_zip BUILD_DIR SUFFIX [WRAPPER]: cpack -G ZIP makes
# dmatrix-<version>-SUFFIX.zip holding one folder with dmatrix.exe,
# README.txt and LICENSE.txt (the Windows user's page of that build,
# packaging/README-SUFFIX.txt, and LICENSE, each with CR LF line ends) and
# the example coord.txt.
# With WRAPPER, the unpacked program runs there on its example and writes
# what the native build writes.
windows_zip() {
  zip_build=$1 zip_suffix=$2 zip_wrapper=${3:-}
  echo "+ package: $zip_suffix"
  (cd "$zip_build" && cpack -G ZIP)
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$zip_build/CMakeCache.txt")
  name=dmatrix-$version-$zip_suffix
  rm -rf "$zip_build/unpacked"
  mkdir "$zip_build/unpacked"
  (cd "$zip_build/unpacked" && cmake -E tar xf "../$name.zip")
  contents=$(cd "$zip_build/unpacked" && find . -type f | LC_ALL=C sort | tr '\n' ' ')
  echo "$name.zip: $contents"
  [ "$contents" = "./$name/LICENSE.txt ./$name/README.txt ./$name/coord.txt ./$name/dmatrix.exe " ] ||
    { echo "unexpected contents of $name.zip"; return 1; }
  cmp example/coord.txt "$zip_build/unpacked/$name/coord.txt"
  sed 's/$/\r/' "packaging/README-$zip_suffix.txt" | cmp - "$zip_build/unpacked/$name/README.txt"
  # The page of this variant and version: its title names both.
  head -n 1 "$zip_build/unpacked/$name/README.txt" | tr -d '\r' |
    grep -qx "dmatrix $version for ${zip_suffix#win}-bit Windows" ||
    { echo "$name.zip: README.txt is not the page of the $zip_suffix program, version $version"; return 1; }
  echo "$name.zip: README.txt is packaging/README-$zip_suffix.txt with CR LF line ends"
  sed 's/$/\r/' LICENSE | cmp - "$zip_build/unpacked/$name/LICENSE.txt"
  [ -n "$zip_wrapper" ] || return 0
  run_once "$zip_build/unpacked/$name" "$zip_wrapper" ./dmatrix.exe
  mkdir "$zip_build/unpacked/native"
  cp example/coord.txt "$zip_build/unpacked/native/"
  run_once "$zip_build/unpacked/native" "$(pwd)/build/dmatrix"
  cmp "$zip_build/unpacked/native/dmatrix.txt" "$zip_build/unpacked/$name/dmatrix.txt"
  echo "$name.zip: its dmatrix.exe writes the native build's dmatrix.txt from its coord.txt"
}

# check_vector_alignment EXE OBJDUMP: the whole 64-bit program, the C and
# C++ runtime linked into it included, holds no instruction that faults on
# a memory operand aligned to 16 bytes only, and does hold ymm and zmm
# code, so that the wide paths are known to be built in.
#
# Windows x64 guarantees 16-byte alignment and no more: of the stack at
# every call, of what malloc returns.  A spill slot or a local that the
# compiler takes to be aligned to 32 or 64 bytes may then not be, and the
# instructions that require it raise a general-protection fault there,
# but only in a run where the slot happens to be off the boundary: runs
# that pass, under Wine or on Windows, prove nothing, and only the machine
# code can.  Those are the
# aligned moves on a ymm or zmm memory operand (vmovaps, vmovapd, vmovdqa,
# vmovdqa32, vmovdqa64 and the non-temporal vmovntps, vmovntpd, vmovntdq,
# vmovntdqa, VEX or EVEX, masked or not), the xsave family (64 bytes), and
# movdir64b, enqcmd and enqcmds (a 64-byte aligned destination).  An
# aligned move on an xmm memory operand, legacy SSE or VEX, needs 16 bytes,
# which the platform guarantees; one between registers touches no memory.
# Both are counted, not refused.  The disassembly is in Intel syntax,
# which names the size of every vector memory operand (XMMWORD, YMMWORD,
# ZMMWORD PTR).
check_vector_alignment() {
  $2 -d -C -M intel --no-show-raw-insn "$1" | awk -v exe="$1" '
    /^[0-9a-f]+ <.*>:$/ { sub(/^[0-9a-f]+ </, ""); sub(/>:$/, ""); symbol = $0; next }
    !/^ *[0-9a-f]+:\t/ { next }
    {
      line = $0
      sub(/^ *[0-9a-f]+:\t/, "", line)
      sub(/ *(#|<).*$/, "", line)  # the address comments, whose symbols are no code
      if (line == "") next
      ++instructions
      if (line ~ /ymm[0-9]|YMMWORD/) ++ymm
      if (line ~ /zmm[0-9]|ZMMWORD/) ++zmm
      padded = " " line " "
      memory = line ~ /\[/
      if (padded ~ /[ \t](v?mova(ps|pd)|v?movdqa(32|64)?|v?movnt(ps|pd|dq|dqa))[ \t]/) {
        if (!memory) ++between_registers
        else if (line ~ /[YZ]MMWORD PTR/) { ++wide; bad[++nbad] = symbol ": " line }
        else ++sixteen
      } else if (memory && padded ~ /[ \t](xsave|xrstor|xsaveopt|xsavec|xsaves|xrstors)(64)?[ \t]|[ \t](movdir64b|enqcmds?)[ \t]/) {
        ++other; bad[++nbad] = symbol ": " line
      }
    }
    END {
      printf "%s: %d instructions, %d on ymm, %d on zmm\n", exe, instructions, ymm, zmm
      printf "aligned vector moves: %d on a 32- or 64-byte memory operand, %d on a 16-byte one, %d between registers\n", wide, sixteen, between_registers
      printf "other instructions needing a memory operand aligned beyond 16 bytes: %d\n", other
      for (k = 1; k <= nbad && k <= 20; ++k) print "  needs more than 16-byte alignment: " bad[k]
      if (nbad > 20) print "  ... and " nbad - 20 " more"
      if (instructions == 0) { print "no code disassembled"; exit 1 }
      if (nbad > 0) exit 1
      if (ymm == 0 || zmm == 0) { print "no ymm or no zmm code: the wide paths are not built in"; exit 1 }
    }'
}

# same_core_code DIR_A DIR_B OBJCOPY: the objects of the tool's library in
# the two build folders are the same bytes, but for the compiler's name
# and version (.rdata$zzz), which says which of Debian's two builds of the
# MinGW-w64 compiler made them: the unit tests, built with the posix one,
# then test the very machine code dmatrix.exe is linked from.
same_core_code() {
  objects=$(cd "$1" && find CMakeFiles/dmatrix_core.dir -name '*.obj' | sort)
  [ -n "$objects" ] || { echo "no objects in $1"; return 1; }
  scratch=$(mktemp -d /tmp/dmatrix-objects-XXXXXX)
  count=0
  for object in $objects; do
    $3 -R '.rdata$zzz' "$1/$object" "$scratch/a.obj"
    $3 -R '.rdata$zzz' "$2/$object" "$scratch/b.obj"
    cmp -s "$scratch/a.obj" "$scratch/b.obj" || { echo "$object differs between $1 and $2"; rm -rf "$scratch"; return 1; }
    count=$((count + 1))
  done
  rm -rf "$scratch"
  echo "the $count objects of the tool's library are the same code in $1 and $2"
}

# cross_unit_tests DIR NAME: the unit tests of the cross build
# in DIR through ctest, each started under the emulator its toolchain file
# names.  Only unit_tests is built there: the other test programs stand as
# *_NOT_BUILT placeholders, left out.  A test that fails, does not run or
# is skipped fails this, but for the tests of a vector path the processor
# lacks: the test says so in its message ("this processor cannot run the
# ... path"), and the native build of this machine skips the same test with
# the same message.  A skip of the cross build alone (the emulator hiding
# a feature of the processor, say) is a platform difference, and fails.
# Prints each test's result, then for each path of the pair loop whether
# its tests ran or were skipped.
cross_unit_tests() {
  dir=$1 name=$2
  echo "+ unit tests of $name"
  log=$dir/unit-tests.log
  status=0
  ctest --test-dir "$dir" -V -j 2 -LE exhaustive -E '_NOT_BUILT$' --no-tests=error > "$log" 2>&1 || status=$?
  # ctest -V prefixes each line a test writes with the test's number.
  results=$dir/unit-test-results.txt
  sed -n 's/^ *[0-9]*\/[0-9]* Test *#\([0-9]*\): \([^ ]*\) .*[ .]\([*]*[A-Z][A-Za-z ]*[a-z]\) *[0-9.]* sec$/\1 \2 \3/p' \
    "$log" | sort -n > "$results"
  total=$(sed -n 's/.* tests failed out of \([0-9]*\)$/\1/p' "$log")
  if [ "$status" -ne 0 ] || grep -v ' Passed$' "$results" | grep -qv ' [*]*Skipped$' ||
     [ ! -s "$results" ] || [ "$(wc -l < "$results")" -ne "${total:-0}" ]; then
    cat "$log"
    echo "unit tests of $name: not all passed"
    return 1
  fi
  while read -r number test result; do
    [ "$result" = Passed ] && continue
    reason=$(sed -n "s/^$number: \(this processor cannot run the [A-Za-z0-9_]* path\)\$/\1/p" "$log")
    if [ -z "$reason" ]; then
      sed -n "s/^$number: //p" "$log"
      echo "$test: skipped under $name, and not for a path this processor lacks"
      return 1
    fi
    cmake --build build --target unit_tests
    native=$(./build/tests/unit_tests --gtest_filter="$test" 2>&1 || true)
    if ! echo "$native" | grep -q '^\[  SKIPPED \] 1 test' || ! echo "$native" | grep -qx "$reason"; then
      echo "$native"
      echo "$test: skipped under $name ($reason), but not by the native build here"
      return 1
    fi
  done < "$results"
  awk -v name="$name" '
    { ++tests; if ($3 == "Passed") ++passed; printf "  %-8s %s\n", $3, $2 }
    $2 ~ /PairLoop\./ {
      path = $2; sub(/.*\//, "", path)
      if (!(path in seen)) { seen[path] = 1; order[++paths] = path }
      if ($3 == "Passed") ++ran[path]; else ++skipped[path]
    }
    END {
      printf "unit tests of %s: %d, %d passed, %d skipped\n", name, tests, passed, tests - passed
      for (k = 1; k <= paths; ++k) {
        p = order[k]
        if (skipped[p] == 0) printf "  pair loop, %s path: ran (%d tests)\n", p, ran[p]
        else if (ran[p] == 0) printf "  pair loop, %s path: skipped (%d tests), the processor lacks it, as the native build finds\n", p, skipped[p]
        else printf "  pair loop, %s path: %d tests ran, %d skipped\n", p, ran[p], skipped[p]
      }
    }' "$results"
}
