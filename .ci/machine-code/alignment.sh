# Instructions that fault on a memory operand less aligned than they
# need, in the whole program.

# instructions_of EXE OBJDUMP: the whole program's machine code, one line
# an instruction: the function it is in (demangled), a tab, the
# instruction in Intel syntax, which names the size of every vector memory
# operand (XMMWORD, YMMWORD, ZMMWORD PTR), without its address and the
# address comments, whose symbols are no code.
instructions_of() {
  $2 -d -C -M intel --no-show-raw-insn "$1" | awk '
    /^[0-9a-f]+ <.*>:$/ { sub(/^[0-9a-f]+ </, ""); sub(/>:$/, ""); symbol = $0; next }
    !/^ *[0-9a-f]+:\t/ { next }
    {
      line = $0
      sub(/^ *[0-9a-f]+:\t/, "", line)
      sub(/ *(#|<).*$/, "", line)
      if (line != "") print symbol "\t" line
    }'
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
  instructions_of "$1" "$2" | awk -F '\t' -v exe="$1" '
    {
      symbol = $1; line = $2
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

# check_vector_alignment_32 EXE OBJDUMP: the whole 32-bit Windows program,
# its runtime included, holds the AVX2 family's ymm code and no zmm code,
# and every instruction that faults on a misaligned memory operand is
# either on static data or in a function that realigns its own stack to at
# least the operand's size.
#
# A 32-bit Windows thread's stack is guaranteed 4-byte alignment only
# (Wine gives more, so a run under Wine proves nothing): a function that
# keeps a vector in an aligned stack slot must realign its frame itself
# (and esp,-16 for an xmm slot, and esp,-32 or more for a ymm one), which
# the compiler does for each function that needs it.  Those instructions
# are the aligned moves with a memory operand (movaps, movapd, movdqa,
# movntps, movntpd, movntdq, movntdqa, legacy or VEX, any width), the
# legacy SSE instructions other than the unaligned moves with an XMMWORD
# memory operand (a packed subtraction from a stack slot, say: unlike
# their VEX forms they need 16 bytes), the xsave family, movdir64b and
# enqcmd.  An absolute operand (ds:0x...) is static data, placed by the
# linker at the alignment the compiler asked for; any other operand
# counts as the stack of the function it is in, or as memory whose
# alignment the compiler knows only from that function's frame.  The
# code of a function moved away ("[clone .cold]") runs in its frame.
check_vector_alignment_32() {
  instructions_of "$1" "$2" | awk -F '\t' -v exe="$1" '
    {
      symbol = $1; line = $2
      function_name = symbol; sub(/ \[clone [^]]*\]$/, "", function_name)
      ++instructions
      if (line ~ /ymm[0-9]|YMMWORD/) ++ymm
      if (line ~ /zmm[0-9]|ZMMWORD/) ++zmm
      if (line ~ /^and +esp,0xffffff[0-9a-f]0$/) {
        mask = substr(line, length(line) - 1)
        size = mask == "f0" ? 16 : mask == "e0" ? 32 : mask == "c0" ? 64 : mask == "80" ? 128 : 256
        if (size > realigned[function_name]) realigned[function_name] = size
        next
      }
      if (line !~ /\[|PTR ds:0x/) next
      padded = " " line " "
      split(line, word, " ")
      need = 0
      if (padded ~ /[ \t](v?mova(ps|pd)|v?movdqa(32|64)?|v?movnt(ps|pd|dq|dqa))[ \t]/)
        need = line ~ /ZMMWORD/ ? 64 : line ~ /YMMWORD/ ? 32 : 16
      else if (line ~ /XMMWORD PTR/ && word[1] !~ /^(v|movups$|movupd$|movdqu$|lddqu$)/) need = 16
      else if (padded ~ /[ \t](xsave|xrstor|xsaveopt|xsavec|xsaves|xrstors)[ \t]|[ \t](movdir64b|enqcmds?)[ \t]/) need = 64
      if (need == 0) next
      if (line !~ /\[/) { ++static; next }
      ++framed
      at[framed] = function_name; needs[framed] = need; text[framed] = symbol ": " line
    }
    END {
      printf "%s: %d instructions, %d on ymm, %d on zmm\n", exe, instructions, ymm, zmm
      for (k = 1; k <= framed; ++k) {
        if (realigned[at[k]] >= needs[k]) { ++in_realigned; continue }
        bad[++nbad] = text[k] " (needs " needs[k] " bytes, the function realigns its stack to " \
          (realigned[at[k]] ? realigned[at[k]] : "nothing") ")"
      }
      printf "instructions needing an aligned memory operand: %d on static data, %d in functions that realign their stack to its size, %d elsewhere\n", static, in_realigned, nbad
      for (k = 1; k <= nbad && k <= 20; ++k) print "  " bad[k]
      if (nbad > 20) print "  ... and " nbad - 20 " more"
      printf "functions that realign their stack: %d to 16 bytes, %d to 32 or more\n", count_realigned(16), count_realigned(32)
      if (instructions == 0) { print "no code disassembled"; exit 1 }
      if (nbad > 0) exit 1
      if (ymm == 0) { print "no ymm code: the AVX2 family is not built in"; exit 1 }
      if (zmm != 0) { print "zmm code in a 32-bit program, which has no AVX-512 family"; exit 1 }
    }
    function count_realigned(size,   f, c) {
      c = 0
      for (f in realigned) if (size == 16 ? realigned[f] == 16 : realigned[f] >= size) ++c
      return c
    }'
}
