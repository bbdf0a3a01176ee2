# Debian packages, installed as a stage needs them.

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

# add_i386_architecture: Debian's i386 packages can be installed (wine32:i386:
# Wine runs a 32-bit program with the i386 build of itself).
add_i386_architecture() {
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
    apt_lists_stale  # the lists must be read again
  fi
}
