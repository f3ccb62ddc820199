#!/usr/bin/env bash
# Started at login, the panel can ask for its window while the window manager
# is still starting, and a starting window manager can drop that request. The
# panel must come on screen all the same once the window manager runs.
#   window_manager_starting.sh <app binary> <build dir>
set -euo pipefail
app=$1
here=$(cd "$(dirname "$0")" && pwd)

# A server of its own, where the window manager below is the only one.
if [ -z "${Q5_BARE_DISPLAY:-}" ]; then
    exec env Q5_BARE_DISPLAY=1 Q5_USE_DISPLAY=0 Q5_WINDOW_MANAGER=none \
        "$here/../../tools/with-display.sh" bash "$0" "$@"
fi

work=$(mktemp -d)
export XDG_CONFIG_HOME=$work/config
pid=""
wm=""
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    [ -n "$wm" ] && kill "$wm" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
source "$here/lib/x11-checks.bash"

/usr/bin/python3 "$here/lib/starting_wm.py" 3 >"$work/wm.log" 2>&1 &
wm=$!
within 10000 grep -q redirecting "$work/wm.log" || fail "the window manager did not start: $(cat "$work/wm.log")"

"$app" >"$work/app.log" 2>&1 &
pid=$!

main=""
find_main() { main=$(panel_window); }
within 10000 find_main || fail "no panel window"
within 3000 grep -q "dropped a map request" "$work/wm.log" ||
    fail "the window manager was not asked to map the panel while it was starting: $(cat "$work/wm.log")"
unmapped "$main" || fail "the panel was mapped while the window manager dropped requests: $(seen "$main")"

# The window manager takes requests from 3 s on; the panel asks again.
within 6000 viewable "$main" || fail "the panel did not come on screen: $(seen "$main"); $(cat "$work/wm.log")"
normal "$main" || fail "the panel is on screen but not managed: $(seen "$main")"
ended && fail "the program ended"
check_no_faults
echo "PASS: the panel came on screen after the window manager had dropped its request"
