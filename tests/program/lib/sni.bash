# Shared by the scripts that put the panel on a StatusNotifierItem desktop:
# a private session bus, the watcher, the panel started on it, and what the
# bus says about the item. Expects $app, $work, $pids (an array of processes
# to end) and x11-checks.bash.

source "$(dirname "${BASH_SOURCE[0]}")/session-bus.bash"

watcher=""
start_watcher() {
    status-notifier-watcher >>"$work/watcher.log" 2>&1 &
    watcher=$!
    pids+=("$watcher")
    within 10000 has_owner org.kde.StatusNotifierWatcher || fail "the watcher did not take its name"
}

stop_watcher() {
    kill "$watcher" 2>/dev/null || true
    wait "$watcher" 2>/dev/null || true
    within 5000 no_owner org.kde.StatusNotifierWatcher || fail "the watcher's name stayed"
}

# A tray that draws items (GTK's, at the screen's foot), registered with the
# watcher as its host: without one the panel does not count on its item.
host=""
start_host() {
    gtk-sni-tray-standalone --bottom --end --color white >>"$work/host.log" 2>&1 &
    host=$!
    pids+=("$host")
    within 10000 host_registered || fail "the tray did not register as a host: $(cat "$work/host.log")"
}
stop_host() {
    kill "$host" 2>/dev/null || true
    wait "$host" 2>/dev/null || true
}
host_registered() {
    bus_call --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher \
        --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher IsStatusNotifierHostRegistered |
        grep -q true
}

registered_items() {
    bus_call --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher \
        --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher RegisteredStatusNotifierItems
}

# The panel's item: the unique name of the panel's connection, under which
# it registers (by its object path) and watchers list it, with the path or
# without. Found among the listed items by the panel's process, and kept, to
# tell the item from others once the panel has gone.
item_connection=""
listed_connections() { registered_items | grep -o "':[0-9.]*[/@']" | tr -d "'/@" || true; }
item_registered() {
    local name
    if [ -z "$item_connection" ]; then
        for name in $(listed_connections); do
            bus_call --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
                --method org.freedesktop.DBus.GetConnectionUnixProcessID "$name" | grep -q " $pid,)" &&
                item_connection=$name
        done
    fi
    [ -n "$item_connection" ] && listed_connections | grep -qx "$item_connection"
}
item_name() { echo "$item_connection"; }
item_unregistered() { ! item_registered; }

# The program's XEmbed icon: its 22 px window, which exists only while that
# icon is in use.
xembed_icons() {
    local w
    for w in $(xdotool search --pid "$pid" 2>/dev/null || true); do
        [ "$(attr "$w" Width)" = 22 ] && echo "$w"
    done
    return 0
}
no_xembed_icon() { [ -z "$(xembed_icons)" ]; }
has_xembed_icon() { [ -n "$(xembed_icons)" ]; }

# Starts the program on this desktop and waits for its panel window: $pid
# and $main.
start_panel() {
    "$app" >"$work/app.log" 2>&1 &
    pid=$!
    item_connection=""
    pids+=("$pid")
    main=""
    within 10000 find_main || fail "no panel window${1:+ $1}"
}
find_main() { main=$(panel_window) && viewable "$main"; }

click_panel() {
    xdotool mousemove --window "$main" "$1" "$2"
    sleep 0.1
    xdotool click 1
}
close_panel() { click_panel 466 62; }
minimise_panel() { click_panel 444 67; }

source "$(dirname "${BASH_SOURCE[0]}")/trayer.bash"

# Samples, until stopped, whether the program shows two icons at once: its
# XEmbed icon while the watcher lists its item. Any moment it does is logged.
# The two questions cannot be asked at the same instant, so the XEmbed icon is
# looked for between two askings of the watcher: with the item listed at both,
# the icon was there beside it. One look of each, in either order, would take
# a hand-over from one icon to the other for both at once.
start_one_icon_watch() {
    (
        while kill -0 "$pid" 2>/dev/null; do
            if item_registered && has_xembed_icon && item_registered; then
                echo "two icons at $(date +%T.%N)" >>"$work/two-icons.log"
            fi
            sleep 0.05
        done
    ) &
    one_icon_watch=$!
    pids+=("$one_icon_watch")
}
check_one_icon_watch() {
    kill "$one_icon_watch" 2>/dev/null || true
    wait "$one_icon_watch" 2>/dev/null || true
    [ ! -s "$work/two-icons.log" ] || fail "two icons at once: $(cat "$work/two-icons.log")"
}
