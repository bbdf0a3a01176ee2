#!/bin/sh
# The Debian package: built by CPack, checked by lintian and for its
# license, changelog and README, installed, run on the example as an
# installed command, its manual page rendered, and removed again.  From
# the top of the tree on a Debian machine, as root:
#
#   sh .ci/stages/40-package.sh
set -eu
. .ci/lib/limits.sh
. .ci/lib/packages.sh
stage_time_limit 600
need_packages cmake ninja-build g++ dpkg-dev man-db lintian

if dpkg-query -W -f='${Status}' dmatrix 2>/dev/null | grep -q ' installed$'; then
  echo "a dmatrix package is installed already; this stage would replace and remove it"
  exit 1
fi

echo "+ package"
cmake -S . -B build-package -G Ninja -DBUILD_TESTING=OFF -DDMATRIX_BENCH=OFF -DDMATRIX_WERROR=ON
cmake --build build-package
(cd build-package && cpack -G DEB)
deb=$(ls build-package/dmatrix_*.deb)
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb"

# The manual page as packaged: no warning from the formatter.
page=$(mktemp -d -t dmatrix-package-XXXXXX)
on_exit 'dpkg -r dmatrix >/dev/null 2>&1 || true; rm -rf "$page"'
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/man/man1/dmatrix.1.gz | gzip -dc > "$page/dmatrix.1"
warnings=$(groff -man -Tutf8 -ww -z "$page/dmatrix.1" 2>&1)
[ -z "$warnings" ] || { echo "$warnings"; exit 1; }

# Debian's checks of a package: no error and no warning (the notes shown
# with -I may stay).
echo "+ lintian"
status=0
report=$(lintian --display-info --fail-on error,warning "$deb" 2>&1) || status=$?
echo "${report:-(nothing to report)}"
if [ "$status" -ne 0 ] || echo "$report" | grep -q '^[EW]: '; then
  echo "lintian: errors or warnings"
  exit 1
fi

# The copyright file holds the terms of LICENSE as its license paragraph
# (the one that starts with its License field), and changelog.gz is the
# changelog, compressed.
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/dmatrix/copyright |
  awk 'terms { sub(/^ /, ""); if ($0 == ".") $0 = ""; print }
       /^License: Expat$/ && previous == "" { terms = 1 }
       { previous = $0 }' > "$page/terms"
sed -n '/^Permission is hereby granted/,$p' LICENSE | cmp - "$page/terms"
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/dmatrix/changelog.gz | gzip -dc |
  cmp - packaging/changelog
echo "copyright: the terms of LICENSE; changelog.gz: packaging/changelog"
# The README the manual page names is there, where it says.
grep -q '^\.IR /usr/share/doc/dmatrix/README\.md\.gz ,$' packaging/dmatrix.1
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/dmatrix/README.md.gz | gzip -dc | cmp - README.md
echo "README.md.gz: README.md, as the manual page's SEE ALSO names it"

echo "+ install"
dpkg -i "$deb"
[ "$(command -v dmatrix)" = /usr/bin/dmatrix ]

# Installed, it runs as a command and writes what the build tree's binary
# writes; the status is 1, as after every run.
top=$(pwd)
mkdir "$page/run" "$page/built"
cp example/coord.txt "$page/run/"
cp example/coord.txt "$page/built/"
status=0; (cd "$page/run" && dmatrix) || status=$?
[ "$status" -eq 1 ]
status=0; (cd "$page/built" && "$top/build-package/dmatrix") || status=$?
[ "$status" -eq 1 ]
cmp "$page/run/dmatrix.txt" "$page/built/dmatrix.txt"
head -n 3 "$page/run/dmatrix.txt"

# The page is found by name where dpkg installs manual pages (some images
# are set to leave them out).
if [ -e /usr/share/man/man1/dmatrix.1.gz ]; then
  MANWIDTH=80 man -P cat dmatrix | head -n 12
fi

echo "+ remove"
dpkg -r dmatrix
[ ! -e /usr/bin/dmatrix ]
