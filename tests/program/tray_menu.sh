#!/usr/bin/env bash
# The tray icon on a desktop with a tray host (trayer): the icon is embedded
# at its full size; a plain left click drops "Show" and "Exit", a right click
# or a shift-click drops nothing; "Show" brings back the panel that "close"
# hid, at the same place, and the one that "min" minimised, even while
# another program has the focus; "Exit" ends the program with code 0 and
# nothing reported on the way out.
#   tray_menu.sh <app binary> <build dir>
set -euo pipefail
app=$1

source "$(dirname "$0")/lib/scratch.bash"
# No session bus, so no StatusNotifierItem: the desktop of this test offers
# only what the X server has.
unset DBUS_SESSION_BUS_ADDRESS
export XDG_RUNTIME_DIR=$work

source "$(dirname "$0")/lib/x11-checks.bash"

source "$(dirname "$0")/lib/tray-menu.bash"

click_panel() {
    xdotool mousemove --window "$main" "$1" "$2"
    sleep 0.1
    xdotool click 1
}

# --- a tray host, another program's window to work in, then the program
source "$(dirname "$0")/lib/trayer.bash"
start_trayer
panel=$trayer_window
xev -geometry 200x100+20+600 >/dev/null 2>&1 &
pids+=($!)

"$app" >"$work/app.log" 2>&1 &
pid=$!
pids+=($pid)

main="" icon=""
find_main() { main=$(windows_of_width 580 | head -1); [ -n "$main" ] && viewable "$main"; }
within 10000 find_main || fail "no panel window"
find_icon() { icon=$(windows_of_width 22 | head -1); [ -n "$icon" ]; }
within 5000 find_icon || fail "no tray icon window"

# --- the icon stands in the tray, at its full size
docked() {
    xwininfo -tree -id "$panel" | grep -q "$(printf '0x%x' "$icon")" && viewable "$icon" || return 1
    local host
    host=$(xwininfo -children -id "$icon" | sed -n 's/^ *Parent window id: \(0x[0-9a-f]*\).*/\1/p')
    [ "$(attr "$host" Width)" -ge 22 ]
}
within 5000 docked || fail "the icon is not embedded in the tray at its full size"

# --- "min" minimises, "Show" restores
for round in 1 2; do
    click_panel 444 67
    within 3000 iconic "$main" ||
        fail "min did not minimise the panel (round $round; $(seen "$main"))"
    work_elsewhere
    show_menu
    choose 1
    # Promptly: a window manager that holds a plain map back for focus theft
    # does restore it, but only seconds later.
    within 1200 normal "$main" ||
        fail "Show did not restore the minimised panel at once (round $round, $(menus | wc -l) menu(s) up; $(seen "$main"))"
    within 3000 viewable "$main" || fail "the restored panel is not on screen"
done

# --- "close" hides, "Show" brings the panel back where it was; twice, since
# a window manager's answer can depend on what came before
before=$(position "$main")
for round in 1 2; do
    click_panel 466 62
    within 3000 unmapped "$main" || fail "close did not hide the panel (round $round; $(seen "$main"))"
    viewable "$icon" || fail "the icon went with the panel"
    work_elsewhere
    show_menu
    [ "$(menus | wc -l)" -eq 1 ] || fail "more than one menu"
    choose 1
    within 1200 viewable "$main" || fail "Show did not bring back the hidden panel at once (round $round; $(seen "$main"))"
    within 3000 no_menu || fail "the menu stayed"
    after=$(position "$main")
    [ "$after" = "$before" ] || fail "the panel came back at $after, not $before"
done

# --- other clicks show nothing
click_icon click 3
sleep 0.6
no_menu || fail "a right click showed a menu"
click_icon keydown shift click 1 keyup shift
sleep 0.6
no_menu || fail "a shift-click showed a menu"

docked || fail "the icon lost its place in the tray"

# --- "Exit" quits like every other way of quitting
show_menu
choose 2
check_exits_cleanly
check_no_faults
echo "tray menu: ok"
