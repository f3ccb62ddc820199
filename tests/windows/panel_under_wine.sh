#!/usr/bin/env bash
# The Windows panel under Wine on an X server with a window manager: the
# window maps with its shape and its small icon drawn for its size; the
# tray icon shows the emblem, and its menu opens on a right click and closes
# when another program is clicked; the close button hides the panel and a
# left click on the icon, a double-click or the menu's "Show" brings it back
# where it was; the settings menu switches the Run value on and off; "Exit"
# ends the program with code 0. The icon's menu is the system's own, an X
# window of the program as the framework's menus are. The tray is Wine's own
# notification area, a window as Windows' is: under Wine 8 clicks on an icon
# docked in an X tray host never reach Wine's icon (tray_docks_under_wine.sh
# shows the docking).
#   panel_under_wine.sh <Q5 Control Panel.exe> <build dir>
set -euo pipefail
app=$1
BUILD=$2

here=$(dirname "$0")
source "$here/lib/wine.bash"
source "$here/../program/lib/tray-menu.bash"
source "$here/lib/menus.bash"

background='#336699'
xsetroot -solid "$background"
start_panel_program "$app"
# The window's small icon is the program icon's own 16 px image, not its
# large one shrunk.
convert "$here/../../img_Source/icons/16x16.png" -depth 8 "rgba:$work/icon16.rgba"
small_icon() { /usr/bin/python3 "$here/lib/window_icon.py" "$main" "$work/icon16.rgba" 2>&1 | tail -1; }
[ "$(small_icon)" != none ] && [ "$(small_icon)" -le 2 ] ||
    fail "the window's 16 px icon is not the program's 16 px image: $(small_icon)"
icon=""
find_icon() { icon=$(xdotool search --onlyvisible --name "^Wine System Tray$" 2>/dev/null | head -1); [ -n "$icon" ]; }
within 10000 find_icon || fail "no tray window with the icon"
# The icon is the first in Wine's tray, at its left.
click_icon() {
    xdotool mousemove $(($(attr "$icon" "Absolute upper-left X") + 10)) $(($(attr "$icon" "Absolute upper-left Y") + 10))
    sleep 0.15
    xdotool "$@"
}
# The emblem is drawn: more than a few colours where the icon is.
icon_colours() {
    import -window root -crop "20x20+$(attr "$icon" "Absolute upper-left X")+$(attr "$icon" "Absolute upper-left Y")" \
        -format %k info: 2>/dev/null
}
emblem_drawn() { [ "$(icon_colours)" -gt 8 ]; }
within 5000 emblem_drawn || fail "the tray shows $(icon_colours) colours where the icon is: no emblem"

# --- the shape: the desktop shows through the corners, the body is drawn
settled() { [ "$(screen_pixel $((x + 290)) $((y + 150)))" != "$background" ]; }
x=$(attr "$main" "Absolute upper-left X")
y=$(attr "$main" "Absolute upper-left Y")
within 5000 settled || fail "the panel's body is not drawn: $(seen "$main")"
for corner in "2 2" "577 2" "2 297" "577 297"; do
    set -- $corner
    [ "$(screen_pixel $((x + $1)) $((y + $2)))" = "$background" ] ||
        fail "the window is not shaped: at $1,$2 of it the screen shows $(screen_pixel $((x + $1)) $((y + $2)))"
done

# Another Windows program, to turn to: Wine's foreground follows its own
# windows only.
wine_run notepad >/dev/null 2>&1 &
pids+=($!)
other=""
find_other() { other=$(xdotool search --onlyvisible --name "Notepad" 2>/dev/null | head -1); [ -n "$other" ]; }
within 15000 find_other || fail "notepad did not start"
xdotool windowsize "$other" 300 150 windowmove "$other" 20 600
work_elsewhere() {
    xdotool mousemove 120 650
    sleep 0.15
    xdotool click 1
    sleep 0.2
}

# --- the icon's menu: on the right button, and gone after a click elsewhere
for round in 1 2; do
    click_icon click 3
    within 3000 menu_shown || fail "a right click on the icon showed no menu (round $round)"
    work_elsewhere
    within 3000 no_menu || fail "the menu stayed after a click elsewhere (round $round)"
done

# --- the close button hides the panel; a left click on the icon, a
# double-click and the menu's "Show" each bring it back where it was, with
# no menu left open
click_panel() {
    xdotool mousemove --window "$main" "$1" "$2"
    sleep 0.15
    xdotool click 1
}
hidden() { ! viewable "$main"; }
for how in "left click" "double-click" "Show"; do
    click_panel 466 62
    within 3000 hidden || fail "the close button did not hide the panel (before the $how)"
    case $how in
        "left click") click_icon click 1 ;;
        "double-click") click_icon click --repeat 2 --delay 80 1 ;;
        Show)
            click_icon click 3
            within 3000 menu_shown || fail "no tray menu to show the panel with"
            choose 1
            ;;
    esac
    within 3000 viewable "$main" || fail "the $how did not bring the panel back"
    within 3000 no_menu || fail "a menu was open after the $how"
    [ "$(position "$main")" = "$x,$y" ] || fail "the $how put the panel at $(position "$main"), not $x,$y"
done

# --- the settings menu's one item switches the Run value on and off; the
# value holds the program's quoted path and the login argument
value_name="Q5 Control Panel"
wine_run reg delete "$run_key" /v "$value_name" /f >/dev/null 2>&1 || true
expected="\"$(wine_run winepath -w "$app" 2>/dev/null | tr -d '\r')\" --login"
run_data() { run_value "$value_name" || true; }
for want in on off on off; do
    click_panel 422 62
    within 3000 menu_shown || fail "the gear showed no menu (switching $want)"
    choose 1
    case $want in
        on) written() { [ "$(run_data)" = "$expected" ]; } ;;
        off) written() { [ -z "$(run_data)" ]; } ;;
    esac
    within 5000 written || fail "switching $want left the Run value as '$(run_data)' (expected ${want/off/none})"
    within 3000 no_menu || fail "the settings menu stayed after its item was chosen"
done

# --- Exit
click_icon click 3
within 3000 menu_shown || fail "no menu to exit with"
choose 2
check_exits_cleanly
check_no_faults
