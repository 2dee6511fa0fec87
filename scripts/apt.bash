# Sourced by the scripts that install Debian packages: apt-get as root (through sudo for another
# user), and an update that waits for another apt run.
# shellcheck shell=bash

sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
# Another apt run may hold the locks for a while: wait for them rather than fail. The timeout
# covers dpkg's lock; the package lists' lock, which update takes, is not waited for, so update
# is tried again.
apt=(apt-get -o DPkg::Lock::Timeout=600)

apt_update() {
  local attempt
  for attempt in $(seq 1 30); do
    "${sudo[@]}" "${apt[@]}" update -qq && return 0
    [ "$attempt" -lt 30 ] || return 1
    echo "apt-get update failed; trying again in 20 seconds" >&2
    sleep 20
  done
}
