#!/usr/bin/env bash
# The panel on GNOME Shell as an X11 window manager and compositor, in a
# private Xvfb, with the AppIndicator extension as its tray. Run by run.sh as
# an ordinary user, in a folder of its own that holds the panel as "panel".
#   gnome-x11_session.sh <folder>
set -euo pipefail
dir=$1
source "$dir/lib/session.bash"
source "$dir/lib/gnome.bash"

# The pointer is the X server's, moved by XTest; pictures are the root
# window's, which the compositor paints.
screenshot() { import -window root "$1"; }
rest() { xdotool mousemove "$1" "$2"; }
click_with() {
    xdotool mousemove "$2" "$3"
    sleep 0.1
    xdotool mousedown "$1"
    sleep 0.05
    xdotool mouseup "$1"
}
click() { click_with 1 "$1" "$2"; }

gnome_folders
export XDG_SESSION_TYPE=x11
start_buses
configure_shell

start_xvfb "$screen_w" "$screen_h"

began=$(date +%s%3N)
gnome-shell --x11 --sm-disable >"$dir/shell.log" 2>&1 &
pids+=("$!")
within 12000 shell_ready || fail "GNOME Shell did not come up: $(tail -20 "$dir/shell.log")"
echo "GNOME Shell up in $(($(date +%s%3N) - began)) ms"
rest 5 $((screen_h - 5))

run_checks
echo "PASS: GNOME Shell on X11 with the AppIndicator extension"
