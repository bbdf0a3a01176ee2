# Shared by the CI stages.  need_packages installs the Debian packages that
# are missing, updating the package lists once.
need_packages() {
  missing=""
  for pkg in "$@"; do
    dpkg -s "$pkg" >/dev/null 2>&1 || missing="$missing $pkg"
  done
  [ -z "$missing" ] && return 0
  if [ ! -e /tmp/.dmatrix-ci-apt-updated ]; then
    apt-get update
    touch /tmp/.dmatrix-ci-apt-updated
  fi
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
}
