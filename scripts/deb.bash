# Sourced by scripts/package-deb and the install tests: the Debian package made by cpack, and its
# check by lintian.
# shellcheck shell=bash

# Makes the Debian package of the configured build in $1 into the folder $2 and prints its path.
make_deb() {
  local build=$1 out=$2
  rm -f "$out"/quorvane_*.deb
  cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >&2
  local deb
  deb=$(echo "$out"/quorvane_*.deb)
  [ -f "$deb" ] || { echo "cpack made no package" >&2; return 1; }
  echo "$deb"
}

# Checks the package $1 with lintian; fails on any error it finds.
lint_deb() {
  echo "lintian:" >&2
  lintian --fail-on error --display-info "$1" >&2
}
