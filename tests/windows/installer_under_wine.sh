#!/usr/bin/env bash
# The Windows installer under Wine, run silently: it installs for the user
# into %LOCALAPPDATA%\Programs\Q5 Control Panel with a Start menu shortcut and
# an entry in the list of installed programs, and the program starts from
# there; the silent uninstall, run while the panel runs with its login value
# on, ends the panel and leaves nothing behind: no files, shortcut, entry or
# Run value.
#   installer_under_wine.sh <Q5 Control Panel.exe> <build dir>
set -euo pipefail
BUILD=$2
installer=$(ls "$BUILD"/"Q5 Control Panel Setup "*.exe 2>/dev/null | head -1 || true)
[ -n "$installer" ] || { echo "FAIL: no installer in $BUILD (build q5_installer)" >&2; exit 1; }

here=$(dirname "$0")
source "$here/lib/wine.bash"
: >"$work/app.log"

name="Q5 Control Panel"
users=$WINEPREFIX/drive_c/users/$(id -un)
folder="$users/AppData/Local/Programs/$name"
shortcut="$users/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/$name.lnk"
uninstall_key="HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$name"
entry() { wine_run reg query "$uninstall_key" /v "$1" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$1 *REG_[A-Z]* *//p"; }

# A panel left by an earlier run would make this one's checks meaningless.
[ ! -e "$folder" ] || fail "$folder is there before the installer ran"
# Whatever this run installed goes again, whatever the outcome.
remove_installation() {
    [ -f "$folder/Uninstall.exe" ] && wine_run "$folder/Uninstall.exe" /S >/dev/null 2>&1 && sleep 2
    rm -rf "$folder" "$shortcut"
    wine_run reg delete "$uninstall_key" /f >/dev/null 2>&1 || true
    wine_cleanup
}
trap remove_installation EXIT

wine_run "$installer" /S
installed() { [ -f "$folder/$name.exe" ] && [ -f "$folder/Uninstall.exe" ]; }
within 20000 installed || fail "the installer put no program in $folder: $(ls -la "$folder" 2>&1)"
[ -f "$shortcut" ] || fail "no Start menu shortcut at $shortcut"
[ "$(entry DisplayName)" = "$name" ] || fail "no entry in the list of installed programs"
[ "$(entry UninstallString)" = "\"C:\\users\\$(id -un)\\AppData\\Local\\Programs\\$name\\Uninstall.exe\"" ] ||
    fail "the entry's uninstall command is $(entry UninstallString)"

# The installed program starts.
start_panel_program "$folder/$name.exe" "the installed program"
# Its login value, as its settings menu writes it.
wine_run reg add "$run_key" /v "$name" /d "\"C:\\users\\$(id -un)\\AppData\\Local\\Programs\\$name\\$name.exe\"" /f >/dev/null
registered() { [ -n "$(run_value "$name")" ]; }
registered || fail "no login value to remove"

# The uninstaller runs a copy of itself and returns at once: wait for its work.
wine_run "$folder/Uninstall.exe" /S
gone() { [ ! -e "$folder" ] && [ ! -e "$shortcut" ] && [ -z "$(entry DisplayName)" ] && ! registered; }
within 20000 gone || fail "the uninstaller left: $(ls -a "$folder" 2>/dev/null) $( [ -e "$shortcut" ] && echo shortcut)" \
    "$( [ -n "$(entry DisplayName)" ] && echo entry) $(registered && echo "Run value")"
check_exits_cleanly "the uninstaller"
check_no_faults
