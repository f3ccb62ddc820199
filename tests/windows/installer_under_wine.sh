#!/usr/bin/env bash
# The Windows installer under Wine, run silently: it installs for the user
# into %LOCALAPPDATA%\Programs\Q5 Control Panel with a Start menu shortcut and
# an entry in the list of installed programs (its size counting every file
# installed, the uninstaller too), the shortcut has a description, and the
# program starts from there; the silent uninstall, run as the list of
# installed programs runs it while the panel runs with its login value on,
# ends the panel and leaves nothing behind: no files, no Programs folder the
# installer made, shortcut, entry or Run value, no copy of itself in %TEMP%
# and nothing to delete at the next start. The same holds for the uninstall
# with its window, as a person runs it from the list.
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
temp=$(wine_run cmd /c echo %TEMP% 2>/dev/null | tr -d '\r')
temp=$(wine_run winepath -u "$temp" 2>/dev/null)
# What NSIS leaves to the next start: its copies in %TEMP%, the renames due.
leftovers() {
    ls -d "$temp"/~nsu* 2>/dev/null || true
    wine_run reg query 'HKLM\System\CurrentControlSet\Control\Session Manager' /v PendingFileRenameOperations \
        2>/dev/null | tr -d '\r' | grep -i PendingFileRenameOperations || true
}
programs_before=$([ -d "$users/AppData/Local/Programs" ] && echo there || echo none)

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
windows_folder="C:\\users\\$(id -un)\\AppData\\Local\\Programs\\$name"
# Run in place, so that no copy of it goes to %TEMP%.
[ "$(entry UninstallString)" = "\"$windows_folder\\Uninstall.exe\" _?=$windows_folder" ] ||
    fail "the entry's uninstall command is $(entry UninstallString)"
[ "$(entry QuietUninstallString)" = "\"$windows_folder\\Uninstall.exe\" /S _?=$windows_folder" ] ||
    fail "the entry's silent uninstall command is $(entry QuietUninstallString)"
# In KiB, rounded down, of every file in the folder.
bytes=0
for f in "$folder"/*; do bytes=$((bytes + $(stat -c %s "$f"))); done
size_kib=$((bytes / 1024))
[ "$(( $(entry EstimatedSize) ))" -eq "$size_kib" ] || fail "the entry's size is $(( $(entry EstimatedSize) )) KiB, the folder's $size_kib KiB"
strings -el "$shortcut" | grep -q "Controls the Velmora Q5 USB audio interface$" || fail "the shortcut has no description"

# The installed program starts.
start_panel_program "$folder/$name.exe" "the installed program"
# Its login value, as its settings menu writes it.
wine_run reg add "$run_key" /v "$name" /d "\"C:\\users\\$(id -un)\\AppData\\Local\\Programs\\$name\\$name.exe\"" /f >/dev/null
registered() { [ -n "$(run_value "$name")" ]; }
registered || fail "no login value to remove"

[ -z "$(leftovers)" ] || fail "leftovers of an earlier uninstall: $(leftovers)"
# The silent uninstall as the entry gives it; the uninstaller's own file and
# the folder go a moment after it has ended.
# Verbatim, as the system runs it: from a batch file of that one line.
entry QuietUninstallString >"$work/uninstall.bat"
wine_run cmd /c "$(wine_run winepath -w "$work/uninstall.bat" 2>/dev/null | tr -d '\r')" >/dev/null
programs_gone() { [ "$programs_before" = there ] || [ ! -e "$users/AppData/Local/Programs" ]; }
gone() { [ ! -e "$folder" ] && [ ! -e "$shortcut" ] && [ -z "$(entry DisplayName)" ] && ! registered && programs_gone; }
within 20000 gone || fail "the uninstaller left: $(ls -a "$folder" 2>/dev/null) $( [ -e "$shortcut" ] && echo shortcut)" \
    "$( [ -n "$(entry DisplayName)" ] && echo entry) $(registered && echo "Run value") $(programs_gone || echo "the Programs folder")"
[ -z "$(leftovers)" ] || fail "the uninstaller left for the next start: $(leftovers)"
check_exits_cleanly "the uninstaller"
check_no_faults

# Installed again, then uninstalled as a person does from the list: the
# uninstall entry's command, its window's "Uninstall" and then "Close"
# (Return presses the default button). The uninstaller's own file and the
# folder go as its window closes.
wine_run "$installer" /S
within 20000 installed || fail "the second install put no program in $folder"
entry UninstallString >"$work/uninstall-by-hand.bat"
wine_run cmd /c "$(wine_run winepath -w "$work/uninstall-by-hand.bat" 2>/dev/null | tr -d '\r')" >/dev/null 2>&1 &
pid=$!
pids+=($pid)
window=""
find_window() { window=$(xdotool search --onlyvisible --name "^$name Uninstall" 2>/dev/null | head -1); [ -n "$window" ]; }
within 20000 find_window || fail "the uninstaller showed no window"
press_return() {
    xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
    xdotool key Return
}
press_return
files_gone() { [ ! -e "$folder/$name.exe" ] && [ -z "$(entry DisplayName)" ]; }
within 20000 files_gone || fail "the uninstaller's window did not uninstall on Return"
# Its last page waits for "Close"; the window may also have closed by itself.
sleep 1
if viewable "$window" 2>/dev/null; then press_return; fi
within 20000 gone || fail "the uninstaller left: $(ls -a "$folder" 2>/dev/null) $( [ -e "$shortcut" ] && echo shortcut)" \
    "$( [ -n "$(entry DisplayName)" ] && echo entry) $(programs_gone || echo "the Programs folder")"
[ -z "$(leftovers)" ] || fail "the uninstaller shown left for the next start: $(leftovers)"
check_exits_cleanly "the uninstaller shown"
check_no_faults
