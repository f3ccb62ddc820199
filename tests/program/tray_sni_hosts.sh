#!/usr/bin/env bash
# The panel in real StatusNotifierItem hosts from Debian, on a private
# session bus: the watcher (status-notifier-watcher) and a GTK tray
# (gtk-sni-tray-standalone). The emblem shows in the tray; a left click on it
# drops the menu; its first item, "Show", brings back a panel hidden by its
# close button and restores a minimised one, even while another program has
# the focus; its second, "Exit", ends the program with code 0, and the icon
# leaves the tray.
#   tray_sni_hosts.sh <app binary> <build dir>
set -euo pipefail
app=$1

source "$(dirname "$0")/lib/scratch.bash"
pid=""

source "$(dirname "$0")/lib/x11-checks.bash"
source "$(dirname "$0")/lib/sni.bash"

start_session_bus
start_watcher

# A white bar, on which only the emblem's disc is dark.
gtk-sni-tray-standalone --top --end --color white >"$work/tray.log" 2>&1 &
tray=$!
pids+=("$tray")
bar=""
find_bar() {
    local w
    for w in $(xdotool search --onlyvisible --pid "$tray" 2>/dev/null || true); do
        [ "$(attr "$w" Width)" -ge 200 ] && bar=$w && return 0
    done
    return 1
}
within 10000 find_bar || fail "the tray did not come up"
within 10000 host_registered || fail "the tray did not register as a host"

# Dark pixels in the bar, from a picture of the whole screen: how many, and
# the middle of the box around them ("count x y").
emblem() {
    import -window root "$work/screen.png"
    convert "$work/screen.png" -crop "$(attr "$bar" Width)x$(attr "$bar" Height)+$(attr "$bar" "Absolute upper-left X")+$(attr "$bar" "Absolute upper-left Y")" \
        +repage -depth 8 rgb:- | python3 -c '
import sys
data = sys.stdin.buffer.read()
width = int(sys.argv[1])
xs, ys = [], []
for i in range(0, len(data), 3):
    if max(data[i:i + 3]) < 0x40:
        xs.append(i // 3 % width)
        ys.append(i // 3 // width)
if xs:
    print(len(xs), (min(xs) + max(xs)) // 2 + int(sys.argv[2]), (min(ys) + max(ys)) // 2 + int(sys.argv[3]))
else:
    print(0, 0, 0)
' "$(attr "$bar" Width)" "$(attr "$bar" "Absolute upper-left X")" "$(attr "$bar" "Absolute upper-left Y")"
}
emblem_shown() { read -r dark icon_x icon_y < <(emblem); [ "$dark" -ge 150 ]; }
emblem_gone() { read -r dark icon_x icon_y < <(emblem); [ "$dark" -eq 0 ]; }
emblem_gone || fail "dark pixels in the bar before the panel started"

# Another program to work in, then the panel.
xev -geometry 200x100+20+600 >/dev/null 2>&1 &
pids+=($!)
start_panel
within 5000 item_registered || fail "the item was not registered"
icon_x=0 icon_y=0 dark=0
within 10000 emblem_shown || fail "the emblem is not in the tray ($dark dark pixels)"
no_xembed_icon || fail "an XEmbed icon besides the item"

# The tray's menus: its mapped windows other than the bar and a 10 px
# helper window it keeps off screen.
menus() {
    local w
    for w in $(xdotool search --onlyvisible --pid "$tray" 2>/dev/null || true); do
        [ "$w" != "$bar" ] && [ "$(attr "$w" Width)" -gt 10 ] && echo "$w"
    done
    return 0
}
menu_shown() { [ -n "$(menus)" ]; }
no_menu() { [ -z "$(menus)" ]; }

show_menu() {
    xdotool mousemove "$icon_x" "$icon_y"
    sleep 0.15
    xdotool click 1
    within 3000 menu_shown || fail "a left click on the emblem showed no menu"
    [ "$(menus | wc -l)" -eq 1 ] || fail "more than one menu"
}

# Chooses an item of the shown menu: 1 is the upper half, 2 the lower.
choose() {
    local menu x y h
    menu=$(menus | head -1)
    x=$(( $(attr "$menu" "Absolute upper-left X") + $(attr "$menu" Width) / 2 ))
    h=$(attr "$menu" Height)
    y=$(( $(attr "$menu" "Absolute upper-left Y") + (2 * $1 - 1) * h / 4 ))
    xdotool mousemove "$x" "$y"
    sleep 0.3
    xdotool click 1
}

# --- "Show" brings back the hidden panel where it was
before=$(position "$main")
for round in 1 2; do
    close_panel
    within 3000 unmapped "$main" || fail "close did not hide the panel (round $round; $(seen "$main"))"
    emblem_shown || fail "the emblem went with the panel"
    work_elsewhere
    show_menu
    choose 1
    within 2000 viewable "$main" || fail "Show did not bring back the hidden panel (round $round; $(seen "$main"))"
    within 3000 no_menu || fail "the menu stayed"
    [ "$(position "$main")" = "$before" ] || fail "the panel came back at $(position "$main"), not $before"
done

# --- "Show" restores the minimised panel
for round in 1 2; do
    minimise_panel
    within 3000 iconic "$main" || fail "min did not minimise the panel (round $round; $(seen "$main"))"
    work_elsewhere
    show_menu
    choose 1
    within 1500 normal "$main" || fail "Show did not restore the minimised panel (round $round; $(seen "$main"))"
    within 3000 viewable "$main" || fail "the restored panel is not on screen"
done

# --- "Exit": code 0, the item unregistered, the emblem out of the tray
show_menu
choose 2
check_exits_cleanly
within 3000 item_unregistered || fail "the watcher still lists the item: $(registered_items)"
within 5000 emblem_gone || fail "the emblem stayed in the tray ($dark dark pixels)"
check_no_faults
echo "tray item in a GTK tray: ok"
