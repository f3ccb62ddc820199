#!/usr/bin/env bash
# Started as the Run value starts it at login, the Windows panel comes up in
# the tray only: its icon is there and no panel window is mapped, and there
# is no taskbar entry to flash. A left click on the icon shows the panel,
# centred as a plain start places it; closed, it hides again, and "Exit"
# ends the program with code 0.
#   login_start_under_wine.sh <Q5 Control Panel.exe> <build dir>
set -euo pipefail
app=$1
BUILD=$2

here=$(dirname "$0")
source "$here/lib/wine.bash"
source "$here/../program/lib/tray-menu.bash"
source "$here/lib/menus.bash"

# What the settings menu writes into the Run key (panel_under_wine.sh checks
# the value itself).
"$wine_sh" "$app" --login >"$work/app.log" 2>&1 &
pid=$!
pids+=($pid)
main=""
icon=""
find_icon() { icon=$(xdotool search --onlyvisible --name "^Wine System Tray$" 2>/dev/null | head -1); [ -n "$icon" ]; }
within 20000 find_icon || fail "the start at login showed no tray icon"
icon_colours() {
    import -window root -crop "20x20+$(attr "$icon" "Absolute upper-left X")+$(attr "$icon" "Absolute upper-left Y")" \
        -format %k info: 2>/dev/null
}
emblem_drawn() { [ "$(icon_colours)" -gt 8 ]; }
within 10000 emblem_drawn || fail "the tray shows $(icon_colours) colours where the icon is: no emblem"

# The panel is set up by the time the icon is drawn; give a late map time to
# show, then none of the program's windows of the panel's size is on screen.
sleep 2
[ -z "$(shown_panels)" ] || fail "the start at login showed the panel ($(seen "$(shown_panels | head -1)"))"
kill -0 "$pid" 2>/dev/null || fail "the start at login ended"

click_icon() {
    xdotool mousemove $(($(attr "$icon" "Absolute upper-left X") + 10)) $(($(attr "$icon" "Absolute upper-left Y") + 10))
    sleep 0.15
    xdotool "$@"
}
click_icon click 1
find_main() { main=$(shown_panels | head -1) && [ -n "$main" ]; }
within 5000 find_main || fail "a left click on the icon did not show the panel"

# Centred on the screen, as a plain start places it.
screen=$(xdpyinfo | sed -n 's/^ *dimensions: *\([0-9]*\)x\([0-9]*\) .*/\1 \2/p')
set -- $screen
x=$(attr "$main" "Absolute upper-left X")
y=$(attr "$main" "Absolute upper-left Y")
centred() { [ $((x + 290 - $1 / 2)) -ge -2 ] && [ $((x + 290 - $1 / 2)) -le 2 ] &&
    [ $((y + 150 - $2 / 2)) -ge -2 ] && [ $((y + 150 - $2 / 2)) -le 2 ]; }
centred "$1" "$2" || fail "the panel came up at $x,$y on a $1x$2 screen, not centred"

# Closed, it hides again; "Exit" from the icon's menu ends it.
xdotool mousemove --window "$main" 466 62
sleep 0.15
xdotool click 1
hidden() { ! viewable "$main"; }
within 3000 hidden || fail "the close button did not hide the panel"
click_icon click 3
within 3000 menu_shown || fail "no tray menu to exit with"
choose 2
check_exits_cleanly
check_no_faults
echo "ok"
