# Sourced after tray-menu.bash by the Windows program tests that open menus:
# under Wine a menu's drop shadow is made of windows of its own, so the menu
# is the largest of the program's mapped windows other than the panel.
menus() {
    local w
    for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null || true); do
        [ "$w" != "$main" ] && echo "$(($(attr "$w" Width 2>/dev/null || echo 0) * $(attr "$w" Height 2>/dev/null || echo 0))) $w"
    done 2>/dev/null | sort -rn | cut -d' ' -f2
    return 0
}
