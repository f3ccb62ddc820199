# Shared by the Wayland desktop scripts: sway headless with XWayland, its
# tree, screenshots with grim, and a pointer driven through sway's seat.
# Expects $dir (the session's folder) and x11-checks.bash (fail, within).

background=336699

start_sway() {
    cat >"$dir/sway.conf" <<CONF
output HEADLESS-1 resolution 1280x800 position 0 0 bg #$background solid_color
xwayland enable
CONF
    cat >"$dir/waybar.json" <<'CONF'
{ "layer": "top", "position": "top", "height": 30, "modules-right": ["tray"],
  "tray": { "icon-size": 22, "spacing": 4 } }
CONF

    WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
        sway -c "$dir/sway.conf" >"$dir/sway.log" 2>&1 &
    pids+=("$!")
    sway_socket() { SWAYSOCK=$(ls "$dir"/sway-ipc.*.sock 2>/dev/null | head -1) && [ -n "$SWAYSOCK" ]; }
    within 20000 sway_socket || fail "sway did not start: $(cat "$dir/sway.log")"
    export SWAYSOCK
    within 10000 swaymsg -q -t get_version || fail "sway does not answer: $(cat "$dir/sway.log")"
    WAYLAND_DISPLAY=$(basename "$(ls "$dir"/wayland-* | grep -v lock | head -1)")
    export WAYLAND_DISPLAY
}

# The panel's view in sway's tree: "x y width height border floating", where
# floating is 1 for a floating view.
view_rect() { swaymsg -t get_tree | python3 "$dir/program/lib/wm_tree.py" name "Q5 Control Panel"; }
panel_view() { view_rect >/dev/null; }
no_panel_view() { ! panel_view; }

# waybar as the bar, in the colour given (RRGGBB), and gone again.
waybar_pid=""
start_waybar() {
    echo "window#waybar { background: #$1; } * { font-size: 12px; }" >"$dir/waybar.css"
    waybar -c "$dir/waybar.json" -s "$dir/waybar.css" >>"$dir/waybar.log" 2>&1 &
    waybar_pid=$!
    pids+=("$waybar_pid")
}
stop_waybar() {
    kill "$waybar_pid" 2>/dev/null || true
    wait "$waybar_pid" 2>/dev/null || true
}

# The icon in the bar, found as what is not the bar's colour, with the pointer
# out of the way: "x y width height legible-pixels best-ratio bar-colour"
# (contrast.py icon), nothing while the bar is bare.
bar_icon() {
    grim -g "0,0 1280x30" "$dir/bar.png"
    python3 "$dir/lib/contrast.py" icon "$dir/bar.png" 0 0 1280 30
}
# At least 40 of its pixels stand out from the bar by 3:1.
icon_legible() {
    local count
    read -r _ _ _ _ count _ <<<"$(bar_icon)"
    [ "${count:-0}" -ge 40 ]
}
item_in_waybar() {
    gdbus call --session --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher \
        --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher RegisteredStatusNotifierItems \
        2>/dev/null | grep -q StatusNotifierItem
}

# Floating at 580 by 300 with no border or title from sway, transparent at
# its corners, and painted all over its body; given a few seconds to paint.
floating_whole() {
    local rect x y w h border floating
    verdict="no panel view"
    rect=$(view_rect) || return 1
    read -r x y w h border floating <<<"$rect"
    verdict="the panel is tiled: $rect"
    [ "$floating" = 1 ] || return 1
    verdict="the panel is ${w}x$h, not 580x300"
    [ "$w $h" = "580 300" ] || return 1
    verdict="sway draws a border ($border) around the panel"
    [ "$border" = csd ] || return 1
    grim "$dir/screen.png"
    verdict=$(python3 "$dir/lib/panel_whole.py" "$dir/screen.png" "$x" "$y" "$background")
    [ "$verdict" = whole ]
}

# The pointer: a virtual one on sway's seat (pointer.c), since the headless
# compositor has no input devices.
start_pointer() {
    coproc POINTER { "$dir/pointer" 2>>"$dir/pointer.log"; }
    local answer
    read -r -t 10 answer <&"${POINTER[0]}" && [ "$answer" = ready ] ||
        fail "no virtual pointer: $(cat "$dir/pointer.log")"
    pids+=("$POINTER_PID")
}
pointer() {
    local answer
    echo "$*" >&"${POINTER[1]}"
    read -r -t 10 answer <&"${POINTER[0]}" && [ "$answer" = ok ] || fail "the pointer did not take \"$*\""
}

click() {
    pointer move "$1" "$2"
    sleep 0.1
    pointer press
    sleep 0.05
    pointer release
}

# drag X Y DX DY, in steps as a hand moves.
drag() {
    pointer move "$1" "$2"
    sleep 0.1
    pointer press
    local i
    for i in 1 2 3 4 5 6 7 8 9 10; do
        pointer move $(($1 + $3 * i / 10)) $(($2 + $4 * i / 10))
        sleep 0.05
    done
    sleep 0.1
    pointer release
}

# Opens the emblem's menu with a left click and chooses its Nth item of two.
# The menu is found as the light pixels the click brought on screen near the
# emblem: not the emblem and the pointer on it, not the item's dark tooltip,
# which the pointer resting there can show or hide, nor the panel farther
# down.
choose_in_tray_menu() {
    local ix iy iw ih ex ey
    # The pointer out of the bar first: it is not the bar's colour either.
    pointer move 5 795
    sleep 0.2
    read -r ix iy iw ih _ <<<"$(bar_icon)"
    [ -n "$ix" ] || fail "no emblem in the bar to click"
    ex=$((ix + iw / 2)) ey=$((iy + ih / 2))
    # The pointer rests on the emblem first, so that only the menu differs.
    pointer move "$ex" "$ey"
    sleep 0.5
    grim "$dir/before.png"
    click "$ex" "$ey"
    menu=""
    menu_box() {
        grim "$dir/after.png"
        menu=$(python3 "$dir/lib/contrast.py" menu "$dir/before.png" "$dir/after.png" "$ex" "$ey" light)
        [ -n "$menu" ]
    }
    within 5000 menu_box || fail "the emblem's click opened no menu"
    local mx my mw mh
    read -r mx my mw mh <<<"$menu"
    click $((mx + mw / 2)) $((my + mh * (2 * $1 - 1) / 4))
}
