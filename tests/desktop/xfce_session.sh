#!/usr/bin/env bash
# The panel beside Xfce's panel: xfce4-panel with its notification area (the
# systray plugin, which is the session's StatusNotifierItem watcher and host)
# on openbox with a compositor, in a private Xvfb. Run by run.sh as an ordinary user, in a
# folder of its own that holds the panel as "panel".
#   xfce_session.sh <folder>
set -euo pipefail
dir=$1
source "$dir/lib/session.bash"
export XDG_CONFIG_HOME=$dir/config

start_xvfb 1280 800
openbox --sm-disable >"$dir/openbox.log" 2>&1 &
pids+=("$!")
# Xfce's own window manager composites; here a compositor of its own does.
xcompmgr >"$dir/xcompmgr.log" 2>&1 &
pids+=("$!")
dbus-daemon --session --fork --print-address=3 --print-pid=4 3>"$dir/bus.address" 4>"$dir/bus.pid"
DBUS_SESSION_BUS_ADDRESS=$(cat "$dir/bus.address")
export DBUS_SESSION_BUS_ADDRESS
pids+=("$(cat "$dir/bus.pid")")

# One panel along the top, 30 px high, holding only the notification area;
# its light or dark look as the user picks it in the panel's preferences.
xfce_panel=""
start_xfce_panel() {
    local config=$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml
    mkdir -p "$config"
    cat >"$config/xfce4-panel.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="dark-mode" type="bool" value="$1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="30"/>
      <property name="plugin-ids" type="array"><value type="int" value="1"/></property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
XML
    xfce4-panel >>"$dir/xfce4-panel.log" 2>&1 &
    xfce_panel=$!
    pids+=("$xfce_panel")
}
stop_xfce_panel() {
    kill "$xfce_panel" 2>/dev/null || true
    wait "$xfce_panel" 2>/dev/null || true
    # Its settings daemon keeps the old ones otherwise.
    pkill -u "$(id -u)" -x xfconfd 2>/dev/null || true
    within 5000 no_watcher || fail "the notification area's watcher stayed"
}
watcher_call() {
    gdbus call --session --timeout 3 --dest org.kde.StatusNotifierWatcher --object-path /StatusNotifierWatcher \
        --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher "$1" 2>&1
}
hosted() { watcher_call IsStatusNotifierHostRegistered | grep -q true; }
no_watcher() { ! hosted; }
# The panel's item among the watcher's, by the panel's process.
item_listed() {
    local name
    for name in $(watcher_call RegisteredStatusNotifierItems | grep -o "':[0-9.]*" | tr -d "'"); do
        gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
            --method org.freedesktop.DBus.GetConnectionUnixProcessID "$name" 2>/dev/null | grep -q " $pid,)" &&
            return 0
    done
    return 1
}

# The icon in the bar: what is not the bar's colour, with the pointer away
# (contrast.py icon: "x y width height legible-pixels best-ratio bar").
bar_icon() {
    xdotool mousemove 640 500
    sleep 0.1
    import -window root "$dir/screen.png"
    python3 "$dir/lib/contrast.py" icon "$dir/screen.png" 0 0 1280 30
}
icon=""
icon_legible() {
    local count
    icon=$(bar_icon)
    read -r _ _ _ _ count _ <<<"$icon"
    [ "${count:-0}" -ge 40 ]
}

# Opens the icon's menu with a left click and chooses its Nth item of two.
# The menu is what the click brought on screen in light pixels, away from
# the icon.
choose_in_menu() {
    local ix iy iw ih ex ey menu mx my mw mh
    read -r ix iy iw ih _ <<<"$(bar_icon)"
    [ -n "$ix" ] || fail "no icon in the bar to click"
    ex=$((ix + iw / 2)) ey=$((iy + ih / 2))
    xdotool mousemove "$ex" "$ey"
    sleep 0.4
    import -window root "$dir/before.png"
    xdotool click 1
    menu_box() {
        import -window root "$dir/after.png"
        menu=$(python3 "$dir/lib/contrast.py" menu "$dir/before.png" "$dir/after.png" "$ex" "$ey")
        [ -n "$menu" ]
    }
    within 5000 menu_box || fail "a click on the icon opened no menu"
    read -r mx my mw mh <<<"$menu"
    xdotool mousemove $((mx + mw / 2)) $((my + mh * (2 * $1 - 1) / 4))
    sleep 0.3
    xdotool click 1
}

click_panel() {
    xdotool mousemove --window "$main" "$1" "$2"
    sleep 0.1
    xdotool click 1
}

# Floating at 580x300 without a frame, transparent at its corners (the
# desktop shows, as the compositor paints it in a corner of the screen),
# painted all over its body.
floating_whole() {
    local x y desktop
    verdict="not on screen: $(seen "$main")"
    viewable "$main" || return 1
    verdict="$(attr "$main" Width)x$(attr "$main" Height), not 580x300"
    [ "$(attr "$main" Width)x$(attr "$main" Height)" = 580x300 ] || return 1
    read -r x y <<<"$(position "$main" | tr , ' ')"
    import -window root "$dir/screen.png"
    desktop=$(convert "$dir/screen.png" -crop 1x1+5+790 -depth 8 rgb:- | od -An -tx1 | tr -d ' \n')
    verdict=$(python3 "$dir/lib/panel_whole.py" "$dir/screen.png" "$x" "$y" "$desktop")
    [ "$verdict" = whole ]
}

start_xfce_panel false
within 20000 hosted || fail "the notification area did not register as a host: $(cat "$dir/xfce4-panel.log")"

start_panel
check_floating_whole "at start"
within 10000 item_listed || fail "the notification area does not list the item: $(watcher_call RegisteredStatusNotifierItems)"
within 10000 icon_legible || fail "no legible icon in the light bar: $icon"
cp "$dir/screen.png" "$dir/bar-light.png"
echo "light bar: $icon"

# close hides; the menu's "Show" brings the panel back where it was.
before=$(position "$main")
click_panel 466 62
within 5000 unmapped "$main" || fail "close did not hide the panel: $(seen "$main")"
choose_in_menu 1
within 5000 viewable "$main" || fail "Show did not bring the panel back: $(seen "$main")"
[ "$(position "$main")" = "$before" ] || fail "the panel came back at $(position "$main"), not $before"

# min, then Show.
click_panel 444 67
within 5000 iconic "$main" || fail "min did not minimise the panel: $(seen "$main")"
choose_in_menu 1
within 5000 normal "$main" || fail "Show did not restore the minimised panel: $(seen "$main")"

# The panel restarted in its dark look: the item is registered with the new
# watcher, and legible on the dark bar. While no watcher is there, close
# cannot hide the panel.
stop_xfce_panel
click_panel 466 62
within 5000 iconic "$main" || fail "close did not minimise the panel with no tray: $(seen "$main")"
xdotool windowactivate "$main" 2>/dev/null || true
within 5000 normal "$main" || fail "the panel could not be restored"
start_xfce_panel true
within 20000 hosted || fail "the dark notification area did not register as a host"
within 10000 item_listed || fail "the item was not registered with the new watcher"
within 10000 icon_legible || fail "no legible icon in the dark bar: $icon"
cp "$dir/screen.png" "$dir/bar-dark.png"
echo "dark bar: $icon"

# Exit ends the program with code 0.
choose_in_menu 2
check_exits_cleanly
check_no_faults
echo "PASS: xfce4-panel's notification area, light and dark"
