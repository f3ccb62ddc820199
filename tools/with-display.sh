#!/usr/bin/env bash
# Runs a command on a private X server with a window manager, then tears both
# down. With Q5_USE_DISPLAY=1 and a DISPLAY already set, uses that instead.
# Q5_WINDOW_MANAGER names another window manager to run than openbox, or
# "none" for a bare server.
set -euo pipefail

if [ "${Q5_USE_DISPLAY:-0}" = 1 ] && [ -n "${DISPLAY:-}" ]; then
    exec "$@"
fi

# Other jobs on the machine start X servers too. Xvfb takes a display's lock
# atomically and tells through -displayfd once it listens; one that lost a
# race for the number exits, and the next number is tried.
ready=$(mktemp)
xvfb=""
cleanup() {
    [ -n "${wm:-}" ] && kill "$wm" 2>/dev/null || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -f "$ready"
}
trap cleanup EXIT

display=""
for n in $(seq 90 160); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    : >"$ready"
    Xvfb ":$n" -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$ready" >/dev/null 2>&1 &
    xvfb=$!
    while kill -0 "$xvfb" 2>/dev/null && ! grep -q . "$ready"; do sleep 0.02; done
    if grep -qx "$n" "$ready"; then
        display=":$n"
        break
    fi
    wait "$xvfb" 2>/dev/null || true
    xvfb=""
done
[ -n "$display" ] || { echo "no X server could be started on displays :90 to :160" >&2; exit 1; }
export DISPLAY="$display"

# JUCE windows need the atoms a window manager provides.
window_manager=${Q5_WINDOW_MANAGER:-openbox --sm-disable}
if [ "$window_manager" != none ]; then
    $window_manager >/dev/null 2>&1 &
    wm=$!
    # A busy machine can take seconds to start it; tests without one go wrong
    # in ways that say nothing about the program.
    managed() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
    for _ in $(seq 1200); do
        managed && break
        kill -0 "$wm" 2>/dev/null || break
        sleep 0.05
    done
    managed || { echo "the window manager ($window_manager) did not start on $display" >&2; exit 1; }
fi

set +e
"$@"
status=$?
set -e
exit $status
