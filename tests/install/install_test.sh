#!/usr/bin/env bash
# Installs Quorvane as a package would, checks what lands where, and runs the installed program as
# a user runs it. One check per call:
#   install_test.sh files|installed|portable|package BUILD_DIR STAGING_DIR CLOSE_DRIVER
# "files" installs into STAGING_DIR/root with DESTDIR; "installed" and "portable" run what it
# installed; "package" builds the Debian package from BUILD_DIR and runs lintian on it.
set -euo pipefail

check=$1 build=$2 staging=$3 driver=$4
demo_game=$(cd "$(dirname "$0")/../../examples/demo-game" && pwd)
id=org.quorvane.Quorvane
root=$staging/root
prefix=/usr

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Every file the install puts under the prefix, and nothing else.
expected_files="bin/quorvane
share/applications/$id.desktop
share/doc/quorvane/LICENSE
share/doc/quorvane/changelog.gz
share/doc/quorvane/copyright
share/icons/hicolor/256x256/apps/$id.png
share/icons/hicolor/48x48/apps/$id.png
share/icons/hicolor/scalable/apps/$id.svg
share/man/man1/quorvane.1.gz
share/metainfo/$id.metainfo.xml"

# What the close writes after a first run whose file dialog was cancelled.
first_run_settings=$'[ProgrammIntern]\r\nFirstrun=0\r\n[Charcount]\r\nChars=0\r\n'
first_run_settings+=$'[AnarchyOnline]\r\nOrgsteuer=0\r\nVerzeichnis=\r\n'
first_run_message="message: Bitte wählen Sie das Anarchy Online Verzeichnis aus"

check_files() {
  rm -rf "$root"
  mkdir -p "$root"
  DESTDIR="$root" cmake --install "$build" --prefix "$prefix" >/dev/null
  local installed
  installed=$(cd "$root$prefix" && find . -type f -printf '%P\n' | LC_ALL=C sort)
  [ "$installed" = "$expected_files" ] ||
    fail "installed files differ:"$'\n'"$(diff <(echo "$expected_files") <(echo "$installed"))"
  [ -x "$root$prefix/bin/quorvane" ] || fail "bin/quorvane is not executable"
  local size
  for size in 48 256; do
    file "$root$prefix/share/icons/hicolor/${size}x$size/apps/$id.png" |
      grep -q "PNG image data, $size x $size," || fail "the ${size}x$size icon is no such PNG"
  done
  grep -q '^Icon='"$id"'$' "$root$prefix/share/applications/$id.desktop" ||
    fail "the desktop entry does not name the installed icon"
  local version
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
  grep -q "<release version=\"$version\"" "$root$prefix/share/metainfo/$id.metainfo.xml" ||
    fail "the metainfo has no release entry for $version"
  zcat "$root$prefix/share/doc/quorvane/changelog.gz" | head -1 | grep -qF "quorvane ($version)" ||
    fail "the changelog's latest entry is not $version"

  echo "desktop-file-validate:"
  desktop-file-validate "$root$prefix/share/applications/$id.desktop"
  echo "appstreamcli validate --no-net:"
  appstreamcli validate --no-net "$root$prefix/share/metainfo/$id.metainfo.xml"
}

# Root, as the tests run here, gives up its rights to write and read past permissions, which a
# user does not have.
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  as_user=(setpriv --inh-caps=-dac_override,-dac_read_search
    --bounding-set=-dac_override,-dac_read_search --)
fi

# Runs the program at $1 as a user, with the config folder $2 and a home of its own, and the
# driver playing the user, picking $4 in the file dialog if given; its report goes to $3.
run_as_user() {
  local program=$1 config=$2 report=$3 pick=${4:-}
  local asan_options=${ASAN_OPTIONS:-}
  # The driver comes before the sanitizer's runtime in the list of loaded libraries.
  asan_options+=${asan_options:+:}verify_asan_link_order=0
  [ -f "$driver" ] || fail "no driver at $driver"
  # A program left waiting on a dialog fails the check instead of holding it up. The locale of
  # no language gives the German messages expected here, whatever this machine's language.
  timeout --kill-after=10 120 "${as_user[@]}" env -u LANGUAGE LC_ALL=C QT_QPA_PLATFORM=offscreen \
    XDG_CONFIG_HOME="$config" HOME="$work/home" ASAN_OPTIONS="$asan_options" \
    QUORVANE_DRIVER_PICK="$pick" LD_PRELOAD="$driver" "$program" 2>"$report" ||
    fail "$program ended with $?: $(cat "$report")"
}

