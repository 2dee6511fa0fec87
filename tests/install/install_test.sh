#!/usr/bin/env bash
# Installs Quorvane as a package would, checks what lands where, and runs the installed program as
# a user runs it. One check per call:
#   install_test.sh CHECK BUILD_DIR STAGING_DIR CLOSE_DRIVER INSTALL_BINDIR
# "files" installs into STAGING_DIR/root with DESTDIR; "installed" runs what it installed from
# INSTALL_BINDIR, the folder the build installs the program to, as a user and as root;
# "portable" runs a copy of it from a folder of its own; "second-start", "fresh-user-folder",
# "killed-copy", "side-by-side", "not-answering" and "read-only" start copies at once; "signals"
# ends a running copy with SIGTERM, SIGHUP and SIGINT; "package"
# builds the Debian package from BUILD_DIR and runs lintian on it.
set -euo pipefail

check=$1 build=$2 staging=$3 driver=$4 install_bin=$5
demo_game=$(cd "$(dirname "$0")/../../examples/demo-game" && pwd)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=scripts/deb.bash
source "$source_dir/scripts/deb.bash"
# shellcheck source=tests/install/wait.bash
source "$source_dir/tests/install/wait.bash"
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
drop_rights=(setpriv --inh-caps=-dac_override,-dac_read_search
  --bounding-set=-dac_override,-dac_read_search --)
as_user=()
[ "$(id -u)" -ne 0 ] || as_user=("${drop_rights[@]}")

# The command that runs the program at $1 as a user, with the config folder $2 and a home of its
# own, and the driver playing the user, picking $3 in the file dialog if given (empty for none);
# "${as_user[@]}" is the user. More variables for the driver may follow as NAME=VALUE.
program_command() {
  local program=$1 config=$2 pick=$3
  shift 3
  local asan_options=${ASAN_OPTIONS:-}
  # The driver comes before the sanitizer's runtime in the list of loaded libraries.
  asan_options+=${asan_options:+:}verify_asan_link_order=0
  [ -f "$driver" ] || fail "no driver at $driver"
  # A program left waiting on a dialog fails the check instead of holding it up. The locale of
  # no language gives the German messages expected here, whatever this machine's language.
  command=(timeout --kill-after=10 120 "${as_user[@]}" env -u LANGUAGE LC_ALL=C QT_QPA_PLATFORM=offscreen
    XDG_CONFIG_HOME="$config" HOME="$work/home" ASAN_OPTIONS="$asan_options"
    QUORVANE_DRIVER_PICK="$pick" LD_PRELOAD="$driver" "$@" "$program")
}

# Runs the program at $1 as a user, with the config folder $2, the driver picking $4 in the file
# dialog if given; its report goes to $3.
run_as_user() {
  local program=$1 config=$2 report=$3 pick=${4:-}
  local command
  program_command "$program" "$config" "$pick"
  "${command[@]}" 2>"$report" || fail "$program ended with $?: $(cat "$report")"
}

# Runs the rest of the line in a mount namespace of its own where the folder $1 stands where the
# build installs the program ($install_bin), so that the program there runs as installed. This
# user is root in there (through a user namespace where it is not root outside).
in_install_folder() {
  local bin=$1
  shift
  [ -d "$install_bin" ] || fail "the build installs to $install_bin, which this machine lacks"
  local user_namespace=()
  [ "$(id -u)" -eq 0 ] || user_namespace=(--map-root-user)
  unshare "${user_namespace[@]}" --mount --propagation private -- \
    bash -c 'mount --bind "$1" "$2" && shift 2 && exec "$@"' bash "$bin" "$install_bin" "$@"
}

