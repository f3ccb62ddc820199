# Shared by the GNOME Shell lanes (X11 and Wayland): the session's folders,
# buses and settings, the AppIndicator extension as the tray, the panel's
# window, and the checks both lanes make by pointer and pixels. Expects
# $dir (the session's folder), $work, $pids, x11-checks.bash (fail, within),
# and from the lane: screenshot FILE, click X Y, click_with BUTTON X Y and
# rest X Y (the pointer).

background=336699
extension=ubuntu-appindicators@ubuntu.com
screen_w=1280
screen_h=800

gnome_folders() {
    export HOME=$dir XDG_RUNTIME_DIR=$dir XDG_CONFIG_HOME=$dir/config XDG_DATA_HOME=$dir/data \
        XDG_CACHE_HOME=$dir/cache XDG_CURRENT_DESKTOP=GNOME
    mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME/gnome-shell" "$XDG_CACHE_HOME"
    # The one-time notice about screen locking would cover the desktop.
    touch "$XDG_DATA_HOME/gnome-shell/lock-warning-shown"
    install_entry "$XDG_DATA_HOME"
}

bus_call() { gdbus call --session --timeout 3 "$@" 2>&1; }
has_owner() {
    bus_call --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.NameHasOwner "$1" | grep -q true
}
no_owner() { ! has_owner "$1"; }

# A session bus of the session's own, and a stand-in for the system bus:
# the shell asks logind there and stops at start when nothing answers; on
# this one nothing owns logind's name, so its calls fail and it carries on.
start_buses() {
    local out
    out=$(dbus-daemon --session --fork --print-address=1 --print-pid=1)
    DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$out")
    pids+=("$(sed -n 2p <<<"$out")")
    cat >"$dir/system-bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <listen>unix:path=$dir/system-bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
  </policy>
</busconfig>
CONF
    out=$(dbus-daemon --config-file="$dir/system-bus.conf" --fork --print-address=1 --print-pid=1)
    DBUS_SYSTEM_BUS_ADDRESS=$(sed -n 1p <<<"$out")
    pids+=("$(sed -n 2p <<<"$out")")
    export DBUS_SESSION_BUS_ADDRESS DBUS_SYSTEM_BUS_ADDRESS
    unset AT_SPI_BUS_ADDRESS
}

# The user's settings, kept by dconf under the session's folder: the tray
# extension on, no animations (a menu is where it ends up at once), a plain
# background to tell the panel's transparent corners by, no welcome tour and
# no screen lock during the run.
configure_shell() {
    local schema key value
    while read -r schema key value; do
        gsettings set "$schema" "$key" "$value" || fail "gsettings set $schema $key $value"
    done <<SETTINGS
org.gnome.shell enabled-extensions ['$extension']
org.gnome.shell welcome-dialog-last-shown-version '999'
org.gnome.desktop.interface enable-animations false
org.gnome.desktop.interface enable-hot-corners false
org.gnome.desktop.background picture-uri ''
org.gnome.desktop.background picture-uri-dark ''
org.gnome.desktop.background picture-options 'none'
org.gnome.desktop.background color-shading-type 'solid'
org.gnome.desktop.background primary-color '#$background'
org.gnome.desktop.session idle-delay 0
org.gnome.desktop.screensaver lock-enabled false
SETTINGS
}

watcher_up() { has_owner org.kde.StatusNotifierWatcher; }
watcher_gone() { no_owner org.kde.StatusNotifierWatcher; }

# The shell starts in the overview; the desktop is what a returning user sees.
# Up once it answers, the extension's watcher has its name, the overview is
# gone and the background is painted.
shell_ready() {
    has_owner org.gnome.Shell && watcher_up || return 1
    bus_call --dest org.gnome.Shell --object-path /org/gnome/Shell \
        --method org.freedesktop.DBus.Properties.Set org.gnome.Shell OverviewActive '<false>' >/dev/null
    bus_call --dest org.gnome.Shell --object-path /org/gnome/Shell \
        --method org.freedesktop.DBus.Properties.Get org.gnome.Shell OverviewActive | grep -q false || return 1
    screenshot "$dir/desktop.png" && [ "$(colour_at "$dir/desktop.png" 640 500)" = "$background" ]
}

# The colour (RRGGBB) of one pixel of a screenshot.
colour_at() {
    convert "$1" -crop "1x1+$2+$3" +repage -depth 8 rgb:- | od -An -tx1 | tr -d ' \n'
}

