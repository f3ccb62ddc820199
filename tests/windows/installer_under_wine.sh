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
source "$here/../program/lib/scratch.bash"
source "$here/../program/lib/x11-checks.bash"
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

wine_run "$installer" /S
installed() { [ -f "$folder/$name.exe" ] && [ -f "$folder/Uninstall.exe" ]; }
within 20000 installed || fail "the installer put no program in $folder: $(ls -la "$folder" 2>&1)"
[ -f "$shortcut" ] || fail "no Start menu shortcut at $shortcut"
[ "$(entry DisplayName)" = "$name" ] || fail "no entry in the list of installed programs"
[ "$(entry UninstallString)" = "\"C:\\users\\$(id -un)\\AppData\\Local\\Programs\\$name\\Uninstall.exe\"" ] ||
    fail "the entry's uninstall command is $(entry UninstallString)"

# The installed program starts, and its settings menu turns its login value on.
"$wine_sh" "$folder/$name.exe" >"$work/app.log" 2>&1 &
pid=$!
pids+=($pid)
main=""
find_main() { main=$(panel_window) && viewable "$main"; }
within 20000 find_main || fail "the installed program showed no panel"
x=$(attr "$main" "Absolute upper-left X")
y=$(attr "$main" "Absolute upper-left Y")
xdotool mousemove $((x + 422)) $((y + 62))
sleep 0.2
xdotool click 1
menu=""
find_menu() {
    menu=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | grep -vx "$main" | while read -r w; do
        echo "$(($(attr "$w" Width) * $(attr "$w" Height))) $w"; done | sort -rn | head -1 | cut -d' ' -f2)
    [ -n "$menu" ]
}
within 3000 find_menu || fail "the settings button showed no menu"
xdotool mousemove $(($(attr "$menu" "Absolute upper-left X") + 20)) $(($(attr "$menu" "Absolute upper-left Y") + $(attr "$menu" Height) / 2))
sleep 0.4
xdotool click 1
registered() { [ -n "$(run_value "$name")" ]; }
within 5000 registered || fail "the installed panel did not turn its login value on"

# The uninstaller runs a copy of itself and returns at once: wait for its work.
wine_run "$folder/Uninstall.exe" /S
gone() { [ ! -e "$folder" ] && [ ! -e "$shortcut" ] && [ -z "$(entry DisplayName)" ] && ! registered; }
within 20000 gone || fail "the uninstaller left: $(ls -a "$folder" 2>/dev/null) $( [ -e "$shortcut" ] && echo shortcut)" \
    "$( [ -n "$(entry DisplayName)" ] && echo entry) $(registered && echo "Run value")"
check_exits_cleanly "the uninstaller"
check_no_faults