# Runs the installed program in the install folder $1, as a user ($2 = user) or as root ($2 =
# root), with the config folder $3, reporting to $4, picking $5 in the file dialog if given.
run_installed() {
  local bin=$1 who=$2 config=$3 report=$4 pick=${5:-}
  local as_user=("${drop_rights[@]}")
  [ "$who" = user ] || as_user=()
  local command
  program_command "$install_bin/quorvane" "$config" "$pick"
  in_install_folder "$bin" "${command[@]}" 2>"$report" ||
    fail "the installed program ended with $?: $(cat "$report")"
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

# What stands in a folder, one name a line.
listing() {
  LC_ALL=C ls -A "$1"
}

check_installed() {
  expect_files_check_run
  # A copy of the install of its own, to stand where the build installs to; a user may not
  # write its bin/, as /usr/bin.
  cp -a "$root" "$work/root"
  local bin=$work/root$prefix/bin
  # Root's settings, from a run of a version that wrote beside the program where it could;
  # every user's runs used to take them, and failed to save.
  local roots_file=$bin/QuorvaneCfg.ini
  printf '%s' $'[ProgrammIntern]\r\nFirstrun=0\r\n[AnarchyOnline]\r\nOrgsteuer=30\r\n' \
    $'Verzeichnis=/opt/games/\r\n' >"$roots_file"
  cp "$roots_file" "$work/roots.ini"
  chmod 555 "$bin"
  if "${as_user[@]}" touch "$bin/probe" 2>/dev/null; then
    fail "this user can still write $bin"
  fi
  local beside=$'QuorvaneCfg.ini\nquorvane'

  # A first run for this user: root's file beside the program is no business of theirs.
  local settings=$work/config/Quorvane/QuorvaneCfg.ini
  run_installed "$bin" user "$work/config" "$work/first.txt" "$demo_game/Anarchy.exe"
  expect_clean_report "$work/first.txt"
  expect_report "$work/first.txt" "$first_run_message"
  expect_report "$work/first.txt" "file dialog: picked $demo_game/Anarchy.exe"
  [ -f "$settings" ] || fail "no settings file at $settings"
  grep -qxF $'Verzeichnis='"$demo_game/"$'\r' "$settings" || fail "no game folder in $settings"
  grep -qxF $'Chars=6\r' "$settings" || fail "not the demo game's six characters in $settings"
  [ "$(listing "$bin")" = "$beside" ] || fail "written beside the installed program: $(listing "$bin")"
  cmp -s "$roots_file" "$work/roots.ini" || fail "the user's run changed root's file beside it"

  # The next start reads what the first one saved, and saves it again unchanged.
  cp "$settings" "$work/saved.ini"
  run_installed "$bin" user "$work/config" "$work/second.txt"
  expect_clean_report "$work/second.txt"
  ! grep -q '^message: \|^file dialog: ' "$work/second.txt" ||
    fail "the second start asked again:"$'\n'"$(cat "$work/second.txt")"
  cmp -s "$settings" "$work/saved.ini" || fail "the second start changed $settings"
  [ "$(listing "$bin")" = "$beside" ] || fail "written beside the installed program: $(listing "$bin")"

  # Root may write beside the installed program, and still keeps its settings in its own folder.
  chmod 755 "$bin"
  rm "$roots_file"
  run_installed "$bin" root "$work/root-config" "$work/root.txt" "$demo_game/Anarchy.exe"
  expect_clean_report "$work/root.txt"
  expect_report "$work/root.txt" "$first_run_message"
  grep -qxF $'Verzeichnis='"$demo_game/"$'\r' "$work/root-config/Quorvane/QuorvaneCfg.ini" ||
    fail "no game folder in root's settings"
  [ "$(listing "$bin")" = quorvane ] || fail "root's run wrote beside the program: $(listing "$bin")"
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

# A copy of the program in the folder $1 of its own, with settings beside it from an earlier run
# that name the demo game.
portable_copy() {
  mkdir -p "$1"
  cp "$root$prefix/bin/quorvane" "$1/"
  printf '%s' $'[ProgrammIntern]\r\nFirstrun=0\r\n[AnarchyOnline]\r\nOrgsteuer=10\r\n' \
    $'Verzeichnis='"$demo_game/"$'\r\n' >"$1/QuorvaneCfg.ini"
}

# Every entry of the folder $1 with its inode, size, times and content: what a write changes.
folder_state() {
  local entry
  for entry in "$1"/*; do
    stat -c '%n %i %s %y %z' "$entry"
    sha256sum <"$entry"
  done
}

declare -A held_input held_job

# Starts the program at $1 as run_as_user does, in the background, with its window held open
# until end_held; its report goes to $2, its exit status then to $2.status. More variables for
# the driver may follow as NAME=VALUE.
start_held() {
  local program=$1 report=$2
  local command
  program_command "$program" "$work/config" "" QUORVANE_DRIVER_HOLD=1 "${@:3}"
  mkfifo "$report.input"
  (
    # Only the test keeps the other held programs' inputs open.
    for input in "${held_input[@]}"; do
      exec {input}>&-
    done
    status=0
    "${command[@]}" <"$report.input" 2>"$report" || status=$?
    echo "$status" >"$report.status"
  ) 2>/dev/null &
  held_job[$report]=$!
  # Opens once the program's end is open; the driver closes the window when it is closed.
  local input
  exec {input}>"$report.input"
  held_input[$report]=$input
}

# Closes the window of the program started with the report $1 and waits for it to end with the
# status $2 (0 by default).
end_held() {
  local report=$1 expected=${2:-0}
  local input=${held_input[$report]}
  exec {input}>&-
  wait "${held_job[$report]}" || true
  local status
  status=$(cat "$report.status")
  [ "$status" = "$expected" ] || fail "the program ended with $status: $(cat "$report")"
}

# Waits for the line $2 in the report $1 of a held program, failing after a minute or when the
# program ended first.
wait_for_report() {
  local report=$1 line=$2
  wait_until report_has_or_ended "$report" "$line" ||
    fail "no \"$line\" within a minute: $(cat "$report")"
  grep -qxF "$line" "$report" || fail "the program ended before \"$line\": $(cat "$report")"
}

# True when the report $1 holds the line $2, or its program ended.
report_has_or_ended() {
  grep -qxF "$2" "$1" || [ -e "$1.status" ]
}

# The process that holds the lock of the settings in the folder $1, as the lock names it.
lock_holder() {
  local lock=$1/QuorvaneCfg.ini.lock
  [ -f "$lock" ] || fail "no lock beside the settings in $1"
  head -n 1 "$lock"
}

expect_no_window() {
  ! grep -q '^window icon: \|^message: \|^file dialog: ' "$1" ||
    fail "the second start showed a window:"$'\n'"$(cat "$1")"
}

check_second_start() {
  expect_files_check_run
  local copy=$work/copy
  portable_copy "$copy"
  start_held "$copy/quorvane" "$work/first.txt"
  wait_for_report "$work/first.txt" "window behind another"
  local before
  before=$(folder_state "$copy")

  run_as_user "$copy/quorvane" "$work/config" "$work/second.txt"
  expect_no_window "$work/second.txt"
  ! grep -q '^error: ' "$work/second.txt" || fail "the second start showed an error"
  [ "$(folder_state "$copy")" = "$before" ] || fail "the second start changed $copy"
  wait_for_report "$work/first.txt" "window activated"

  end_held "$work/first.txt"
  expect_clean_report "$work/first.txt"
  [ "$(listing "$copy")" = $'QuorvaneCfg.ini\nQuorvaneStand.txt\nquorvane' ] ||
    fail "more than the settings left in $copy: $(listing "$copy")"
  grep -qxF $'Orgsteuer=10\r' "$copy/QuorvaneCfg.ini" || fail "the first copy's close did not save"
}

check_fresh_user_folder() {
  expect_files_check_run
  # A copy that may not write beside itself and finds no settings: they go to the per-user
  # folder, which no save has made yet.
  local copy=$work/copy
  mkdir "$copy"
  cp "$root$prefix/bin/quorvane" "$copy/"
  chmod 555 "$copy"
  start_held "$copy/quorvane" "$work/first.txt"
  wait_for_report "$work/first.txt" "window behind another"
  [ -f "$work/config/Quorvane/QuorvaneCfg.ini.lock" ] || fail "no lock in the per-user folder"

  run_as_user "$copy/quorvane" "$work/config" "$work/second.txt"
  expect_no_window "$work/second.txt"
  wait_for_report "$work/first.txt" "window activated"
  end_held "$work/first.txt"
  expect_settings "$work/config/Quorvane/QuorvaneCfg.ini" "$first_run_settings"
  [ "$(listing "$copy")" = quorvane ] || fail "written beside the copy: $(listing "$copy")"
}

check_killed_copy() {
  expect_files_check_run
  local copy=$work/copy
  portable_copy "$copy"
  start_held "$copy/quorvane" "$work/killed.txt"
  wait_for_report "$work/killed.txt" "window behind another"
  kill -KILL "$(lock_holder "$copy")"
  end_held "$work/killed.txt" 137
  [ -e "$copy/QuorvaneCfg.ini.lock" ] || fail "the killed copy left no lock to take over"

  run_as_user "$copy/quorvane" "$work/config" "$work/next.txt"
  expect_clean_report "$work/next.txt"
  [ "$(listing "$copy")" = $'QuorvaneCfg.ini\nQuorvaneStand.txt\nquorvane' ] ||
    fail "the killed copy's lock was not taken over: $(listing "$copy")"
}

# SIGTERM, SIGHUP and SIGINT each end a copy whose org tax was changed as its window's close
# does; the driver sends all three once more while the close saves.
check_signals() {
  expect_files_check_run
  local signal
  for signal in TERM HUP INT; do
    local copy=$work/$signal report=$work/$signal.txt
    portable_copy "$copy"
    start_held "$copy/quorvane" "$report" QUORVANE_DRIVER_ORG_TAX=42 \
      QUORVANE_DRIVER_SIGNALS_IN_SAVE=1
    wait_for_report "$report" "window behind another"
    kill "-$signal" "$(lock_holder "$copy")"
    local deadline=$((SECONDS + 60))
    until [ -e "$report.status" ]; do
      [ "$SECONDS" -lt "$deadline" ] || fail "SIG$signal did not end the program: $(cat "$report")"
      sleep 0.05
    done
    end_held "$report"
    expect_clean_report "$report"
    expect_report "$report" "signals sent while saving"
    [ "$(listing "$copy")" = $'QuorvaneCfg.ini\nQuorvaneStand.txt\nquorvane' ] ||
      fail "SIG$signal left more than the settings in $copy: $(listing "$copy")"
    grep -qxF $'Orgsteuer=42\r' "$copy/QuorvaneCfg.ini" || fail "SIG$signal lost the org tax"
    grep -qxF $'Chars=6\r' "$copy/QuorvaneCfg.ini" || fail "SIG$signal lost the characters"
  done

  # One that comes while a first run asks for the game folder ends it as a cancelled first run
  # does, so that the next start asks no more.
  mkdir "$work/first"
  cp "$root$prefix/bin/quorvane" "$work/first/"
  local command
  program_command "$work/first/quorvane" "$work/config" "" QUORVANE_DRIVER_SIGNAL_AT_MESSAGE=1
  "${command[@]}" 2>"$work/first.txt" || fail "the first run ended with $?: $(cat "$work/first.txt")"
  expect_report "$work/first.txt" "$first_run_message"
  expect_report "$work/first.txt" "signal sent at the message"
  expect_settings "$work/first/QuorvaneCfg.ini" "$first_run_settings"
  [ "$(listing "$work/first")" = $'QuorvaneCfg.ini\nquorvane' ] ||
    fail "the first run left more than the settings: $(listing "$work/first")"
}

check_side_by_side() {
  expect_files_check_run
  portable_copy "$work/one"
  portable_copy "$work/two"
  start_held "$work/one/quorvane" "$work/one.txt"
  start_held "$work/two/quorvane" "$work/two.txt"
  wait_for_report "$work/one.txt" "window behind another"
  wait_for_report "$work/two.txt" "window behind another"
  ! grep -qxF "window activated" "$work/one.txt" || fail "the second copy raised the first"
  end_held "$work/one.txt"
  end_held "$work/two.txt"
  expect_clean_report "$work/one.txt"
  expect_clean_report "$work/two.txt"
}

check_not_answering() {
  expect_files_check_run
  local copy=$work/copy
  portable_copy "$copy"
  start_held "$copy/quorvane" "$work/first.txt"
  wait_for_report "$work/first.txt" "window behind another"
  local holder before
  holder=$(lock_holder "$copy")
  before=$(folder_state "$copy")
  # A copy that handles no events, as one hanging on a network folder.
  kill -STOP "$holder"
  run_as_user "$copy/quorvane" "$work/config" "$work/second.txt"
  kill -CONT "$holder"
  expect_no_window "$work/second.txt"
  # The copy by its process id; a lock that a running copy holds is never to be deleted.
  expect_report "$work/second.txt" \
    "error: Quorvane läuft bereits als Prozess $holder mit der Einstellungsdatei"
  expect_report "$work/second.txt" "$copy/QuorvaneCfg.ini"
  expect_report "$work/second.txt" "und antwortet nicht. Warten Sie, bis es wieder antwortet, \
oder beenden Sie es, und starten Sie Quorvane dann erneut."
  ! grep -qF "Sperrdatei" "$work/second.txt" || fail "the second start offers to delete the lock"
  [ "$(folder_state "$copy")" = "$before" ] || fail "the second start changed $copy"
  end_held "$work/first.txt"
}

check_read_only() {
  expect_files_check_run
  local copy=$work/copy
  portable_copy "$copy"
  chmod 555 "$copy"
  cp "$copy/QuorvaneCfg.ini" "$work/saved.ini"
  # No lock can be kept beside settings that cannot be saved: both copies run.
  start_held "$copy/quorvane" "$work/first.txt"
  wait_for_report "$work/first.txt" "window behind another"
  run_as_user "$copy/quorvane" "$work/config" "$work/second.txt"
  expect_report "$work/second.txt" "window icon: 48x48 256x256"
  expect_report "$work/second.txt" "error: Unable to write to $copy/QuorvaneCfg.ini."
  end_held "$work/first.txt"
  expect_report "$work/first.txt" "error: Unable to write to $copy/QuorvaneCfg.ini."
  cmp -s "$copy/QuorvaneCfg.ini" "$work/saved.ini" || fail "the read-only settings changed"
  [ "$(listing "$copy")" = $'QuorvaneCfg.ini\nquorvane' ] || fail "written to $copy"
}

check_package() {
  local deb
  deb=$(make_deb "$build" "$work/package") || fail "cpack made no package"
  dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6' || fail "no dependency on Qt 6 Widgets"
  dpkg-deb -f "$deb" Depends | grep -q 'qt6-translations-l10n' || fail "no dependency on Qt's translations"
  local packaged
  packaged=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -n 's|^\./usr/\(.*[^/]\)$|\1|p' |
    LC_ALL=C sort)
  [ "$packaged" = "$expected_files" ] ||
    fail "packaged files differ:"$'\n'"$(diff <(echo "$expected_files") <(echo "$packaged"))"
  lint_deb "$deb" 2>&1
}

case $check in
  files) check_files ;;
  installed) check_installed ;;
  portable) check_portable ;;
  second-start) check_second_start ;;
  fresh-user-folder) check_fresh_user_folder ;;
  killed-copy) check_killed_copy ;;
  signals) check_signals ;;
  side-by-side) check_side_by_side ;;
  not-answering) check_not_answering ;;
  read-only) check_read_only ;;
  package) check_package ;;
  *) fail "unknown check $check" ;;
esac
echo "ok: $check"
