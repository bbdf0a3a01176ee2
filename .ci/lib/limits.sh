# Time limits and signals, for .ci/run and the stages.
#
# Each stage, and each command a stage times, runs in a session of its
# own (in_group): a process group of its own, with no controlling
# terminal, so that nothing it writes to a terminal with stty tostop can
# stop it, and no key pressed there reaches it.  Its leader is timeout(1),
# which ends the whole group at the limit: TERM, then KILL after the
# group's grace.  A signal to the script (TERM, INT, HUP) is passed on to
# that group the same way, and the script waits until the group has ended
# before it exits, however many signals come meanwhile.

# Time limits, in seconds: of one run of the tool (natively, under an
# emulator or under Wine), of a whole program of tests under an emulator
# (the end-to-end tests, a cross build's unit tests through ctest), and of
# each test ctest starts (ctest's own default, 1500 s, would let a hung
# emulator hold a stage for 25 minutes).  Each is cut shorter where the
# stage has less time left (inner_limit).
run_limit=300
suite_limit=600
test_limit=300
# A command past its limit is killed inner_grace seconds after its TERM;
# a stage keeps stop_reserve seconds at the end of its time to end such a
# command and clean up after it.
inner_grace=10
stop_reserve=30
# A stage past its limit is killed stage_grace seconds after its TERM;
# .ci/run, which reads it from here, keeps as much of the run's time for
# it.
stage_grace=30

# in_group [-o FILE] GRACE LIMIT COMMAND...: COMMAND in a session of its
# own under timeout LIMIT (0: no limit) with GRACE, its output and errors
# to FILE with -o; its status, and group_timed_out=yes when it ran out of
# LIMIT.  A child of a shell without job control leads no group, so setsid
# makes the session without a fork: its pid is the group's.
#
# The command runs in the background while this shell waits, because sh
# runs a trap only between two commands, and wait is a command that a
# signal ends.  On a signal (on_signal), the group's leader gets SIGALRM,
# once: timeout takes it as its time being up and ends its group as at
# its limit.  No script here traps ALRM, so a leader that is still this
# shell's copy, between the fork and the exec, or setsid, ends at once,
# before any of the command has started, where a TERM would be caught by
# the copy's inherited handler and lost.  After a signal or the limit,
# what is left in the group once its leader has ended (a child in the
# background) is killed: it had its TERM with the rest.
group_waiting=""
signalled=""
in_group() {
  group_out=""
  if [ "$1" = -o ]; then
    group_out=$2
    shift 2
  fi
  group_grace=$1 group_limit=$2
  shift 2
  group_timed_out=""
  group_start=$(date +%s)
  group_waiting=yes
  if [ -z "$group_out" ]; then
    setsid timeout --kill-after="$group_grace" "$group_limit" "$@" &
  else
    setsid timeout --kill-after="$group_grace" "$group_limit" "$@" > "$group_out" 2>&1 &
  fi
  group_pid=$!
  group_alarmed=""
  while :; do
    if [ -n "$signalled" ] && [ -z "$group_alarmed" ]; then
      group_alarmed=yes
      kill -ALRM "$group_pid" 2>/dev/null || true
    fi
    group_status=0
    wait "$group_pid" || group_status=$?
    # Ended, and reaped by that wait; or still there, the wait cut short
    # by a signal.
    kill -0 "$group_pid" 2>/dev/null || break
  done
  if { [ "$group_status" -eq 124 ] || [ "$group_status" -eq 137 ]; } && [ "$group_limit" -gt 0 ] &&
     [ $(( $(date +%s) - group_start )) -ge "$group_limit" ]; then
    group_timed_out=yes
  fi
  if [ -n "$signalled" ] || [ -n "$group_timed_out" ]; then
    kill -KILL -"$group_pid" 2>/dev/null || true
  fi
  group_waiting=""
  [ -z "$signalled" ] || exit "$signalled"
  return "$group_status"
}

# A signal ends the script at once, or, while it waits for a group, once
# that group has ended; one that comes while the script ends (its EXIT
# trap) changes nothing.
exiting=""
on_signal() {
  [ -z "$exiting" ] || return 0
  [ -n "$signalled" ] || signalled=$1
  [ -n "$group_waiting" ] || exit "$signalled"
}
trap 'on_signal 143' TERM
trap 'on_signal 130' INT
trap 'on_signal 129' HUP

# on_exit COMMAND: COMMAND runs when the script ends, however it ends (in
# the EXIT trap, which a signal's trap reaches through exit), before those
# added earlier: stopping the Wine server the stage started, removing its
# folders or the package it installed.
exit_commands=""
on_exit() {
  exit_commands="$1
$exit_commands"
  # shellcheck disable=SC2064
  trap "exiting=yes
$exit_commands" EXIT
}

# stage_time_limit SECONDS: the stage starts itself again in a group of
# its own (in_group), ended after SECONDS, and says so when that comes.
# Under .ci/run, SECONDS are cut to what the run has left of its own
# limit (DMATRIX_CI_RUN_DEADLINE) less stage_grace.  The stage's deadline
# (DMATRIX_CI_STAGE_DEADLINE, in seconds since the epoch) bounds every
# inner limit.  The stage reads nothing from the terminal.  In its group it
# gets a temporary folder of its own, TMPDIR (made in the TMPDIR it was
# given, or /tmp), removed when it ends: what a program stopped there
# leaves in it (the end-to-end tests' folders, say) goes with it.  Called
# at the top of each stage, before anything else runs.
stage_time_limit() {
  if [ -n "${DMATRIX_CI_STAGE_DEADLINE:-}" ]; then
    # Removed on exit from the moment it has a name: a trap runs between
    # two commands, never inside one.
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
  stage_status=0
  in_group "$stage_grace" "$stage_limit" sh "$0" < /dev/null || stage_status=$?
  [ -z "$group_timed_out" ] || echo "+ $0: not done within its time limit of $stage_limit s"
  exit "$stage_status"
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

# within [-o FILE] SECONDS COMMAND...: COMMAND in a group of its own
# (in_group) within inner_limit SECONDS, its output and errors to FILE
# with -o; its status (124 when it ran out of its time).  What within says
# goes to the stage's own output, whatever FILE is: a command that ran out
# of its own limit is named, with its limit; one cut short by the stage's
# deadline ends the stage, saying so, with the status of a stage out of
# time, its EXIT trap cleaning up.
within() {
  within_out=""
  if [ "$1" = -o ]; then
    within_out=$2
    shift 2
  fi
  within_want=$1
  shift
  within_limit=$(inner_limit "$within_want")
  within_status=0
  if [ -n "$within_out" ]; then
    in_group -o "$within_out" "$inner_grace" "$within_limit" "$@" || within_status=$?
  else
    in_group "$inner_grace" "$within_limit" "$@" || within_status=$?
  fi
  if [ -n "$group_timed_out" ]; then
    if [ "$within_limit" -lt "$within_want" ]; then
      echo "$*: ended after $within_limit s, at the end of the stage's time"
      exit 124
    fi
    echo "$*: not done within its time limit of $within_limit s"
  fi
  return "$within_status"
}
