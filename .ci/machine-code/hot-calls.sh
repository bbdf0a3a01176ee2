# The per-line path of a 32-bit build: no 64-bit division.

# check_hot_calls EXE OBJDUMP FUNCTION...: the functions named (qualified
# names, dmatrix::write_distances_lanes say), the per-line path of a
# 32-bit build with all they inline, make no 64-bit division.  On a 32-bit
# target a 64-bit division or remainder is a call to the runtime
# (__udivdi3, __umoddi3, __divdi3, __moddi3, __udivmoddi4, __divmoddi4),
# some dozens of instructions, where a 32-bit division by a constant is one
# multiply.  Every call they make is listed, and each must be to a function
# of the program's own, in namespace dmatrix (or, in position-independent
# 32-bit Linux code, to the compiler's helper that reads the program
# counter, __x86.get_pc_thunk.*): a call into the runtime, an indirect one,
# or a named function that is not in the program fails the check, but for
# a few of the runtime's that divide nothing: memcpy; the allocation of
# the AVX2 loop's buffers, once a run (operator new[] and delete[], and
# the throw of a size too large for new[]); and 32-bit Windows' stack
# probe, __chkstk_ms, which touches each page of a frame larger than one.
# From the whole program's disassembly, so that what the linker kept is
# what is checked.
check_hot_calls() {
  hot_exe=$1 hot_objdump=$2
  shift 2
  hot_names=$(printf '%s,' "$@")
  $hot_objdump -d -C --no-show-raw-insn "$hot_exe" | awk -v exe="$hot_exe" -v names="${hot_names%,}" '
    BEGIN { n = split(names, list, ","); for (k = 1; k <= n; ++k) wanted[list[k]] = 1 }
    # A name without its parameters (and a clone suffix such as
    # " [clone .cold]", code of the function moved away), an anonymous
    # namespace kept.
    function bare(name) {
      gsub(/\(anonymous namespace\)/, "{anonymous}", name)
      sub(/[(+].*/, "", name)
      gsub(/\{anonymous\}/, "(anonymous namespace)", name)
      return name
    }
    /^[0-9a-f]+ <.*>:$/ {
      name = $0; sub(/^[0-9a-f]+ </, "", name); sub(/>:$/, "", name); name = bare(name)
      hot = name in wanted ? name : ""
      if (hot != "") found[hot] = 1
      next
    }
    hot != "" && /^ *[0-9a-f]+:\t/ {
      ++instructions[hot]
      line = $0; sub(/^ *[0-9a-f]+:\t/, "", line)
      if (line !~ /^call/) next
      callee = line
      if (callee ~ /<.*>/) { sub(/^[^<]*</, "", callee); sub(/>[^>]*$/, "", callee); callee = bare(callee) }
      else callee = "an indirect call (" line ")"
      if (!((hot, callee) in seen)) { seen[hot, callee] = 1; calls[hot] = calls[hot] " " callee }
      if (callee ~ /^_*(udivdi3|umoddi3|divdi3|moddi3|udivmoddi4|divmoddi4)$/) bad[++nbad] = hot ": a 64-bit division, " callee
      else if (callee !~ /^dmatrix::/ && callee !~ /^__x86\.get_pc_thunk\./ &&
               callee !~ /^(memcpy|operator new\[\]|operator delete\[\]|__cxa_throw_bad_array_new_length|__chkstk_ms)$/) bad[++nbad] = hot ": a call outside the program\047s own code, " callee
    }
    END {
      for (k = 1; k <= n; ++k) {
        f = list[k]
        if (!(f in found)) { bad[++nbad] = f ": not in " exe; continue }
        printf "%s: %d instructions, calls:%s\n", f, instructions[f], calls[f] == "" ? " none" : calls[f]
      }
      for (k = 1; k <= nbad; ++k) print "  " bad[k]
      if (nbad > 0) exit 1
      printf "no 64-bit division in"
      for (k = 1; k <= n; ++k) printf " %s%s", list[k], k < n ? "," : "\n"
    }'
}

# check_hot_calls_32bit EXE OBJDUMP: check_hot_calls on the per-line path
# of a 32-bit x86 build, of the SSE2 baseline (the pair loop and its
# square-root lanes) and of the AVX2 family (its two loops, the loop they
# share, its blocks, its text, its square roots settled, and the lines it
# leaves to the distance field).
check_hot_calls_32bit() {
  check_hot_calls "$1" "$2" dmatrix::write_distances_lanes dmatrix::newton_sqrt_fast_lanes \
    dmatrix::haswell::write_distances dmatrix::haswell::write_distances_rows \
    "dmatrix::haswell::(anonymous namespace)::pair_loop" \
    "dmatrix::haswell::(anonymous namespace)::prepare" \
    "dmatrix::haswell::(anonymous namespace)::note_left" \
    "dmatrix::haswell::(anonymous namespace)::write_text" \
    dmatrix::haswell::settle dmatrix::distance_lines
}
