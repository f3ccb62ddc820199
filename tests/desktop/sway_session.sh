#!/usr/bin/env bash
# The panel on a Wayland desktop: sway (headless, XWayland on) with waybar as
# its bar and tray. Run by run.sh as an ordinary user, in a folder of its own
# that holds the panel as "panel".
#   sway_session.sh <folder>
set -euo pipefail
dir=$1
source "$dir/lib/session.bash"
source "$dir/lib/sway.bash"

dbus-daemon --session --fork --print-address=3 --print-pid=4 3>"$work/bus.address" 4>"$work/bus.pid"
DBUS_SESSION_BUS_ADDRESS=$(cat "$work/bus.address")
export DBUS_SESSION_BUS_ADDRESS
pids+=("$(cat "$work/bus.pid")")

start_sway
start_pointer

# The panel first, then the bar: a bar that appears makes sway lay the
# workspace out again, and the panel must stay whole through that.
# Started by sway, as a user's launcher does; the wrapper keeps its status.
printf '#!/bin/sh\n"%s/panel" >>"%s/app.log" 2>&1\necho $? >"%s/app.status"\n' "$dir" "$dir" "$dir" >"$dir/run-panel"
chmod +x "$dir/run-panel"
swaymsg -q exec "$dir/run-panel"
within 20000 panel_view || fail "no panel window in sway's tree: $(swaymsg -t get_tree)"
check_floating_whole "at start"

pointer move 5 795
start_waybar ffffff
within 20000 item_in_waybar || fail "waybar did not list the panel's item: $(cat "$dir/waybar.log")"
within 10000 icon_legible || fail "no legible emblem in the white bar: $(bar_icon)"
cp "$dir/bar.png" "$dir/bar-light.png"
check_floating_whole "after the bar appeared"

# The drag: sway places floating X11 windows itself and puts one that asks
# to move back in the middle, so the panel's own drag cannot move it here;
# sway's own move does (the floating modifier and a drag, or "move absolute position").
# The drag must leave the panel whole where sway keeps it.
read -r x y _ <<<"$(view_rect)"
drag $((x + 16)) $((y + 150)) 120 70
check_floating_whole "after a drag"
swaymsg -q '[title="^Q5 Control Panel$"]' move absolute position 200 150
moved() { [ "$(view_rect | cut -d' ' -f1,2)" = "200 150" ]; }
within 5000 moved || fail "sway's move did not move the panel to 200,150: $(view_rect)"
check_floating_whole "after sway moved it"

# close hides the panel; the tray's "Show" brings it back (where sway puts a
# window that appears: in the middle).
read -r x y _ <<<"$(view_rect)"
click $((x + 466)) $((y + 62))
within 5000 no_panel_view || fail "close did not hide the panel"
choose_in_tray_menu 1
within 10000 panel_view || fail "Show did not bring the panel back"
check_floating_whole "after Show"

# min: sway has no minimised state, so the panel goes to the tray as with
# close, and "Show" brings it back.
read -r x y _ <<<"$(view_rect)"
click $((x + 444)) $((y + 67))
within 5000 no_panel_view || fail "min left the panel on screen: $(swaymsg -t get_tree | grep -c floating_con) floating"
choose_in_tray_menu 1
within 10000 panel_view || fail "Show did not bring the panel back after min"

# A dark bar (waybar's own default is dark): the item is registered again with
# the new bar's watcher, and legible there too.
stop_waybar
pointer move 5 795
start_waybar 2b303b
within 20000 item_in_waybar || fail "the new waybar did not list the panel's item: $(cat "$dir/waybar.log")"
within 10000 icon_legible || fail "no legible emblem in the dark bar: $(bar_icon)"
cp "$dir/bar.png" "$dir/bar-dark.png"

# Exit ends the program with code 0.
choose_in_tray_menu 2
ended_panel() { [ -s "$dir/app.status" ]; }
within 10000 ended_panel || fail "Exit did not end the program"
[ "$(cat "$dir/app.status")" = 0 ] || fail "the program ended with status $(cat "$dir/app.status")"
check_no_faults
echo "PASS: sway and waybar"
