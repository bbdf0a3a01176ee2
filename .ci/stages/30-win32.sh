#!/bin/sh
# The Win32 build: dmatrix.exe cross-built as a 32-bit console program,
# then the end-to-end tests run against it under Wine, with the same
# fixtures and the same expected bytes as on Linux.  One command, from the
# top of the tree on a Debian machine, as root:
#
#   sh .ci/stages/30-win32.sh
set -eu
. .ci/lib.sh

# Wine runs a 32-bit program with the i386 build of itself.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
  rm -f /tmp/.dmatrix-ci-apt-updated  # the lists must be read again
fi
need_packages cmake ninja-build g++ libgtest-dev g++-mingw-w64-i686 binutils-mingw-w64-i686 \
  wine wine32:i386

echo "+ cross build"
cmake -S . -B build-win32 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake \
  -DBUILD_TESTING=OFF -DDMATRIX_BENCH=OFF -DDMATRIX_WERROR=ON
cmake --build build-win32
exe=$(pwd)/build-win32/dmatrix.exe

# A 32-bit console program that needs no DLL beside it: only the system's
# own are imported, and it is not marked large-address-aware.
headers=$(i686-w64-mingw32-objdump -p "$exe")
echo "$headers" | grep -q 'Magic.*(PE32)' || { echo "not a 32-bit executable"; exit 1; }
echo "$headers" | grep -q 'Subsystem.*Windows CUI' || { echo "not a console program"; exit 1; }
dlls=$(echo "$headers" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr '[:upper:]' '[:lower:]' | sort -u | tr '\n' ' ')
echo "imports: $dlls"
[ "$dlls" = "kernel32.dll msvcrt.dll " ] || { echo "unexpected imports: $dlls"; exit 1; }
characteristics=$(echo "$headers" | sed -n 's/^Characteristics[[:space:]]*0x//p')
[ $(( 0x$characteristics & 0x20 )) -eq 0 ] || { echo "marked large-address-aware"; exit 1; }

echo "+ native test binary"
cmake -S . -B build -G Ninja -DDMATRIX_WERROR=ON
cmake --build build --target dmatrix run_tests

# A prefix of its own, removed at the end with the server it started.
WINEPREFIX=$(mktemp -d /tmp/dmatrix-wine-XXXXXX)
WINEARCH=win32
WINEDEBUG=-all
WINEDLLOVERRIDES="mscoree=;mshtml="  # no .NET or HTML engine offered
export WINEPREFIX WINEARCH WINEDEBUG WINEDLLOVERRIDES
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
echo "+ wineboot"
wineboot -i

# The example gives the same bytes from both builds.
top=$(pwd)
work=$WINEPREFIX/example
mkdir -p "$work/linux" "$work/win32"
# Runs both builds on $work/linux/coord.txt; both end with status 1 and
# write the same dmatrix.txt.
same_bytes() {
  cp "$work/linux/coord.txt" "$work/win32/coord.txt"
  status=0; (cd "$work/linux" && "$top/build/dmatrix") || status=$?
  [ "$status" -eq 1 ]
  status=0; (cd "$work/win32" && wine "$exe") || status=$?
  [ "$status" -eq 1 ]
  cmp "$work/linux/dmatrix.txt" "$work/win32/dmatrix.txt"
  echo "$1: the same $(wc -l < "$work/win32/dmatrix.txt") lines from both builds"
}
cp example/coord.txt "$work/linux/"
same_bytes example

# And so does a large seeded input: 1500 points of every magnitude from
# 1e-30 to 1e20, written with 1 to 12 significant digits, some as integers,
# a few exponents in capitals; over a million distance lines.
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
}' > "$work/linux/coord.txt"
same_bytes "seeded input"

echo "+ end-to-end tests against dmatrix.exe under wine"
DMATRIX_BIN=$exe DMATRIX_WRAPPER=wine ./build/tests/run_tests
