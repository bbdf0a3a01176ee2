# The builds, and the runs of the tool that compare them: natively, under
# an emulator and under Wine.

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

# qemu's processor models for the 32-bit x86 code under qemu-i386-static
# (QEMU_CPU): Haswell, with AVX2, FMA, BMI1 and BMI2 and the ymm state
# saved (XGETBV), for the AVX2 path; Nehalem, without AVX, for the
# baseline.  Each without the system features qemu's user emulation
# lacks (process-context ids, the x2APIC, TSX, 64-bit mode...), of which
# it would warn on standard error at every start, in the middle of the
# tool's own messages; no program of user code reads them.
qemu_haswell="Haswell,-pcid,-x2apic,-tsc-deadline,-hle,-rtm,-invpcid,-syscall,-lm"
qemu_nehalem="Nehalem,-syscall,-lm"

# The native build the others are compared with, and the end-to-end tests
# that are pointed at them.  native_configure only sets up its folder,
# configured as the README's test command configures it.
native_build() {
  echo "+ native build"
  native_configure
  cmake --build build --target dmatrix run_tests
}

native_configure() {
  cmake -S . -B build -G Ninja -DDMATRIX_WERROR=ON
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

# run_once DIR COMMAND...: runs the tool in DIR, within $run_limit
# seconds; it ends with status 1, as after every run.
run_once() {
  run_dir=$1
  shift
  run_status=0
  within "$run_limit" env -C "$run_dir" "$@" || run_status=$?
  [ "$run_status" -eq 1 ] || { echo "status $run_status from $* in $run_dir"; return 1; }
}

# same_bytes LABEL COORD COMMAND...: the native build and COMMAND (a
# cross-built program, with its emulator in front) write the same
# dmatrix.txt from the file COORD.
same_bytes() {
  label=$1 coord=$2
  shift 2
  same_dir=$(mktemp -d -t dmatrix-same-XXXXXX)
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
# started with WRAPPER (an emulator), all of them within $suite_limit seconds.
e2e_tests() {
  echo "+ end-to-end tests against $2 under $1"
  within "$suite_limit" env DMATRIX_BIN="$2" DMATRIX_WRAPPER="$1" ./build/tests/run_tests
}

# wine_start ARCH LOADER SERVER: a Wine prefix of its own for win32 or
# win64, removed at the end of the stage with the server it started.
wine_start() {
  wine_server=$3
  WINEPREFIX=""
  on_exit '[ -z "$WINEPREFIX" ] || { "$wine_server" -k 2>/dev/null || true; rm -rf "$WINEPREFIX"; }'
  WINEPREFIX=$(mktemp -d -t dmatrix-wine-XXXXXX)
  WINEARCH=$1
  WINEDEBUG=-all
  WINEDLLOVERRIDES="mscoree=;mshtml="  # no .NET or HTML engine offered
  export WINEPREFIX WINEARCH WINEDEBUG WINEDLLOVERRIDES
  # The server, and the services wineboot starts, stay up until the end.
  # A server that leaves after a few idle seconds, as it does by default,
  # can meet a program starting just then, which fails ("wine client
  # error: recvmsg: Connection reset by peer"); and the next program then
  # starts the services again, which keep its output open until they leave
  # in turn: whoever reads that output (ctest, a test of the messages)
  # waits for them.  Their own output goes to a log.
  within -o /dev/null 60 "$wine_server" -p
  echo "+ wineboot ($1)"
  within -o "$WINEPREFIX/wineboot.log" 300 "$2" wineboot -i ||
    { cat "$WINEPREFIX/wineboot.log"; return 1; }
}

# windows_zip BUILD_DIR SUFFIX [WRAPPER]: cpack -G ZIP makes
# dmatrix-<version>-SUFFIX.zip holding one folder with dmatrix.exe,
# README.txt, LICENSE.txt and coord.txt (the Windows user's page of that
# build, filled in from packaging/README-windows.txt.in, LICENSE and the
# example, each with CR LF line ends).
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
  sed 's/$/\r/' example/coord.txt | cmp - "$zip_build/unpacked/$name/coord.txt"
  sed 's/$/\r/' "$zip_build/windows-page.txt" | cmp - "$zip_build/unpacked/$name/README.txt"
  # The page of this variant and version: its title names both.
  head -n 1 "$zip_build/unpacked/$name/README.txt" | tr -d '\r' |
    grep -qx "dmatrix $version for ${zip_suffix#win}-bit Windows" ||
    { echo "$name.zip: README.txt is not the page of the $zip_suffix program, version $version"; return 1; }
  sed 's/$/\r/' LICENSE | cmp - "$zip_build/unpacked/$name/LICENSE.txt"
  echo "$name.zip: README.txt is the $zip_suffix page with CR LF line ends, and so are LICENSE.txt and coord.txt"
  [ -n "$zip_wrapper" ] || return 0
  run_once "$zip_build/unpacked/$name" "$zip_wrapper" ./dmatrix.exe
  mkdir "$zip_build/unpacked/native"
  cp example/coord.txt "$zip_build/unpacked/native/"
  run_once "$zip_build/unpacked/native" "$(pwd)/build/dmatrix"
  cmp "$zip_build/unpacked/native/dmatrix.txt" "$zip_build/unpacked/$name/dmatrix.txt"
  echo "$name.zip: its dmatrix.exe writes from its coord.txt, CR LF line ends and all, the native build's dmatrix.txt"
}
