# Shared by the scripts that use the panel's own tray icon (XEmbed): the
# program's windows, the icon's menu, and choosing in it. Expects $pid, $main
# and $icon, and x11-checks.bash.

# The program's windows of the given width, mapped or not.
windows_of_width() {
    local w
    for w in $(xdotool search --pid "$pid" 2>/dev/null || true); do
        [ "$(attr "$w" Width)" = "$1" ] && echo "$w"
    done
}

# The program's panel windows that are on screen.
shown_panels() {
    local w
    for w in $(windows_of_width 580); do
        viewable "$w" && echo "$w"
    done
    return 0
}

# The program's mapped windows other than the panel and the icon: its menus.
menus() {
    local w
    for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null || true); do
        [ "$w" != "$main" ] && [ "$w" != "$icon" ] && echo "$w"
    done
    return 0
}
menu_shown() { [ -n "$(menus)" ]; }
no_menu() { [ -z "$(menus)" ]; }

click_icon() {
    local x y
    x=$(( $(attr "$icon" "Absolute upper-left X") + $(attr "$icon" Width) / 2 ))
    y=$(( $(attr "$icon" "Absolute upper-left Y") + $(attr "$icon" Height) / 2 ))
    # Not synced: xdotool then waits many seconds if the pointer is there.
    xdotool mousemove "$x" "$y"
    sleep 0.15
    xdotool "$@"
}

# The shown menu's window, place and size. Under load a menu can be mapped
# before it has its size: it is chosen from once these have held still.
menu_geometry() {
    local m
    m=$(menus | head -1)
    [ -n "$m" ] && echo "$m $(attr "$m" "Absolute upper-left X") $(attr "$m" "Absolute upper-left Y")" \
        "$(attr "$m" Width) $(attr "$m" Height)"
}
menu_still() {
    local before
    before=$(menu_geometry) || return 1
    sleep 0.1
    [ "$(menu_geometry)" = "$before" ]
}

# Chooses an item of the shown menu: 1 is the upper half, 2 the lower.
choose() {
    local menu x y h
    within 3000 menu_still || fail "no menu held still to choose item $1 from"
    menu=$(menus | head -1)
    x=$(( $(attr "$menu" "Absolute upper-left X") + $(attr "$menu" Width) / 2 ))
    h=$(attr "$menu" Height)
    y=$(( $(attr "$menu" "Absolute upper-left Y") + (2 * $1 - 1) * h / 4 ))
    xdotool mousemove "$x" "$y"
    # The menu ignores a release within its first quarter second.
    sleep 0.4
    xdotool mousedown 1
    sleep 0.1
    xdotool mouseup 1
}

show_menu() {
    click_icon click 1
    within 3000 menu_shown || fail "a plain left click showed no menu"
}