# The top bar's height: the rows from the top down to the first that shows
# the desktop's colour in the middle of the screen's left half.
bar_height() {
    convert "$dir/desktop.png" -crop "1x100+320+0" +repage -depth 8 rgb:- | python3 -c '
import sys
data = sys.stdin.buffer.read()
bg = bytes.fromhex(sys.argv[1])
print(next(i // 3 for i in range(0, len(data), 3) if data[i:i + 3] == bg))' "$background"
}

registered_items() {
    bus_call --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher \
        --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher RegisteredStatusNotifierItems
}
# The panel's item among them, by the process behind each listed bus name
# (an item registers by its name or by its object path, listed as
# ":1.N@/path"); $items_of_panel counts them.
items_of_panel=0
item_registered() {
    local entry owner
    items_of_panel=0
    for entry in $(registered_items | grep -o "'[^']*'" | tr -d "'"); do
        owner=$(bus_call --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
            --method org.freedesktop.DBus.GetConnectionUnixProcessID "${entry%%[@/]*}" | grep -o '[0-9]\+' | tail -1)
        [ "$owner" = "$pid" ] && items_of_panel=$((items_of_panel + 1))
    done
    [ "$items_of_panel" -gt 0 ]
}

rect() { echo "$(attr "$main" "Absolute upper-left X") $(attr "$main" "Absolute upper-left Y") $(attr "$main" Width) $(attr "$main" Height)"; }

# The extension's part of the bar: the right of it, clear of the clock in the
# middle, whose minutes change on their own.
tray_region() { echo "$((screen_w / 2 + 100)) 0 $((screen_w / 2 - 100)) $bar_h"; }

# The box of the panel's icon: what differs in the bar from the picture taken
# before the panel started, once the bar holds still (the extension shows a
# "loading" icon first).
icon=""
icon_settled() {
    local previous=$icon
    screenshot "$dir/bar-now.png"
    # shellcheck disable=SC2046 # the region is four numbers
    icon=$(python3 "$dir/lib/contrast.py" box "$dir/bar-before.png" "$dir/bar-now.png" $(tray_region))
    # shellcheck disable=SC2046
    [ -n "$icon" ] && [ "$icon" = "$previous" ] &&
        [ -z "$(python3 "$dir/lib/contrast.py" box "$dir/bar-last.png" "$dir/bar-now.png" $(tray_region))" ] && return 0
    cp "$dir/bar-now.png" "$dir/bar-last.png"
    return 1
}
find_icon() {
    icon=""
    cp "$dir/bar-before.png" "$dir/bar-last.png"
    within "$1" icon_settled || return 1
    local w
    read -r _ _ w _ <<<"$icon"
    [ "$w" -le 40 ] ||
        fail "what appeared in the bar is wider than one icon: box $icon (x y w h); the panel's windows: $(window_list)"
}

# One icon: while the tray lists the item, the panel has no other window
# mapped (its XEmbed icon, which the extension would show as well; once
# docked it is mapped but not viewable, in a socket the shell draws itself).
window_list() {
    local w
    for w in $(xdotool search --pid "$pid" 2>/dev/null || true); do
        echo "$w $(attr "$w" Width 2>/dev/null)x$(attr "$w" Height 2>/dev/null) $(attr "$w" "Map State" 2>/dev/null);"
    done
}
second_icon=""
no_second_icon() {
    local w info
    for w in $(xdotool search --pid "$pid" 2>/dev/null || true); do
        [ "$w" = "$main" ] && continue
        # A window gone since the search is no icon either.
        info=$(xwininfo -id "$w" 2>/dev/null) || continue
        second_icon="$w $(sed -n 's/^ *Width: //p' <<<"$info")x$(sed -n 's/^ *Height: //p' <<<"$info")"
        second_icon+=" $(sed -n 's/^ *Map State: //p' <<<"$info")"
        [[ $second_icon = *IsUnMapped ]] || return 1
    done
}
check_one_icon() {
    within 3000 no_second_icon ||
        fail "the panel shows an XEmbed icon (window $second_icon) beside its listed item ($1): $(registered_items)"
}

# The icon against the bar: at least 40 of its pixels at 3:1 or better.
# Its verdict, not a failure: the lane runs on to tell everything it can.
legibility=""
check_legible() {
    local x y w h count best ground
    read -r x y w h <<<"$icon"
    convert "$dir/bar-now.png" -crop "${screen_w}x$bar_h+0+0" +repage "$dir/bar.png"
    read -r count best ground <<<"$(python3 "$dir/lib/contrast.py" legible "$dir/bar.png" \
        $((x - 3)) $((y - 3)) $((w + 6)) $((h + 6)))"
    legibility="$count pixels at 3:1 or better against the bar's #$ground, best $best:1"
    [ "$count" -ge 40 ]
}

# Floating at 580x300 with nothing of the window manager's around it (its
# parent is the root window, as mutter leaves an undecorated window),
# transparent at its corners and painted all over its body.
floating_whole() {
    local x y w h parent
    verdict="the panel is not mapped"
    viewable "$main" || return 1
    read -r x y w h <<<"$(rect)"
    verdict="the panel is ${w}x$h, not 580x300"
    [ "$w $h" = "580 300" ] || return 1
    parent=$(xwininfo -children -id "$main" | sed -n 's/^ *Parent window id: \(0x[0-9a-f]*\).*/\1/p')
    verdict="the panel has a frame: parent $parent, root $(xwininfo -root | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p')"
    xwininfo -children -id "$main" | grep -q "Parent window id: $parent (the root window)" || return 1
    screenshot "$dir/screen.png"
    verdict=$(python3 "$dir/lib/panel_whole.py" "$dir/screen.png" "$x" "$y" "$background")
    [ "$verdict" = whole ]
}

# Nothing of the panel on screen where it was: the desktop's colour all over
# its box.
gone_from() {
    local x y
    read -r x y _ <<<"$1"
    screenshot "$dir/screen.png"
    convert "$dir/screen.png" -crop "580x300+$x+$y" +repage -depth 8 rgb:- | python3 -c '
import sys
data = sys.stdin.buffer.read()
bg = bytes.fromhex(sys.argv[1])
sys.exit(any(data[i:i + 3] != bg for i in range(0, len(data), 3)))' "$background"
}
hidden_to_tray() { unmapped "$main" && ! iconic "$main" && gone_from "$shown_at"; }
minimised() { iconic "$main" && gone_from "$shown_at"; }
shown_again() { viewable "$main" && normal "$main" && [ "$(rect)" = "$shown_at" ]; }

click_panel() {
    local x y
    read -r x y _ <<<"$(rect)"
    click $((x + $1)) $((y + $2))
}

# Opens the icon's menu with a click of the given button and chooses its Nth
# item of two. The menu is what the click brought on screen below the bar,
# near the icon and outside the panel (which may repaint as it loses the
# focus), once it holds still; the pointer rests on the icon first, so that
# its hover look is in both pictures.
choose_in_menu() {
    local button=$1 item=$2 x y w h ex ey
    read -r x y w h <<<"$icon"
    ex=$((x + w / 2)) ey=$((y + h / 2))
    rest "$ex" "$ey"
    sleep 0.3
    screenshot "$dir/before-menu.png"
    click_with "$button" "$ex" "$ey"
    menu=""
    within 5000 menu_still || {
        cp "$dir/before-menu.png" "$dir/failed-before-menu.png"
        cp "$dir/menu.png" "$dir/failed-menu.png"
        fail "a click with button $button on the icon at $ex,$ey opened no menu to choose item $item from (last seen: ${menu:-nothing})"
    }
    read -r x y w h <<<"$menu"
    # The items fill the menu from top to bottom, Show then Exit.
    rest $((x + w / 2)) $((y + h * (2 * item - 1) / 4))
    sleep 0.2
    click $((x + w / 2)) $((y + h * (2 * item - 1) / 4))
    # Chosen, the menu closes: its place looks as it did before it opened.
    within 5000 menu_closed || fail "the menu stayed on screen after item $item was chosen"
}
menu_closed() {
    screenshot "$dir/menu.png"
    # shellcheck disable=SC2086 # the menu's box is four numbers
    [ -z "$(python3 "$dir/lib/contrast.py" box "$dir/before-menu.png" "$dir/menu.png" $menu)" ]
}
menu=""
menu_still() {
    local before=$menu panel="0 0 0 0"
    screenshot "$dir/menu.png"
    viewable "$main" && panel=$(rect)
    # shellcheck disable=SC2086 # the icon's box and the panel's are numbers
    menu=$(python3 - "$dir/before-menu.png" "$dir/menu.png" "$screen_w" "$bar_h" $icon $panel <<'PY'
import subprocess, sys
w, bar, ix, iy, iw, ih, px, py, pw, ph = map(int, sys.argv[3:])
# Only the part of the screen a menu of the icon's can take.
left, right = max(0, ix - 300), min(w, ix + 300)
crop = "%dx300+%d+%d" % (right - left, left, bar)
def pixels(path):
    return subprocess.run(["convert", path, "-crop", crop, "+repage", "-depth", "8", "rgb:-"],
                          capture_output=True, check=True).stdout
before, after = pixels(sys.argv[1]), pixels(sys.argv[2])
xs, ys = [], []
for i in range(0, min(len(before), len(after)), 3):
    if before[i:i + 3] != after[i:i + 3]:
        x, y = left + i // 3 % (right - left), bar + i // 3 // (right - left)
        if not (px <= x < px + pw and py <= y < py + ph):
            xs.append(x)
            ys.append(y)
if xs and max(xs) - min(xs) >= 60 and max(ys) - min(ys) >= 40:
    print(min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1)
PY
    )
    [ -n "$menu" ] && [ "$menu" = "$before" ]
}

# The window is the program's: it carries the icon itself, and GNOME Shell
# ties it to the desktop entry (the window's WM_CLASS is the entry's
# StartupWMClass), which gives the top bar, the dock and Alt+Tab the
# program's icon and name. The shell tells a window's app through its
# introspection interface; what the user sees then is kept as identity.png.
check_identity() {
    local sizes apps
    sizes=$(window_icon_sizes "$main")
    [ "$sizes" = "16 32 48 64" ] || fail "the panel's window has no _NET_WM_ICON of its own: sizes [$sizes]"
    apps=$(python3 "$dir/lib/shell_windows.py" "Q5 Control Panel" 2>&1) ||
        fail "GNOME Shell did not list its windows: $apps"
    [ -n "$apps" ] && [ "$(cut -f1 <<<"$apps" | sort -u)" = com.velmora.q5controlpanel.desktop ] ||
        fail "GNOME Shell ties the panel's window to [$apps] (app id, WM_CLASS), not to com.velmora.q5controlpanel.desktop"
    echo "identity: GNOME Shell's app for the window $(cut -f1 <<<"$apps" | sort -u), _NET_WM_ICON of $sizes px"
    # For the eye, not checked: the top bar names the focused window's app,
    # with its icon (desaturated, as the bar shows them all).
    sleep 1
    screenshot "$dir/identity.png"
}

# The checks both lanes make, in a user's order. The panel first, then its
# icon; close, min and the host going and coming back; Exit last.
run_checks() {
    screenshot "$dir/desktop.png"
    bar_h=$(bar_height)
    screenshot "$dir/bar-before.png"

    local started
    started=$(date +%s%3N)
    start_panel
    echo "panel mapped $(($(date +%s%3N) - started)) ms after its start"
    check_floating_whole "at start"
    shown_at=$(rect)
    check_identity

    # The icon in the bar, legible against it.
    within 8000 item_registered ||
        fail "the extension did not list the panel's item: $(registered_items); shell log: $(grep -i indicator "$dir/shell.log" | tail -5)"
    find_icon 8000 || fail "no icon appeared in the bar ($(registered_items))"
    echo "icon at $icon (x y w h), settled $(($(date +%s%3N) - started)) ms after the panel's start"
    check_one_icon "at start"
    legible=yes
    check_legible || legible=no
    echo "icon: $legibility"

    # close hides the panel to the tray; Show brings it back where it was.
    click_panel 466 62
    within 5000 hidden_to_tray || fail "close did not hide the panel: $(seen "$main")"
    choose_in_menu 1 1
    within 5000 shown_again || fail "Show did not bring the panel back at $shown_at: $(seen "$main")"
    check_floating_whole "after Show"

    # min minimises; Show restores. This extension opens the menu on a
    # press of either the left or the right button (a double left click
    # activates the item): the right one this time.
    click_panel 444 67
    within 5000 minimised || fail "min did not minimise the panel: $(seen "$main")"
    choose_in_menu 3 1
    within 5000 shown_again || fail "Show did not restore the minimised panel: $(seen "$main")"
    check_floating_whole "restored by Show"

    # With the extension off no host lists the item: close must leave the
    # panel where the user can reach it, minimised.
    gnome-extensions disable "$extension"
    within 5000 watcher_gone || fail "the watcher stayed after the extension was turned off"
    click_panel 466 62
    within 5000 minimised || fail "close with no tray left the panel unreachable: $(seen "$main")"
    gnome-extensions enable "$extension"
    within 5000 watcher_up || fail "the watcher did not come back"
    within 8000 item_registered ||
        fail "the item is not back in the tray: $(registered_items); shell log: $(grep -i indicator "$dir/shell.log" | tail -5)"
    find_icon 8000 || fail "no icon in the bar after the extension came back"
    item_registered && [ "$items_of_panel" = 1 ] || fail "the tray lists the panel's item $items_of_panel times: $(registered_items)"
    check_one_icon "after the extension came back"
    choose_in_menu 1 1
    within 5000 shown_again || fail "Show after the tray came back did not restore the panel: $(seen "$main")"
    check_floating_whole "restored by Show after the tray came back"

    # Exit ends the program, with status 0 and no fault in its log.
    choose_in_menu 1 2
    check_exits_cleanly
    check_no_faults
    [ "$legible" = yes ] || fail "the icon is not legible in the bar: $legibility (bar.png)"
}
