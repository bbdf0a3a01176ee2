# Shared by the CI stages, which run from the top of the tree, and by
# .ci/run.

# Time limits, in seconds: of one run of the tool (natively, under an
# emulator or under Wine), of a whole program of tests under an emulator
# (the end-to-end tests, a cross build's unit tests through ctest), and of
# each test ctest starts (ctest's own default, 1500 s, would let a hung
# emulator hold a stage for 25 minutes).  Each is cut shorter where the
# stage has less time left (inner_limit).
run_limit=300
suite_limit=600
test_limit=300
# What a command that ran out of time is given to end after the signal
# (timeout's --kill-after), and what a stage keeps at the end of its time
# to end such a command and clean up after it.
inner_grace=10
stop_reserve=30
# A stage past its limit is killed this long after the signal, whatever
# it does then; .ci/run, which reads it from here, keeps as much of the
# run's time for it.
stage_grace=30

# stage_time_limit SECONDS: the stage starts again under timeout(1), which
# signals it, and every program in its process group, once SECONDS have
# passed; a stage still there stage_grace seconds later is killed.  Under
# .ci/run, SECONDS are cut to what the run has left of its own limit
# (DMATRIX_CI_RUN_DEADLINE), less that grace, and the moment its timeout
# fires and its limit are left in the run's folder (stage-time), so that
# .ci/run can tell a stage whose time ran out from one that failed with
# the status of a timeout.  The stage's deadline
# (DMATRIX_CI_STAGE_DEADLINE, in seconds since the epoch) bounds every
# inner limit.  The stage reads nothing from the terminal (a program of a
# background group that did would stop).  Under its timeout the stage
# gets a temporary folder of its own, TMPDIR (made in the TMPDIR it was
# given, or /tmp), removed when it ends: what a program stopped there
# leaves in it (the end-to-end tests' folders, say) goes with it.  Called
# at the top of each stage, before anything else runs.
#
# DMATRIX_CI_CHECK_STAGE_LIMIT=SECONDS, for the check that a stage
# stopped at its limit leaves nothing behind and nothing else: the
# stage's timeout gets that limit instead, while its deadline, and so its
# inner limits, stay as they were; the timeout then ends the stage in the
# middle of whatever runs at that moment.
stage_time_limit() {
  if [ -n "${DMATRIX_CI_STAGE_DEADLINE:-}" ]; then
    # The folder is removed on exit from the moment it has a name: a
    # signal's trap runs between two commands, never inside one.
    stage_tmp=""
    on_exit '[ -z "$stage_tmp" ] || rm -rf "$stage_tmp"'
    stage_tmp=$(mktemp -d -t dmatrix-stage-XXXXXX)
    TMPDIR=$stage_tmp
    export TMPDIR
    return 0
  fi
  stage_limit=$1
  now=$(date +%s)
  if [ -n "${DMATRIX_CI_RUN_DEADLINE:-}" ]; then
    run_left=$((DMATRIX_CI_RUN_DEADLINE - now - stage_grace))
    [ "$run_left" -ge 1 ] || { echo "+ $0: no time left within the run's limit"; exit 124; }
    if [ "$run_left" -lt "$stage_limit" ]; then
      stage_limit=$run_left
      echo "+ $0: cut to what the run has left"
    fi
  fi
  DMATRIX_CI_STAGE_DEADLINE=$((now + stage_limit))
  export DMATRIX_CI_STAGE_DEADLINE
  echo "+ $0: time limit $stage_limit s"
  [ -z "${DMATRIX_CI_CHECK_STAGE_LIMIT:-}" ] ||
    echo "+ $0: ended after $DMATRIX_CI_CHECK_STAGE_LIMIT s all the same (DMATRIX_CI_CHECK_STAGE_LIMIT)"
  stage_timeout=${DMATRIX_CI_CHECK_STAGE_LIMIT:-$stage_limit}
  if [ -n "${DMATRIX_CI_RUN_DIR:-}" ]; then
    echo "$((now + stage_timeout)) $stage_timeout" > "$DMATRIX_CI_RUN_DIR/stage-time"
  fi
  exec timeout --kill-after="$stage_grace" "$stage_timeout" sh "$0" </dev/null
}

# inner_limit SECONDS: SECONDS, or what the stage has left before its
# deadline less stop_reserve, whichever is shorter (at least 1).
inner_limit() {
  if [ -z "${DMATRIX_CI_STAGE_DEADLINE:-}" ]; then
    echo "$1"
    return 0
  fi
  left=$((DMATRIX_CI_STAGE_DEADLINE - $(date +%s) - stop_reserve))
  [ "$left" -ge 1 ] || left=1
  if [ "$left" -lt "$1" ]; then echo "$left"; else echo "$1"; fi
}

