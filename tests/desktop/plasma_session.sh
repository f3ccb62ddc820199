#!/usr/bin/env bash
# The panel on KDE Plasma 5 (X11): kwin_x11 compositing, plasmashell's
# first-run layout with its System Tray, kded5's StatusNotifierWatcher and
# xembedsniproxy, as a session has them, in a private Xvfb. Run by run.sh as
# an ordinary user, in a folder of its own that holds the panel as "panel".
#   plasma_session.sh <folder>
set -euo pipefail
dir=$1
source "$dir/lib/session.bash"
source "$dir/lib/plasma.bash"
bus_pid=""
end_session() { end_plasma; }

# What the user sees go wrong without the session being spoilt for the next
# steps is told at the end, all of it.
faults=()
fault() {
    echo "FAULT: $*" >&2
    faults+=("$*")
}

# The icon that came into the tray between screenshot BEFORE (tray at
# BEFORE_RECT) and now, legible on the panel: at least 40 of its pixels at 3:1
# against the panel. Sets $icon and keeps the tray's picture as tray-THEME.png.
check_icon_legible() {
    local theme=$1 before=$2 after_rect x y w h count best bar
    grown_from=$3
    within 5000 tray_grown || {
        shot failed-tray
        fail "the tray did not make room for the item ($theme panel): at $(tray_rect), was $grown_from;" \
            "the watcher lists $(watcher_call RegisteredStatusNotifierItems | tr '\n' ' ')"
    }
    after_rect=$(tray_rect)
    pointer_away
    still_shot "after-$theme" "$after_rect"
    icon=$(new_icon_box "$before" "after-$theme" "$grown_from" "$after_rect")
    [ -n "$icon" ] || fail "no single icon came into the tray ($theme panel)"
    read -r x y w h <<<"$icon"
    read -r count best bar <<<"$(python3 "$dir/lib/contrast.py" legible "$dir/after-$theme.png" \
        $((x - 3)) $((y - 3)) $((w + 6)) $((h + 6)))"
    convert "$dir/after-$theme.png" -crop "$(awk '{ printf "%dx%d+%d+%d", $3 + 40, $4 + 16, $1 - 20, $2 - 8 }' <<<"$after_rect")" \
        +repage "$dir/tray-$theme.png"
    echo "icon on the $theme panel (#$bar): ${w}x$h at $x,$y, $count pixels at 3:1 or better, best $best:1"
    [ "$count" -ge 40 ] || fault "the icon is not legible on the $theme panel (#$bar): $count pixels at 3:1, best $best:1"
}
tray_width() { tray_rect | cut -d' ' -f3; }
tray_grown() { local w; w=$(tray_width) && [ -n "$w" ] && [ "$w" -gt "$(cut -d' ' -f3 <<<"$grown_from")" ]; }
tray_back() { [ "$(tray_width)" = "$(cut -d' ' -f3 <<<"$before_rect")" ]; }

start=$(date +%s)
install_entry "$HOME/.local/share"
start_plasma
echo "Plasma up in $(($(date +%s) - start)) s"

# --- the panel starts: centred, whole, and its icon in the tray
pointer_away
before_rect=$(tray_rect)
still_shot before-light "$before_rect"
start_panel
centred() { [ "$(position "$main")" = 350,250 ]; }
within 2000 centred || fail "the panel opened at $(position "$main"), not centred at 350,250: $(xprop -id "$main" WM_NORMAL_HINTS)"
check_floating_whole "at start"
within 10000 item_listed || fail "the watcher does not list the item: $(watcher_call RegisteredStatusNotifierItems)"
check_icon_legible light before-light "$before_rect"
check_identity before-light

# --- the panel's own drag moves it; close hides it, and the icon's left
# click (Activate) and its menu's "Show" bring it back where it was.
xdotool mousemove 366 400 mousedown 1
for step in 1 2 3 4 5 6; do xdotool mousemove $((366 - 150 * step / 6)) $((400 - 120 * step / 6)); sleep 0.05; done
xdotool mouseup 1
pointer_away
dragged() { [ "$(position "$main")" = 200,130 ]; }
within 3000 dragged || fail "the drag left the panel at $(position "$main"), not 200,130"
check_floating_whole "after a drag"

close_panel() { xdotool mousemove $((200 + 466)) $((130 + 62)) click 1; pointer_away; }
close_panel
within 5000 unmapped "$main" || fail "close did not hide the panel: $(seen "$main")"
click_icon
within 5000 viewable "$main" || fail "the icon's left click did not bring the panel back: $(seen "$main")"
check_floating_whole "after the icon's click"
dragged || fail "the icon's click brought the panel back at $(position "$main"), not where it was"

close_panel
within 5000 unmapped "$main" || fail "close did not hide the panel the second time: $(seen "$main")"
choose_in_item_menu 1
within 5000 viewable "$main" || fail "Show did not bring the panel back: $(seen "$main")"
check_floating_whole "after Show"
dragged || fail "Show brought the panel back at $(position "$main"), not where it was"

# --- min minimises; "Show" restores
xdotool mousemove $((200 + 444)) $((130 + 67)) click 1
pointer_away
within 5000 iconic "$main" || fail "min did not minimise the panel: $(seen "$main")"
choose_in_item_menu 1
within 5000 viewable "$main" || fail "Show did not restore the minimised panel: $(seen "$main")"
check_floating_whole "after Show from minimised"

# --- the watcher gone, with it the item from the tray: close must leave the
# panel where the user can reach it. Meanwhile the desktop turns dark, so
# that the item comes back into a dark panel.
kded_module unloadModule || fail "kded5 did not unload the watcher"
within 5000 watcher_gone || fail "the watcher's name stayed"
within 5000 tray_back || fail "the tray kept the item's place without a watcher: $(tray_rect), was $before_rect"
plasma-apply-desktoptheme breeze-dark >>"$dir/theme.log" 2>&1
dark_rect=$(tray_rect)
panel_dark() { dark "$(pixel_at "$(cut -d' ' -f1 <<<"$dark_rect")" $((screen_h - 2)))"; }
within 10000 panel_dark || fail "the Breeze Dark theme did not darken the panel: #$(pixel_at "$(cut -d' ' -f1 <<<"$dark_rect")" $((screen_h - 2)))"
still_shot before-dark "$dark_rect"

close_panel
# Staying on screen will do; leaving it, only minimised.
left_screen() { ! viewable "$main"; }
if within 3000 left_screen; then
    within 2000 iconic "$main" || fault "close hid the panel with no item in the tray to bring it back: $(seen "$main")"
fi

kded_module loadModule || fail "kded5 did not load the watcher again"
within 10000 item_listed || fail "the item was not listed again: $(watcher_call RegisteredStatusNotifierItems)"
check_icon_legible dark before-dark "$dark_rect"
if ! viewable "$main"; then
    choose_in_item_menu 1
    within 5000 viewable "$main" || fail "Show did not bring the panel back after the watcher returned: $(seen "$main")"
fi
check_floating_whole "on the dark desktop"
dragged || fail "the panel came back at $(position "$main"), not where it was"

# --- Exit ends the program with status 0
choose_in_item_menu 2
check_exits_cleanly
check_no_faults
[ ${#faults[@]} -eq 0 ] || fail "$(printf '%s\n' "${faults[@]}")"
echo "PASS: KDE Plasma"
