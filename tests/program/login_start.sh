#!/usr/bin/env bash
# Started with --login on a desktop with a tray host (trayer), the panel
# comes up in the tray only: the icon docks and no panel window is mapped.
# The icon's "Show" brings the panel up, centred as a plain start places it;
# "Exit" ends the program with code 0.
#   login_start.sh <app binary> <build dir>
set -euo pipefail
app=$1

source "$(dirname "$0")/lib/scratch.bash"
# No session bus: the tray of this test is the X server's (XEmbed).
unset DBUS_SESSION_BUS_ADDRESS
export XDG_RUNTIME_DIR=$work
source "$(dirname "$0")/lib/x11-checks.bash"
source "$(dirname "$0")/lib/tray-menu.bash"
source "$(dirname "$0")/lib/trayer.bash"
start_trayer

"$app" --login >"$work/app.log" 2>&1 &
pid=$!
pids+=($pid)

main="" icon=""
find_icon() { icon=$(windows_of_width 22 | head -1); [ -n "$icon" ] && viewable "$icon"; }
within 10000 find_icon || fail "no tray icon on screen"
# The panel is set up before the icon; a late map would show within this.
sleep 1.5
[ -z "$(shown_panels)" ] || fail "the start with --login showed the panel ($(seen "$(shown_panels | head -1)"))"

show_menu
choose 1
find_main() { main=$(shown_panels | head -1); [ -n "$main" ]; }
within 3000 find_main || fail "Show did not bring the panel up"
read -r width height < <(xdpyinfo | sed -n 's/^ *dimensions: *\([0-9]*\)x\([0-9]*\) .*/\1 \2/p')
x=$(attr "$main" "Absolute upper-left X")
y=$(attr "$main" "Absolute upper-left Y")
off_centre_x=$((x + 290 - width / 2))
off_centre_y=$((y + 150 - height / 2))
[ "${off_centre_x#-}" -le 2 ] && [ "${off_centre_y#-}" -le 2 ] ||
    fail "the panel came up at $x,$y on a ${width}x$height screen, not centred"

show_menu
choose 2
check_exits_cleanly
check_no_faults
echo "login start: ok"