# in_background [-o FILE] COMMAND...: COMMAND, which leads a process
# group of its own (a timeout; a stage, which starts itself again under
# one), run in the background while this shell waits for it, its output
# and errors to FILE with -o; its status.  A signal to this shell does not
# reach that group, so the traps below pass it on, wait for COMMAND to
# end, then exit (with the EXIT trap).  sh runs a trap only between two
# commands, once its foreground command has ended, hence the background:
# wait is a command that a signal ends.
#
# A signal may come at any moment:
# - after COMMAND has started and before its pid is saved: the trap then
#   only notes it, and it is acted upon once the pid is saved;
# - while COMMAND is still this shell's copy, between the fork and the
#   start of its program: the copy still has this shell's handler for a
#   trapped signal, and would take a TERM as noted, then lose it.  So
#   COMMAND is stopped with SIGALRM, which no trap here takes: the copy
#   ends, before anything is started; a stage's shell, before it has
#   started anything either; and timeout, which takes SIGALRM as its time
#   being up, signals its whole group (its command's children with it),
#   and kills it after its grace.  Only COMMAND itself is sent SIGALRM,
#   never its group, whose other programs would end without cleaning up.
# A second signal while the first is acted upon changes nothing.
#
# DMATRIX_CI_CHECK_SIGNAL_GAP=NAME[:SECONDS], for the check of that moment
# (.ci/check-signal-gap.sh): the script NAME (run, 35-win64.sh, ...) sends
# itself TERM just after starting COMMAND, before saving its pid: at
# once, or SECONDS later, when COMMAND is its own program; it says so,
# with the time.
background_pid=""
background_starting=""
background_signal=""
background_ending=""
in_background() {
  background_starting=yes
  background_out=""
  if [ "$1" = -o ]; then
    background_out=$2
    shift 2
  fi
  planted_signal before "$1"
  if [ -n "$background_out" ]; then
    "$@" > "$background_out" 2>&1 &
  else
    "$@" &
  fi
  planted_signal after "$1"
  background_pid=$!
  background_starting=""
  [ -z "$background_signal" ] || end_on_signal "$background_signal"
  background_status=0
  wait "$background_pid" || background_status=$?
  background_pid=""
  return "$background_status"
}

# planted_signal before|after COMMAND: DMATRIX_CI_CHECK_SIGNAL_GAP's TERM,
# sent after COMMAND has started, and said, with the time: before the
# start for a TERM at once, so that nothing comes between the start and
# the signal; after the SECONDS otherwise.
planted_signal() {
  case ${DMATRIX_CI_CHECK_SIGNAL_GAP:-} in
    "${0##*/}") planted_delay="" ;;
    "${0##*/}":*) planted_delay=${DMATRIX_CI_CHECK_SIGNAL_GAP#*:} ;;
    *) return 0 ;;
  esac
  if [ "$1" = before ]; then
    [ -n "$planted_delay" ] ||
      echo "+ ${0##*/}: TERM to itself at $(date +%s), at once after starting $2, before saving its pid"
    return 0
  fi
  if [ -n "$planted_delay" ]; then
    sleep "$planted_delay"
    echo "+ ${0##*/}: TERM to itself at $(date +%s), $planted_delay s after starting $2, before saving its pid"
  fi
  kill -TERM $$
}

on_signal() {
  [ -z "$background_ending" ] || return 0
  if [ -n "$background_starting" ]; then
    background_signal=$1
  else
    end_on_signal "$1"
  fi
}

end_on_signal() {
  background_ending=yes
  if [ -n "$background_pid" ]; then
    kill -ALRM "$background_pid" 2>/dev/null || true
    wait "$background_pid" 2>/dev/null || true
  fi
  exit "$1"
}
trap 'on_signal 143' TERM
trap 'on_signal 130' INT
trap 'on_signal 129' HUP

# within [-o FILE] SECONDS COMMAND...: COMMAND under timeout(1) within
# inner_limit SECONDS, its output and errors to FILE with -o; its status
# (124 when it ran out of its own time).  timeout leads a process group of
# its own, and ends the whole group once its time is up: COMMAND's
# children with it; it runs through in_background, so that a signal to the
# stage ends it too.  What within says goes to the stage's own output,
# whatever FILE is: a command that ran out of its own limit is named, with
# its limit; one cut short by the stage's deadline ends the stage, saying
# so, with the status of a stage out of time, its EXIT trap cleaning up.
# Ran out means the limit's time has passed: timeout's statuses (124, or
# 137 when it killed the command after the grace) are also those of a
# command that ends with 124 itself, or is killed by another.
within() {
  within_out=""
  if [ "$1" = -o ]; then
    within_out=$2
    shift 2
  fi
  within_want=$1
  shift
  within_limit=$(inner_limit "$within_want")
  within_start=$(date +%s)
  within_status=0
  if [ -n "$within_out" ]; then
    in_background -o "$within_out" timeout --kill-after="$inner_grace" "$within_limit" "$@" ||
      within_status=$?
  else
    in_background timeout --kill-after="$inner_grace" "$within_limit" "$@" || within_status=$?
  fi
  if { [ "$within_status" -eq 124 ] || [ "$within_status" -eq 137 ]; } &&
     [ $(( $(date +%s) - within_start )) -ge "$within_limit" ]; then
    if [ "$within_limit" -lt "$within_want" ]; then
      echo "$*: ended after $within_limit s, at the end of the stage's time"
      exit 124
    fi
    echo "$*: not done within its time limit of $within_limit s"
  fi
  return "$within_status"
}

