#!/usr/bin/env bash
# The panel under i3, a tiling window manager, with a compositor and i3bar's
# tray: the panel floats at 580 by 300 with no border or title from i3,
# painted whole with transparent corners; the drag moves it; its icon docks
# in i3bar, whose menu brings back the panel that close hid, where it was.
# i3 has no minimised state, so min hides the panel to the tray as close
# does. Exit ends the program with code 0.
#   desktop_i3.sh <app binary> <build dir>
set -euo pipefail
app=$1
here=$(cd "$(dirname "$0")" && pwd)

# A server of its own, run by i3.
if [ -z "${Q5_I3_CONFIG:-}" ]; then
    config=$(mktemp)
    trap 'rm -f "$config"' EXIT
    cat >"$config" <<'CONF'
# i3 config file (v4)
font pango:monospace 8
bar {
    position top
    status_command sh -c 'echo q5; exec sleep 600'
    tray_output screen
}
CONF
    status=0
    env Q5_I3_CONFIG="$config" Q5_USE_DISPLAY=0 Q5_WINDOW_MANAGER="i3 -c $config" \
        "$here/../../tools/with-display.sh" bash "$0" "$@" || status=$?
    exit $status
fi

source "$here/lib/scratch.bash"
unset DBUS_SESSION_BUS_ADDRESS
export XDG_RUNTIME_DIR=$work
source "$here/lib/x11-checks.bash"
source "$here/lib/tray-menu.bash"

xcompmgr >/dev/null 2>&1 &
pids+=($!)
bar=""
find_bar() { bar=$(xdotool search --class i3bar 2>/dev/null | head -1); [ -n "$bar" ]; }
within 10000 find_bar || fail "i3bar did not start"

"$app" >"$work/app.log" 2>&1 &
pid=$!
pids+=($pid)

main="" icon=""
find_main() { main=$(windows_of_width 580 | head -1); [ -n "$main" ] && viewable "$main"; }
within 10000 find_main || fail "no panel window"
# The icon: the program's window that carries the embedding protocol's info.
find_icon() {
    local w
    for w in $(xdotool search --pid "$pid" 2>/dev/null || true); do
        xprop -id "$w" _XEMBED_INFO 2>/dev/null | grep -q = && icon=$w && return 0
    done
    return 1
}
within 5000 find_icon || fail "no tray icon window"
docked() { viewable "$icon" && xwininfo -tree -root | grep -q "$(printf '0x%x' "$icon")" && [ "$(attr "$icon" "Absolute upper-left Y")" -lt 25 ]; }
within 5000 docked || fail "the icon is not in i3bar: $(xwininfo -id "$icon" | tr -s ' ' | tr '\n' ' ')"

# i3's view of the window.
con() { i3-msg -t get_tree | python3 "$here/lib/wm_tree.py" window "$main"; }

# Floating at 580 by 300 with no border, transparent at its corners (the
# compositor's backdrop shows there) and painted all over its body.
verdict=""
floating_whole() {
    local rect x y w h border floating
    verdict="i3 does not know the panel"
    rect=$(con) || return 1
    read -r x y w h border floating <<<"$rect"
    verdict="the panel is tiled or framed: $rect"
    [ "$floating $w $h $border" = "1 580 300 none" ] || return 1
    import -window root "$work/screen.png"
    verdict=$(convert "$work/screen.png" -depth 8 rgb:- | python3 -c '
import sys
data = sys.stdin.buffer.read()
x0, y0 = int(sys.argv[1]), int(sys.argv[2])
def at(x, y):
    i = ((y0 + y) * 1280 + x0 + x) * 3
    return data[i:i + 3]
backdrop = data[(790 * 1280 + 5) * 3:(790 * 1280 + 5) * 3 + 3]
corners = [at(x, y) for x, y in ((2, 2), (577, 2), (2, 297), (577, 297))]
if any(c != backdrop for c in corners):
    print("corners not transparent:", [c.hex() for c in corners], "backdrop", backdrop.hex()); sys.exit()
holes = sum(1 for y in range(60, 241, 5) for x in range(110, 471, 5) if at(x, y) == backdrop)
print("not painted whole: %d holes" % holes if holes else "whole")' "$(position "$main" | cut -d, -f1)" "$(position "$main" | cut -d, -f2)")
    [ "$verdict" = whole ]
}
check_floating_whole() { within 5000 floating_whole || fail "$verdict ($1)"; }
check_floating_whole "at start"

click_panel() {
    xdotool mousemove --window "$main" "$1" "$2"
    sleep 0.1
    xdotool click 1
}

# --- the drag, from a bare point left of the veil
read -r x y _ <<<"$(con)"
xdotool mousemove $((x + 16)) $((y + 150))
sleep 0.1
xdotool mousedown 1
for i in 1 2 3 4 5 6 7 8 9 10; do
    xdotool mousemove $((x + 16 + 12 * i)) $((y + 150 + 7 * i))
    sleep 0.05
done
xdotool mouseup 1
moved() { [ "$(con | cut -d' ' -f1,2)" = "$((x + 120)) $((y + 70))" ]; }
within 5000 moved || fail "the drag did not move the panel by 120,70: from $x,$y to $(con)"
check_floating_whole "after the drag"

# --- close and min hide the panel; Show brings it back where it was
before=$(position "$main")
same_place() { [ "$(position "$main")" = "$before" ]; }
for button in "466 62" "444 67"; do
    click_panel $button
    within 3000 unmapped "$main" || fail "the button at $button left the panel on screen: $(seen "$main")"
    iconic "$main" && fail "the panel was minimised, which i3 does not show"
    work_elsewhere
    show_menu
    choose 1
    within 3000 viewable "$main" || fail "Show did not bring the panel back: $(seen "$main")"
    # i3 puts a window that comes back one frame's width off; the panel
    # moves back at once.
    within 2000 same_place || fail "the panel came back at $(position "$main"), not $before"
    check_floating_whole "after Show"
done

# --- Exit
show_menu
choose 2
check_exits_cleanly
check_no_faults
echo "i3: ok"
