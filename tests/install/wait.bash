# Sourced by the install tests: a wait on a condition rather than a fixed sleep.
# shellcheck shell=bash

# Runs the command given until it succeeds, for up to a minute; fails when it never did.
wait_until() {
  local deadline=$((SECONDS + 60))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}
