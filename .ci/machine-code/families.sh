# The family rule: a family's objects give the linker no copy of a
# function another caller may run.

# family_flags: each processor family and its compiler flags, as
# CMakeLists.txt sets them (set(dmatrix_<family>_flags "...")), a line
# "FAMILY FLAG;FLAG;..." each.
family_flags() {
  sed -n 's/^set(dmatrix_\([a-z0-9]*\)_flags "\([^"]*\)")$/\1 \2/p' CMakeLists.txt
}

# family_objects DIR: every object the configured build folder DIR
# compiles with a family's flags, a line "FAMILY OBJECT" each (OBJECT
# relative to DIR), found in the compile commands of every target of the
# build (ninja -t commands all): the tool's library and the tests'
# adapters alike, whatever folder the source is in.  An object compiled
# with the flags of two families is listed as of the family "ambiguous".
# Nothing is built.
family_objects() {
  flags=$(family_flags)
  [ -n "$flags" ] || { echo "CMakeLists.txt: no family flags found" >&2; return 1; }
  ninja -C "$1" -t commands all | awk -v flags="$flags" '
    BEGIN {
      n = split(flags, line, "\n")
      for (k = 1; k <= n; ++k) {
        split(line[k], part, " ")
        m = split(part[2], list, ";")
        for (j = 1; j <= m; ++j) family_of[list[j]] = part[1]
      }
    }
    {
      object = ""; compiles = 0; family = ""
      for (k = 1; k <= NF; ++k) {
        if ($k == "-c") compiles = 1
        if ($k == "-o" && k < NF) object = $(k + 1)
        if (($k in family_of) && family != family_of[$k]) family = family == "" ? family_of[$k] : "ambiguous"
      }
      if (compiles && object != "" && family != "") print family, object
    }' | LC_ALL=C sort -u
}

# check_family_symbols DIR [TOOL_PREFIX]: the family rule, on every object
# family_objects finds in DIR, built first, with the binutils of
# TOOL_PREFIX (x86_64-w64-mingw32- for a Windows build).  A family's files
# are compiled with its flags, so any function they hold may use its
# instructions.  An inline function or a template instantiated there
# (std::min, a lambda's call operator) is emitted in every object that
# uses it, weak on ELF, as a COMDAT section on Windows, and the linker
# keeps one of the copies, from whichever object it likes: were it
# outside the family's namespace, the baseline's callers could run the
# family's copy and meet an illegal instruction on a processor without
# its features.  So every weak or vague symbol a family object defines
# must be named inside dmatrix::<family> (a name the linker never shares,
# of internal linkage, does not count).  The check is on the mangled
# names, demangled for the message: the outermost scope (after a guard
# variable's, a vtable's or a local entity's prefix) must be that
# namespace.  MinGW's .refptr.NAME sections, which hold the address of a
# variable of another module (std::nothrow, the processor model the run
# reads at start), are data alone, the same in every object, and do not
# count.  32-bit Windows puts an underscore before every symbol
# (__ZN7dmatrix...), which is taken off first.
check_family_symbols() {
  family_dir=$1 tools=${2:-}
  listed=$(family_objects "$family_dir") || return 1
  [ -n "$listed" ] || { echo "no family objects in $family_dir"; return 1; }
  if echo "$listed" | grep -q '^ambiguous '; then
    echo "$family_dir: compiled with the flags of two families:"
    echo "$listed" | sed -n 's/^ambiguous /  /p'
    return 1
  fi
  # shellcheck disable=SC2046
  cmake --build "$family_dir" --target $(echo "$listed" | cut -d ' ' -f 2)
  family_failed=0
  for entry in $(echo "$listed" | tr ' ' ':'); do
    family=${entry%%:*} object=${entry#*:}
    path=$family_dir/$object
    # Weak symbols (nm: W, w, V, v) and ELF's unique globals (u); on
    # Windows, the symbols that name a COMDAT section.
    defined=$("${tools}nm" -P --defined-only "$path") || { echo "${tools}nm: cannot read $path"; return 1; }
    sections=$("${tools}objdump" -h "$path") || { echo "${tools}objdump: cannot read $path"; return 1; }
    symbols=$({
      echo "$defined" | awk '$2 ~ /^[WwVvu]$/ { print $1 }'
      echo "$sections" | sed -n 's/.*(COMDAT \([^ ]*\) [0-9]*).*/\1/p'
    } | sed 's/^_\(_Z\)/\1/' | sort -u)
    count=$(echo "$symbols" | grep -vc '^\.refptr\.\|^$' || true)
    outside=$(echo "$symbols" | grep -v '^\.refptr\.' |
      grep -v "^_Z\(T[ISVTHW]\|G[VR]\)\{0,1\}Z\{0,1\}N[rVK]*[RO]\{0,1\}7dmatrix${#family}$family" | grep . || true)
    if [ -z "$outside" ]; then
      echo "$object: weak or vague symbols: $count, all in dmatrix::$family"
    else
      echo "$object: weak or vague symbols: $count, these outside dmatrix::$family:"
      echo "$outside" | "${tools}c++filt" | sed 's/^/  /'
      family_failed=1
    fi
  done
  [ "$family_failed" -eq 0 ] || { echo "$family_dir: a family object may give the linker a copy another caller runs"; return 1; }
}