expect_report() {
  local report=$1 line=$2
  grep -qxF "$line" "$report" || fail "no \"$line\" in the program's report:"$'\n'"$(cat "$report")"
}

expect_clean_report() {
  local report=$1
  ! grep -q '^error: ' "$report" || fail "the program showed an error:"$'\n'"$(cat "$report")"
  expect_report "$report" "window icon: 48x48 256x256"
}

expect_settings() {
  local file=$1 content=$2
  [ -f "$file" ] || fail "no settings file at $file"
  cmp -s "$file" <(printf '%s' "$content") || fail "unexpected settings in $file: $(od -c "$file")"
}

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvane-install-test.XXXXXX")
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/config"

# The "installed" and "portable" checks run what the "files" check installed.
expect_files_check_run() {
  [ -x "$root$prefix/bin/quorvane" ] || fail "nothing installed in $root: run the files check first"
}

check_installed() {
  expect_files_check_run
  # A copy of the install of its own, whose bin/ this user may not write, as /usr/bin.
  cp -a "$root" "$work/root"
  local bin=$work/root$prefix/bin
  chmod 555 "$bin"
  if "${as_user[@]}" touch "$bin/probe" 2>/dev/null; then
    fail "this user can still write $bin"
  fi

  local settings=$work/config/Quorvane/QuorvaneCfg.ini
  run_as_user "$bin/quorvane" "$work/config" "$work/first.txt" "$demo_game/Anarchy.exe"
  expect_clean_report "$work/first.txt"
  expect_report "$work/first.txt" "$first_run_message"
  expect_report "$work/first.txt" "file dialog: picked $demo_game/Anarchy.exe"
  [ -f "$settings" ] || fail "no settings file at $settings"
  grep -qxF $'Verzeichnis='"$demo_game/"$'\r' "$settings" || fail "no game folder in $settings"
  grep -qxF $'Chars=6\r' "$settings" || fail "not the demo game's six characters in $settings"
  [ "$(ls -A "$bin")" = quorvane ] || fail "written beside the installed program: $(ls -A "$bin")"

  # The next start reads what the first one saved, and saves it again unchanged.
  cp "$settings" "$work/saved.ini"
  run_as_user "$bin/quorvane" "$work/config" "$work/second.txt"
  expect_clean_report "$work/second.txt"
  ! grep -q '^message: \|^file dialog: ' "$work/second.txt" ||
    fail "the second start asked again:"$'\n'"$(cat "$work/second.txt")"
  cmp -s "$settings" "$work/saved.ini" || fail "the second start changed $settings"
  [ "$(ls -A "$bin")" = quorvane ] || fail "written beside the installed program: $(ls -A "$bin")"
}

check_portable() {
  expect_files_check_run
  mkdir "$work/portable"
  cp "$root$prefix/bin/quorvane" "$work/portable/"
  run_as_user "$work/portable/quorvane" "$work/config" "$work/portable.txt"
  expect_clean_report "$work/portable.txt"
  expect_report "$work/portable.txt" "$first_run_message"
  expect_settings "$work/portable/QuorvaneCfg.ini" "$first_run_settings"
  # (Qt's file dialog keeps its own QtProject.conf there, as it does for any program.)
  [ ! -e "$work/config/Quorvane" ] || fail "written to the config folder: $(ls -AR "$work/config")"
}

check_package() {
  local out=$work/package
  cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >/dev/null
  local deb
  deb=$(echo "$out"/quorvane_*.deb)
  [ -f "$deb" ] || fail "cpack made no package"
  dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6' || fail "no dependency on Qt 6 Widgets"
  dpkg-deb -f "$deb" Depends | grep -q 'qt6-translations-l10n' || fail "no dependency on Qt's translations"
  local packaged
  packaged=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -n 's|^\./usr/\(.*[^/]\)$|\1|p' |
    LC_ALL=C sort)
  [ "$packaged" = "$expected_files" ] ||
    fail "packaged files differ:"$'\n'"$(diff <(echo "$expected_files") <(echo "$packaged"))"
  echo "lintian:"
  lintian --fail-on error --display-info "$deb"
}

case $check in
  files) check_files ;;
  installed) check_installed ;;
  portable) check_portable ;;
  package) check_package ;;
  *) fail "unknown check $check" ;;
esac
echo "ok: $check"
