# Shared by the program-level scripts: failing with the program's output,
# retrying a check, reading a window's state, the program's end and faults,
# and the user's pointer. Expects $work/app.log.

fail() {
    echo "FAIL: $*" >&2
    echo "--- program output:" >&2
    cat "$work/app.log" >&2 || true
    exit 1
}

# Retries a check every 50 ms until it holds or the milliseconds are up.
within() {
    local end=$(( $(date +%s%3N) + $1 ))
    shift
    while ! "$@"; do
        [ "$(date +%s%3N)" -lt $end ] || return 1
        sleep 0.05
    done
}

attr() { xwininfo -id "$1" | sed -n "s/^ *$2: *//p"; }
viewable() { [ "$(attr "$1" "Map State")" = IsViewable ]; }
unmapped() { [ "$(attr "$1" "Map State")" = IsUnMapped ]; }
iconic() { xprop -id "$1" WM_STATE 2>/dev/null | grep -q "window state: Iconic"; }
normal() { xprop -id "$1" WM_STATE 2>/dev/null | grep -q "window state: Normal"; }
position() { echo "$(attr "$1" "Absolute upper-left X"),$(attr "$1" "Absolute upper-left Y")"; }
wm_state() { xprop -id "$1" WM_STATE 2>/dev/null | sed -n 's/.*window state: //p'; }

# What a failed check saw of a window, for its message: map state, the window
# manager's states, place, the keyboard focus and the pointer.
seen() {
    echo "window $(printf '%d' "$1"): $(attr "$1" "Map State"), WM_STATE $(wm_state "$1")," \
        "_NET_WM_STATE [$(xprop -id "$1" _NET_WM_STATE 2>/dev/null | sed -n 's/^[^=]*= *//p')]," \
        "at $(position "$1"), focus on $(xdotool getwindowfocus 2>&1), pointer $(xdotool getmouselocation 2>&1)"
}

# The program's ($pid) panel window, mapped or not.
panel_window() {
    local w
    for w in $(xdotool search --pid "$pid" 2>/dev/null || true); do
        [ "$(attr "$w" Width)" = 580 ] && echo "$w" && return 0
    done
    return 1
}

# Whether the program ($pid) has ended.
ended() { ! kill -0 "$pid" 2>/dev/null; }

# After an exit was asked for (by default with "Exit"): the program ($pid)
# ends, with code 0.
check_exits_cleanly() {
    within 5000 ended || fail "${1:-Exit} did not end the program"
    local status=0
    wait "$pid" || status=$?
    [ "$status" -eq 0 ] || fail "exit code $status"
}

# Fails if the program's output (by default $work/app.log) reports a fault:
# the framework's assertions and leaked objects, the sanitizers' findings.
check_no_faults() {
    local log=${1:-$work/app.log}
    if grep -q "JUCE Assertion failure\|Leaked objects\|ERROR: AddressSanitizer\|runtime error:" "$log"; then
        fail "the program reported a fault: $(cat "$log")"
    fi
}

# The user turns to another program, which takes the focus.
work_elsewhere() {
    xdotool mousemove 120 650
    sleep 0.15
    xdotool click 1
    sleep 0.2
}