# on_exit COMMAND: COMMAND runs when the stage ends, however it ends (in
# the EXIT trap, which a signal's trap above reaches through exit), before
# those added earlier: stopping the Wine server the stage started,
# removing its folders or the package it installed.
exit_commands=""
on_exit() {
  exit_commands="$1
$exit_commands"
  # shellcheck disable=SC2064
  trap "$exit_commands" EXIT
}

# need_packages PACKAGE...: installs the Debian packages not installed.  A
# package counts as present only in dpkg's state "installed" (one removed
# but not purged still has a status, "config-files").  The package lists
# are updated at most once per run: .ci/run gives its stages a folder of
# their own for the run, DMATRIX_CI_RUN_DIR, which it removes at the end;
# a stage started alone updates them at most once itself.  An install that
# fails is tried once more, after a pause, once dpkg has finished what an
# interrupted one left half done (an apt-get install refuses to start
# until then) and the lists are read again.  Another apt-get or dpkg
# working on the same machine is waited for, up to five minutes for each
# lock (apt_update, apt_install).  The time each install took, the lists'
# update with it, is logged.
need_packages() {
  missing=""
  for pkg in "$@"; do
    case $(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null) in
      "install ok installed" | "hold ok installed") ;;
      *) missing="$missing $pkg" ;;
    esac
  done
  [ -z "$missing" ] && return 0
  echo "+ install:$missing"
  install_start=$(date +%s)
  # shellcheck disable=SC2086
  install_missing $missing ||
    { echo "+ install failed after $(( $(date +%s) - install_start )) s"; return 1; }
  echo "+ installed in $(( $(date +%s) - install_start )) s:$missing"
}

install_missing() {
  apt_lists_updated || apt_update || echo "apt-get update failed: installing from the lists as they are"
  apt_install "$@" && return 0
  echo "apt-get install failed: in $apt_pause s, finishing dpkg's interrupted work, updating the lists and trying once more"
  sleep "$apt_pause"
  dpkg --configure -a || true
  apt_update || true
  apt_install "$@"
}

apt_pause=10
apt_lock_wait=300

# apt-get waits for dpkg's lock as long as DPkg::Lock::Timeout says.
apt_install() {
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout="$apt_lock_wait" install -y \
    --no-install-recommends "$@"
}

# apt-get update does not wait for the lock of the package lists, which
# another one updating them holds (apt 2.6 leaves at once: "Could not get
# lock /var/lib/apt/lists/lock"): the lock, a POSIX lock that lslocks
# lists, is waited for here, and an update that fails while it is held
# again is tried again.
apt_update() {
  lock_waited=0
  update_start=$(date +%s)
  until ! lists_locked && apt-get -o DPkg::Lock::Timeout="$apt_lock_wait" update; do
    lists_locked || return 1  # failed for another reason
    [ "$lock_waited" -lt "$apt_lock_wait" ] ||
      { echo "the package lists stayed locked for $apt_lock_wait s"; return 1; }
    [ "$lock_waited" -gt 0 ] || echo "+ waiting for the lock of the package lists, which another program holds"
    sleep 5
    lock_waited=$((lock_waited + 5))
  done
  echo "+ package lists updated in $(( $(date +%s) - update_start )) s"
  apt_lists_done=yes
  if [ -n "${DMATRIX_CI_RUN_DIR:-}" ]; then : > "$DMATRIX_CI_RUN_DIR/apt-lists-updated"; fi
}

apt_lists_updated() {
  if [ -n "${DMATRIX_CI_RUN_DIR:-}" ]; then
    [ -e "$DMATRIX_CI_RUN_DIR/apt-lists-updated" ]
  else
    [ "${apt_lists_done:-}" = yes ]
  fi
}

lists_locked() {
  lslocks --noheadings --output PATH 2>/dev/null | grep -qx /var/lib/apt/lists/lock
}

# apt_lists_stale: the next need_packages updates the lists again (after
# dpkg --add-architecture, say).
apt_lists_stale() {
  apt_lists_done=""
  if [ -n "${DMATRIX_CI_RUN_DIR:-}" ]; then rm -f "$DMATRIX_CI_RUN_DIR/apt-lists-updated"; fi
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

# qemu's processor models for the 32-bit x86 code under qemu-i386-static
# (QEMU_CPU): Haswell, with AVX2, FMA, BMI1 and BMI2 and the ymm state
# saved (XGETBV), for the AVX2 path; Nehalem, without AVX, for the
# baseline.  Each without the system features qemu's user emulation
# lacks (process-context ids, the x2APIC, TSX, 64-bit mode...), of which
# it would warn on standard error at every start, in the middle of the
# tool's own messages; no program of user code reads them.
qemu_haswell="Haswell,-pcid,-x2apic,-tsc-deadline,-hle,-rtm,-invpcid,-syscall,-lm"
qemu_nehalem="Nehalem,-syscall,-lm"

# add_i386_architecture: Debian's i386 packages can be installed (wine32:i386:
# Wine runs a 32-bit program with the i386 build of itself).
add_i386_architecture() {
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
    apt_lists_stale  # the lists must be read again
  fi
}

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
