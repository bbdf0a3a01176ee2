#!/bin/sh
# The check that a signal coming between the start of a command and the
# moment its pid is saved (in_background, lib.sh) stops that command all
# the same, and leaves no process and no folder behind.  The signal is
# planted there by DMATRIX_CI_CHECK_SIGNAL_GAP: the script it names sends
# itself TERM just after starting a command, before saving its pid, at
# once (the command still this shell's copy, between the fork and the
# start of its program) and, in a second try, a second later (the command
# then its own program, a timeout leading a group of its own):
#
#   sh .ci/check-signal-gap.sh            # .ci/run, and a stage made up here
#   sh .ci/check-signal-gap.sh STAGE...   # those stages, alone, as well
#
# - .ci/run, at the start of its first stage;
# - a stage made up for the check, at its first command run through
#   within, one that starts children of its own (sh and two sleeps) and
#   would run for ten minutes; the stage has made a folder of its own
#   (its TMPDIR) by then;
# - each STAGE given (.ci/stages/60-processors.sh, say), at its first
#   command run through within; with its build folders in place, that
#   comes within seconds.
# Each runs in a session of its own (setsid), with a TMPDIR of the
# check's.  It must end with the status of a script ended by TERM (143),
# within 40 s of the signal (the longest its graces allow), and leave
# nothing: no process running in that session a second after it ended,
# nothing in that TMPDIR.  What is left is listed, then stopped.  From
# the top of the tree (as root where a STAGE installs packages).  Not part
# of the suite: the stages it is given take as long as they take to reach
# their first command run through within.
set -eu
cd "$(dirname "$0")/.."
top=$(pwd)
scratch=$(mktemp -d /tmp/check-signal-gap-XXXXXX)
trap 'rm -rf "$scratch"' EXIT

cat > "$scratch/made-up-stage.sh" <<'STAGE'
set -eu
. .ci/lib.sh
stage_time_limit 120
mkdir "$TMPDIR/work"
echo "+ the stage's folder: ${TMPDIR#"$(dirname "$TMPDIR")/"}, with a folder in it"
within 600 sh -c 'echo "+ command started: sh and two sleeps"; sleep 600 & sleep 600; wait'
echo "the command ran to its end: the signal did not stop it"
STAGE

failed=0
tries=0
# The longest a stop may take: a stage is killed stage_grace (30) seconds
# after its signal, a command in it inner_grace (10) seconds after its own.
stop_bound=40

# running SESSION: the processes of SESSION that still run.  Those that
# have ended but are not yet reaped by their new parent (state Z) are not
# counted: they run no more.
running() {
  ps -e -o sid=,pgid=,pid=,stat=,args= | awk -v s="$1" '$1 == s && $4 !~ /^Z/'
}

# stop_session SESSION: what is left of the check's own SESSION, stopped:
# TERM to each of its groups, KILL to those still there 10 s later.
stop_session() {
  for signal in TERM KILL; do
    for group in $(running "$1" | awk '{ print $2 }' | sort -u); do
      kill -"$signal" -- "-$group" 2>/dev/null || true
    done
    waited=0
    while [ -n "$(running "$1")" ] && [ "$waited" -lt 10 ]; do
      sleep 1
      waited=$((waited + 1))
    done
  done
}
# gap NAME[:SECONDS] COMMAND...: COMMAND in a session of its own, with
# the signal planted in the script NAME.
gap() {
  plant=$1
  shift
  case $plant in
    *:*) when="${plant#*:} s after the start" ;;
    *) when="at once" ;;
  esac
  echo "+ TERM planted in ${plant%%:*} after the start of a command, before its pid is saved, $when: $*"
  tries=$((tries + 1))
  output=$scratch/output-$tries
  rm -rf "$scratch/tmp"
  mkdir "$scratch/tmp"
  start=$(date +%s)
  status=0
  DMATRIX_CI_CHECK_SIGNAL_GAP=$plant TMPDIR=$scratch/tmp \
    setsid -w sh -c 'echo $$ > "$0"; exec "$@"' "$scratch/session" "$@" \
    > "$output" 2>&1 </dev/null || status=$?
  took=$(( $(date +%s) - start ))
  sleep 1
  session=$(cat "$scratch/session")
  sed 's/^/    /' "$output" | tail -n 12
  left=$(running "$session")
  folders=$(cd "$scratch/tmp" && find . -mindepth 1 -maxdepth 1 | sort)
  planted=$(sed -n 's/^+ [^ ]*: TERM to itself at \([0-9]*\), .*/\1/p' "$output" | head -n 1)
  if [ -z "$planted" ]; then
    echo "  ended with status $status after $took s"
    echo "  no signal planted: the script started no command that way"
    failed=1
  else
    echo "  ended with status $status, $((start + took - planted)) s after the signal ($took s after its start)"
    if [ $((start + took - planted)) -gt "$stop_bound" ]; then
      echo "  not stopped within $stop_bound s of the signal"
      failed=1
    fi
  fi
  if [ "$status" -ne 143 ]; then
    echo "  not the status of a script ended by TERM (143)"
    failed=1
  fi
  if [ -z "$left" ]; then
    echo "  processes left running in its session: none"
  else
    echo "  processes left running in its session (session, group, pid, state, command):"
    echo "$left" | sed 's/^ */    /' | cut -c 1-150 | head -n 8
    [ "$(echo "$left" | wc -l)" -le 8 ] || echo "    ... and $(( $(echo "$left" | wc -l) - 8 )) more"
    failed=1
    stop_session "$session"
  fi
  if [ -z "$folders" ]; then
    echo "  left in its TMPDIR: nothing"
  else
    echo "  left in its TMPDIR:"
    echo "$folders" | sed 's/^/    /'
    failed=1
  fi
}

for name_and_command in "run sh .ci/run" "made-up-stage.sh sh $scratch/made-up-stage.sh"; do
  name=${name_and_command%% *}
  # shellcheck disable=SC2086
  gap "$name" ${name_and_command#* }
  # shellcheck disable=SC2086
  gap "$name:1" ${name_and_command#* }
done
for stage in "$@"; do
  gap "${stage##*/}" sh "$top/$stage"
  gap "${stage##*/}:1" sh "$top/$stage"
done
if [ "$failed" -eq 0 ]; then
  echo "signal gap: every script stopped what it had started, and left nothing behind"
else
  echo "signal gap: something was left behind"
  exit 1
fi
