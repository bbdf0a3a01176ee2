#!/bin/sh
# The check that a signal at any moment, and a second one while the first
# is acted upon, stops CI cleanly: the script ends with the status of its
# signal, and leaves no process running and no folder behind; that a
# stage past its limit is ended the same way, and says so; and that a
# stage run from a terminal with stty tostop runs through.  The check
# drives the scripts from outside, as CI's runner or a terminal would:
# each starts in a session of its own (setsid), and the check sends its
# signals to that session's group, after a pause or once the script has
# printed a given line.  What a script leaves running is found by a
# variable of the check's own in its environment, which every program it
# starts inherits, in whatever session:
#
#   sh .ci/check-signals.sh            # .ci/run, and stages made up here
#   sh .ci/check-signals.sh STAGE...   # those stages, alone, as well
#
# Each try must end within 40 s of its first signal (the longest the
# graces allow: a stage is killed 30 s after its TERM, a command in it 10
# s after its own), and a second later nothing may run with the variable,
# nothing be left in the TMPDIR the check gave it.  What is left is
# listed, then killed.  From the top of the tree (as root where a STAGE
# installs packages).  Not part of the suite: .ci/run and a STAGE given
# start builds, which the signals stop.
set -eu
cd "$(dirname "$0")/.."
top=$(pwd)
scratch=$(mktemp -d /tmp/check-signals-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
mark=$scratch

# A stage at work: its folder made, then a command of two sleeps whose
# shell takes 3 s to end after its TERM, so that a second signal comes
# while it still runs.
cat > "$scratch/work.sh" <<'STAGE'
set -eu
. .ci/lib/limits.sh
stage_time_limit 120
mkdir "$TMPDIR/work"
within 600 sh -c 'trap "sleep 3; echo \"+ command ended\"; exit 143" TERM
  echo "+ command started"; sleep 600 & sleep 600 & wait'
echo "the command ran to its end: the signal did not stop it"
STAGE
# A stage past its limit of 3 s, in a command it does not time.
cat > "$scratch/slow.sh" <<'STAGE'
set -eu
. .ci/lib/limits.sh
stage_time_limit 3
sleep 600
STAGE
# A stage that writes, and runs a command that writes.
cat > "$scratch/quick.sh" <<'STAGE'
set -eu
. .ci/lib/limits.sh
stage_time_limit 60
within 60 sh -c 'echo "+ command ran"'
STAGE

failed=0
tries=0
stop_bound=40

# alive PID: PID runs (a child of the check's that has ended, not yet
# waited for, does not).
alive() {
  [ -r "/proc/$1/stat" ] && ! sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | grep -q '^Z'
}

# marked: the processes that run with the check's variable, a line "PID
# COMMAND" each.
marked() {
  for environ in /proc/[0-9]*/environ; do
    tr '\0' '\n' 2>/dev/null < "$environ" | grep -qx "DMATRIX_CI_CHECK_MARK=$mark" || continue
    pid=${environ#/proc/}
    pid=${pid%/environ}
    echo "$pid $(tr '\0\n' '  ' 2>/dev/null < "/proc/$pid/cmdline" | cut -c 1-120)"
  done
}

# try WHEN SIGNALS STATUS COMMAND...: COMMAND in a session of its own;
# once WHEN has come (seconds after its start, or /REGEX/, the first line
# of its output that matches; "-", at once), each of SIGNALS to its group, a second
# apart ("-" for none); it must end with STATUS.  Under "tty", COMMAND
# runs in a terminal of its own with stty tostop.
try() {
  when=$1 signals=$2 want=$3
  shift 3
  tries=$((tries + 1))
  output=$scratch/output-$tries
  rm -rf "$scratch/tmp"
  mkdir "$scratch/tmp"
  echo "+ $* (signals: $signals, at $when; wanted: status $want)"
  if [ "$1" = tty ]; then
    shift
    set -- script -qec "stty tostop; $*" /dev/null
  fi
  start=$(date +%s)
  # A program sh starts in the background ignores INT, which a script
  # cannot then trap: env gives it back its default, as a terminal or a
  # runner starts the script.
  DMATRIX_CI_CHECK_MARK=$mark TMPDIR=$scratch/tmp setsid env --default-signal=INT "$@" > "$output" 2>&1 < /dev/null &
  pid=$!
  case $when in
    /*/)
      pattern=${when#/}
      pattern=${pattern%/}
      while alive "$pid" && ! grep -q -- "$pattern" "$output"; do sleep 0.05; done ;;
    -) ;;
    *) sleep "$when" ;;
  esac
  signal_at=$(date +%s)
  first=yes
  for signal in $signals; do
    [ "$signal" != - ] || break
    [ -n "$first" ] || sleep 1
    first=""
    kill -"$signal" -"$pid" 2>/dev/null || true
  done
  while alive "$pid" && [ $(( $(date +%s) - signal_at )) -le "$stop_bound" ]; do sleep 0.2; done
  if alive "$pid"; then
    echo "  not ended within $stop_bound s of the signal: killed"
    kill -KILL -"$pid" 2>/dev/null || true
    failed=1
  fi
  status=0
  wait "$pid" || status=$?
  took=$(( $(date +%s) - signal_at ))
  sleep 1
  sed 's/^/    /' "$output" | tail -n 6
  echo "  ended with status $status, $took s after the signal ($(( $(date +%s) - 1 - start )) s after its start)"
  [ "$status" -eq "$want" ] || { echo "  not status $want"; failed=1; }
  left=$(marked)
  if [ -z "$left" ]; then
    echo "  processes left running: none"
  else
    echo "  processes left running:"
    echo "$left" | sed 's/^/    /' | head -n 8
    echo "$left" | while read -r pid rest; do kill -KILL "$pid" 2>/dev/null || true; done
    failed=1
  fi
  folders=$(cd "$scratch/tmp" && find . -mindepth 1 -maxdepth 1 | sort)
  if [ -z "$folders" ]; then
    echo "  left in its TMPDIR: nothing"
  else
    echo "  left in its TMPDIR:" $folders
    failed=1
  fi
}

work="sh $scratch/work.sh"
# The moments of a stage's start (its start again in a group of its own,
# its folder, its command's), then its command at work: one signal, and
# two.
for when in 0 0.05 0.1 0.2 0.5; do
  try "$when" TERM 143 $work
done
try /command.started/ TERM 143 $work
try /command.started/ "TERM TERM" 143 $work
try /command.started/ "INT INT" 130 $work
try /command.started/ "HUP TERM" 129 $work
# .ci/run as it starts its first stage, and in that stage's build.
try /stages.10-linux/ TERM 143 sh .ci/run
try 5 "TERM TERM" 143 sh .ci/run
try 5 "INT INT" 130 sh .ci/run
# A stage past its limit; a stage from a terminal with tostop.
try - - 124 sh "$scratch/slow.sh"
try 0 - 0 tty sh "$scratch/quick.sh"
# Each STAGE given, early, and at the first command it times under an
# emulator (with its build folders in place, within seconds).
for stage in "$@"; do
  try 3 TERM 143 sh "$top/$stage"
  try "/^+ \(wineboot\|unit tests of\|end-to-end tests\)/" "TERM TERM" 143 sh "$top/$stage"
done
if [ "$failed" -eq 0 ]; then
  echo "signals: every script stopped what it had started, and left nothing behind"
else
  echo "signals: something was not stopped, or was left behind"
  exit 1
fi
