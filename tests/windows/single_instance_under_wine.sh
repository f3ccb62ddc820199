#!/usr/bin/env bash
# The Windows panel under Wine, one per session: a second start shows the
# running panel (hidden by its close button, or minimised) where it was,
# adds no window, and ends with code 0; after the panel is killed outright
# the next start shows a panel of its own.
#   single_instance_under_wine.sh <Q5 Control Panel.exe> <build dir>
set -euo pipefail
app=$1
BUILD=$2

here=$(dirname "$0")
source "$here/lib/wine.bash"

click_panel() {
    xdotool mousemove --window "$main" "$1" "$2"
    sleep 0.1
    xdotool click 1
}

panels_on_display() {
    local w n=0
    for w in $(xdotool search --onlyvisible --name '^Q5 Control Panel$' 2>/dev/null || true); do
        [ "$(attr "$w" Width 2>/dev/null)" = 580 ] && n=$((n + 1))
    done
    echo "$n"
}

second_start() {
    local status=0
    timeout 60 "$wine_sh" "$app" >"$work/second.log" 2>&1 || status=$?
    [ "$status" = 0 ] || fail "the second start ended with code $status: $(cat "$work/second.log")"
    check_no_faults "$work/second.log"
    kill -0 "$pid" 2>/dev/null || fail "the running panel ended"
    [ "$(panels_on_display)" = 1 ] || fail "$(panels_on_display) panel windows on the display"
}

start_panel_program "$app"
sleep 1
place=$(position "$main")

# --- hidden by its close button: shown again, where it was
click_panel 466 62
within 5000 unmapped "$main" || fail "close did not hide the panel"
second_start
within 5000 viewable "$main" || fail "the hidden panel did not come back ($(seen "$main"))"
[ "$(position "$main")" = "$place" ] || fail "it came back at $(position "$main"), not $place"

# --- minimised: restored
click_panel 444 67
within 5000 iconic "$main" || fail "min did not minimise the panel ($(seen "$main"))"
second_start
within 5000 viewable "$main" || fail "the minimised panel was not restored ($(seen "$main"))"
within 5000 normal "$main" || fail "the restored panel is not in its normal state ($(seen "$main"))"

# --- killed outright: the next start is a panel of its own
kill -9 "$pid"
wait "$pid" 2>/dev/null || true
gone() { [ "$(panels_on_display)" = 0 ]; }
within 10000 gone || fail "the killed panel's window stayed"
start_panel_program "$app" "the start after a kill"
[ "$(panels_on_display)" = 1 ] || fail "$(panels_on_display) panel windows after the new start"
check_no_faults
echo "ok"
