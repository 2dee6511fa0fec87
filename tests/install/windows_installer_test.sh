#!/usr/bin/env bash
# The Windows installer under Wine, in one prefix of its own: it installs for the user, the
# installed program keeps its settings in %APPDATA%\Quorvane (and a second start hands over to
# the running one), the next version replaces it in place, an older one is refused, and the
# uninstall removes what it installed and leaves the settings.
#   windows_installer_test.sh MSI STAGE VERSION PREFIX
# STAGE holds the files the MSI was made from; the next version is made from a copy of them.
# Wine runs as scripts/wine-run says ($QUORVANE_WINE names it); wixl and Xvfb come as
# $QUORVANE_WIXL and $QUORVANE_XVFB (see tests/install).
set -euo pipefail

msi=$1 stage=$2 version=$3 prefix=$4
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(dirname "$prefix")/installer-test

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

export WINEPREFIX=$prefix
# The installed program runs on Windows' own platform, on a display of its own.
unset QT_QPA_PLATFORM
wine() {
  "$source_dir/scripts/wine-run" "$@"
}

xvfb=
cleanup() {
  wine wineserver -k >/dev/null 2>&1 || true
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT

# shellcheck source=tests/install/wait.bash
source "$source_dir/tests/install/wait.bash"

# A prefix of its own, set up anew: the tests' prefix changes while they run, and an earlier run
# of this test may have left an install there. Wine writes the registry when its server ends.
wine wineserver -k >/dev/null 2>&1 || true
rm -rf "$prefix" "$work"
mkdir -p "$work"
wine wineboot -i >/dev/null 2>&1 && wine wineserver -w || true
[ -s "$prefix/system.reg" ] && [ -s "$prefix/user.reg" ] || fail "Wine could not set up $prefix"

# A display of its own, for the installed program's window: from the start, as the first Wine
# program of a session sets up the desktop every later one shows its windows on.
"$QUORVANE_XVFB" -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
wait_until test -s "$work/display" || fail "Xvfb did not start"
display=$(cat "$work/display")
export DISPLAY=:$display

users=$prefix/drive_c/users/$(id -un)
install_dir=$users/AppData/Local/Programs/Quorvane
start_menu=$users/AppData/Roaming/Microsoft/Windows/Start\ Menu/Programs
settings=$users/AppData/Roaming/Quorvane/QuorvaneCfg.ini
exe='C:\users\'"$(id -un)"'\AppData\Local\Programs\Quorvane\quorvane.exe'

# Runs msiexec without its user interface; prints its exit status.
msiexec() {
  local status=0
  wine msiexec "$@" /qn >/dev/null || status=$?
  echo "$status"
}

# Every value of the uninstall entries named Quorvane, as "NAME=VALUE" lines after a "key"
# line each. Windows keeps a per-user install's under HKCU, Wine under HKLM.
apps_entries() {
  local root
  for root in HKCU HKLM; do
    wine reg query "$root\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall" /s 2>/dev/null ||
      true
  done | tr -d '\r' | awk '
    /^HKEY_/ { if (n) print block; block = "key"; n = 0; next }
    NF >= 3 { value = $0; sub(/^ +[^ ]+ +[^ ]+ +/, "", value); block = block "\n" $1 "=" value
              if ($1 == "DisplayName" && value == "Quorvane") n = 1 }
    END { if (n) print block }'
}

expect_one_entry() {
  local expected_version=$1 entries
  entries=$(apps_entries)
  [ "$(grep -c '^key$' <<<"$entries")" = 1 ] || fail "not one entry under Apps:"$'\n'"$entries"
  grep -qx "DisplayVersion=$expected_version" <<<"$entries" ||
    fail "the entry is not of version $expected_version:"$'\n'"$entries"
  grep -qx "Publisher=The Quorvane developers" <<<"$entries" || fail "no publisher: $entries"
  local size
  size=$(sed -n 's/^Size=//p' <<<"$entries")
  [ "${size:-0}" -gt 1024 ] || fail "no size in the entry: $entries"
}

installed_files() {
  (cd "$install_dir" && find . -type f -printf '%P\n' | LC_ALL=C sort)
}

expected_files="LICENSE.txt
THIRD-PARTY.txt
licenses/GPL-3.txt
licenses/LGPL-3.txt
licenses/mingw-w64-copyright.txt
licenses/qt6-base-copyright.txt
quorvane.exe"

# The install: the files, the Start menu entry to the program, the entry under Apps.
[ "$(msiexec /i "Z:$msi")" = 0 ] || fail "msiexec /i $msi failed"
[ "$(installed_files)" = "$expected_files" ] ||
  fail "installed files differ:"$'\n'"$(diff <(echo "$expected_files") <(installed_files))"
cmp -s "$install_dir/quorvane.exe" "$stage/quorvane.exe" || fail "not the MSI's quorvane.exe"
[ -f "$start_menu/Quorvane.lnk" ] || fail "no Start menu entry in $start_menu"
grep -qaF "$exe" "$start_menu/Quorvane.lnk" || fail "the Start menu entry does not start $exe"
expect_one_entry "$version"
# Windows Installer's record of the product keeps the icon Apps shows (HKLM under Wine).
product_icon() {
  { wine reg query "$1" /s 2>/dev/null || true; } | tr -d '\r' |
    sed -n 's/^ *ProductIcon *REG_SZ *//p'
}
icon=$(product_icon 'HKCU\Software\Microsoft\Installer\Products')
icon=${icon:-$(product_icon 'HKLM\Software\Classes\Installer\Products')}
[ -n "$icon" ] || fail "no icon registered for Apps"
icon_file=$prefix/drive_c/${icon#C:\\}
[ -s "${icon_file//\\//}" ] || fail "the icon for Apps, $icon, is missing"

# The installed program with settings of this user and a file beside it that an unpacked copy
# left there: it takes the user's settings, saves them at its close and leaves its folder as it
# is. A second start meanwhile ends at once and writes nothing.
mkdir -p "$(dirname "$settings")"
printf '%s' $'[ProgrammIntern]\r\nFirstrun=0\r\n[AnarchyOnline]\r\nOrgsteuer=10\r\n' \
  'Verzeichnis=Z:'"${source_dir//\//\\}"'\examples\demo-game\'$'\r\n' >"$settings"
printf '%s' $'[ProgrammIntern]\r\nFirstrun=0\r\n[AnarchyOnline]\r\nOrgsteuer=55\r\n' >"$install_dir/QuorvaneCfg.ini"
cp "$install_dir/QuorvaneCfg.ini" "$work/beside.ini"
cp "$settings" "$work/configured.ini"

window_shown() {
  xwininfo -root -tree 2>/dev/null | grep -qF '"Quorvane": ("quorvane.exe"'
}
(status=0; wine "$exe" >"$work/first.txt" 2>&1 || status=$?; echo "$status" >"$work/first.status") &
wait_until window_shown || fail "the installed program showed no window: $(cat "$work/first.txt")"

before=$(stat -c '%i %s %y' "$settings")
second=0
timeout 60 "$source_dir/scripts/wine-run" "$exe" || second=$?
[ "$second" = 0 ] || fail "the second start ended with $second"
[ ! -e "$work/first.status" ] || fail "the first copy ended at the second start"
[ "$(stat -c '%i %s %y' "$settings")" = "$before" ] || fail "the second start wrote the settings"

wine taskkill /im quorvane.exe >/dev/null
wait_until test -e "$work/first.status" || fail "the installed program did not close"
[ "$(cat "$work/first.status")" = 0 ] || fail "the program ended with $(cat "$work/first.status")"
grep -qxF $'Chars=6\r' "$settings" || fail "the close did not save the demo game's characters"
grep -qxF $'Orgsteuer=10\r' "$settings" || fail "not the user's settings in $settings"
cmp -s "$install_dir/QuorvaneCfg.ini" "$work/beside.ini" || fail "the program wrote beside itself"
# The settings and how far the demo game's logs were read.
[ "$(LC_ALL=C ls -A "$(dirname "$settings")")" = $'QuorvaneCfg.ini\nQuorvaneStand.txt' ] ||
  fail "left beside the settings: $(ls -A "$(dirname "$settings")")"
rm "$install_dir/QuorvaneCfg.ini"
[ "$(installed_files)" = "$expected_files" ] || fail "written to the install folder"
cp "$settings" "$work/saved.ini"

# The next version (this one's files with quorvane.exe marked) replaces this one in place.
IFS=. read -r major minor patch <<<"$version"
next=$major.$minor.$((patch + 1))
cp -a "$stage" "$work/stage"
# Bytes after its end are no part of a program; they tell the next version's file apart.
printf 'next version' >>"$work/stage/quorvane.exe"
cmake -DWIXL="$QUORVANE_WIXL" -DSTAGE="$work/stage" -DVERSION="$next" \
  -DOUTPUT="$work/quorvane-$next.msi" -P "$source_dir/packaging/windows/msi.cmake"
[ "$(msiexec /i "Z:$work/quorvane-$next.msi")" = 0 ] || fail "the upgrade to $next failed"
expect_one_entry "$next"
cmp -s "$install_dir/quorvane.exe" "$work/stage/quorvane.exe" || fail "the upgrade kept the old exe"
[ "$(installed_files)" = "$expected_files" ] || fail "the upgrade left other files"
cmp -s "$settings" "$work/saved.ini" || fail "the upgrade changed the settings"

# The older version over the newer is refused (Windows Installer's 1603, which Wine's exit
# status holds modulo 256), with the message the MSI carries.
[ "$(msiexec /i "Z:$msi")" = $((1603 % 256)) ] || fail "the older version was not refused"
msiinfo export "$msi" LaunchCondition | grep -qF 'A newer version of Quorvane is already installed.' ||
  fail "the MSI carries no message for a newer version"
expect_one_entry "$next"
cmp -s "$install_dir/quorvane.exe" "$work/stage/quorvane.exe" || fail "the refused install changed the exe"

# The uninstall removes the files, the Start menu entry and the entry under Apps, and leaves the
# settings as they are.
[ "$(msiexec /x "Z:$work/quorvane-$next.msi")" = 0 ] || fail "msiexec /x failed"
[ ! -e "$install_dir" ] || fail "left in the install folder: $(cd "$install_dir" && find .)"
[ ! -e "$start_menu/Quorvane.lnk" ] || fail "the Start menu entry is left"
[ -z "$(apps_entries)" ] || fail "the entry under Apps is left: $(apps_entries)"
cmp -s "$settings" "$work/saved.ini" || fail "the uninstall changed the settings"
echo "ok"
