# What a Windows build is: its headers, its arithmetic, and the code its
# unit tests test.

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

# same_core_code DIR_A DIR_B OBJCOPY: the objects of the tool's library in
# the two build folders are the same bytes, but for the compiler's name
# and version (.rdata$zzz), which says which of Debian's two builds of the
# MinGW-w64 compiler made them: the unit tests, built with the posix one,
# then test the very machine code dmatrix.exe is linked from.
same_core_code() {
  objects=$(cd "$1" && find CMakeFiles/dmatrix_core.dir -name '*.obj' | sort)
  [ -n "$objects" ] || { echo "no objects in $1"; return 1; }
  scratch=$(mktemp -d -t dmatrix-objects-XXXXXX)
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
