#!/usr/bin/env bash
# The Windows panel's tray icon under Wine on a desktop with an X tray host
# (trayer): Wine docks it there, at the host's size, and shows no tray window
# of its own. Under Wine 8 a docked icon shows only the host's background
# and a click on it never reaches Wine's icon window, so the emblem and the
# menu are tested in Wine's own tray (panel_under_wine.sh).
#   tray_docks_under_wine.sh <Q5 Control Panel.exe> <build dir>
set -euo pipefail
app=$1
BUILD=$2

here=$(dirname "$0")
source "$here/lib/wine.bash"

source "$here/../program/lib/trayer.bash"
start_trayer
panel=$trayer_window

start_panel_program "$app"

# Wine's icon window is a child of the host's socket for it.
icon=""
find_icon() {
    local w
    for w in $(tray_icons "$panel"); do
        xprop -id "$w" WM_CLASS 2>/dev/null | grep -q explorer.exe && icon=$w && return 0
    done
    return 1
}
within 10000 find_icon || fail "no icon docked in trayer: $(xwininfo -tree -id "$panel")"
[ "$(attr "$icon" Height)" -ge 20 ] || fail "the docked icon is $(attr "$icon" Width)x$(attr "$icon" Height)"
[ -z "$(xdotool search --onlyvisible --name '^Wine System Tray$' 2>/dev/null)" ] ||
    fail "Wine showed its own tray window although a tray host runs"

check_no_faults
