#!/usr/bin/env bash
# One panel per session. A second start shows the running panel (hidden by
# its close button, minimised, or behind another program) where it was, adds
# no window and no tray icon, and ends with code 0; a panel killed outright
# leaves nothing that keeps the next start from showing its own. Without a
# session bus (the display's socket) and with one (the application id on the
# bus, org.freedesktop.Application).
#   single_instance.sh <app binary> <build dir>
set -euo pipefail
app=$1
here=$(dirname "$0")

source "$here/lib/scratch.bash"
export XDG_RUNTIME_DIR=$work
unset DBUS_SESSION_BUS_ADDRESS DESKTOP_STARTUP_ID
source "$here/lib/x11-checks.bash"
source "$here/lib/tray-menu.bash"
source "$here/lib/session-bus.bash"
source "$here/lib/trayer.bash"

id=com.velmora.q5controlpanel

click_panel() {
    xdotool mousemove --window "$main" "$1" "$2"
    sleep 0.1
    xdotool click 1
}

start_panel() {
    "$app" >"$work/app.log" 2>&1 &
    pid=$!
    pids+=($pid)
    main="" icon=""
    find_main() { main=$(windows_of_width 580 | head -1); [ -n "$main" ] && viewable "$main"; }
    within 10000 find_main || fail "no panel window"
    find_icon() { icon=$(windows_of_width 22 | head -1); [ -n "$icon" ] && viewable "$icon"; }
    within 5000 find_icon || fail "no tray icon"
}

# Every panel window and tray icon on the display, whichever program shows it.
panels_on_display() {
    local w n=0
    for w in $(xdotool search --onlyvisible --name '^Q5 Control Panel$' 2>/dev/null || true); do
        [ "$(attr "$w" Width 2>/dev/null)" = 580 ] && n=$((n + 1))
    done
    echo "$n"
}
icons_in_tray() {
    local w p n=0
    for w in $(xwininfo -tree -id "$trayer_window" | sed -n 's/^ *\(0x[0-9a-f]*\) .*/\1/p'); do
        p=$(xprop -id "$w" _NET_WM_PID 2>/dev/null | sed -n 's/.* = //p')
        [ -n "$p" ] && [ "$(readlink "/proc/$p/exe" 2>/dev/null)" = "$(realpath "$app")" ] && viewable "$w" &&
            n=$((n + 1))
    done
    echo "$n"
}

# A later start: it ends by itself, with code 0 and nothing reported, and the
# display still has one panel and one icon.
second_start() {
    local status=0
    timeout 30 "$app" >"$work/second.log" 2>&1 || status=$?
    [ "$status" = 0 ] || fail "the second start ended with code $status: $(cat "$work/second.log")"
    check_no_faults "$work/second.log"
    kill -0 "$pid" 2>/dev/null || fail "the running panel ended"
}

one_of_each() {
    [ "$(panels_on_display)" = 1 ] || fail "$(panels_on_display) panel windows on the display"
    [ "$(icons_in_tray)" = 1 ] || fail "$(icons_in_tray) icons in the tray"
}

active_window() { printf '%d' "$(xprop -root _NET_ACTIVE_WINDOW | sed -n 's/.*# //p')"; }
is_active() { [ "$(active_window)" = "$main" ]; }

check_session() {
    local mode=$1
    start_panel
    sleep 0.5
    one_of_each
    local place
    place=$(position "$main")

    # --- hidden by its close button: shown again, where it was
    click_panel 466 62
    within 3000 unmapped "$main" || fail "$mode: close did not hide the panel"
    second_start
    within 3000 viewable "$main" || fail "$mode: the hidden panel did not come back ($(seen "$main"))"
    [ "$(position "$main")" = "$place" ] || fail "$mode: it came back at $(position "$main"), not $place"
    one_of_each

    # --- minimised: restored
    click_panel 444 67
    within 3000 iconic "$main" || fail "$mode: min did not minimise the panel"
    second_start
    within 3000 normal "$main" || fail "$mode: the minimised panel was not restored ($(seen "$main"))"
    within 3000 viewable "$main" || fail "$mode: the restored panel is not on screen"

    # --- behind another program that has the focus: brought to the front;
    # the launcher's startup notice of the second start is ended
    work_elsewhere
    is_active && fail "$mode: the panel kept the focus"
    /usr/bin/python3 "$here/lib/startup_notice.py" 30 >"$work/notice" 2>&1 &
    local listener=$!
    pids+=($listener)
    within 5000 grep -q listening "$work/notice" || fail "$mode: the startup-notice listener did not start"
    export DESKTOP_STARTUP_ID="q5 test_TIME42"
    second_start
    unset DESKTOP_STARTUP_ID
    within 3000 is_active || fail "$mode: the panel was not brought to the front ($(seen "$main"))"
    one_of_each
    wait "$listener" || fail "$mode: no startup notice ended: $(cat "$work/notice")"
    [ "$(tail -1 "$work/notice")" = 'remove: ID=q5\ test_TIME42' ] ||
        fail "$mode: the startup notice sent was $(tail -1 "$work/notice")"

    # --- killed outright: the next start is a panel of its own
    kill -9 "$pid"
    wait "$pid" 2>/dev/null || true
    within 5000 eval '[ "$(panels_on_display)" = 0 ]' || fail "$mode: the killed panel's window stayed"
    start_panel
    sleep 0.5
    one_of_each
}

start_trayer
xev -geometry 200x100+20+600 >/dev/null 2>&1 &
pids+=($!)

# --- no session bus: the display's socket
check_session "without a session bus"
kill "$pid"
wait "$pid" 2>/dev/null || true

# --- a session bus: the name and the interface behind it
start_session_bus
check_session "on the session bus"
has_owner "$id" || fail "the panel does not own $id on the bus"
owner=$(bus_call --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.GetConnectionUnixProcessID "$id" | grep -o '[0-9]\+' | tail -1)
[ "$owner" = "$pid" ] || fail "$id is owned by process $owner, not the panel ($pid)"

# The interface as desktops call it.
click_panel 466 62
within 3000 unmapped "$main" || fail "close did not hide the panel"
reply=$(bus_call --dest "$id" --object-path /com/velmora/q5controlpanel \
    --method org.freedesktop.Application.Activate "{'desktop-startup-id': <'test_TIME0'>}")
[ "$reply" = "()" ] || fail "Activate answered $reply"
within 3000 viewable "$main" || fail "Activate did not bring back the hidden panel"

# Ending lets the name go.
kill "$pid"
wait "$pid" 2>/dev/null || true
within 3000 no_owner "$id" || fail "$id stayed owned after the panel ended"
check_no_faults
echo "ok"
