#!/usr/bin/env bash
# The README's picture of the Windows panel under Wine: the demo, its virtual
# Q5 plugged in, on a private X server without a compositor, read from the
# screen around the window (docs/panel-wine.png).
#   tools/windows/screenshot.sh [BUILD [OUT]]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath "${1:-$root/build-windows}")
out=$(realpath -m "${2:-$root/docs/panel-wine.png}")
export WINEPREFIX=$build/wineprefix

shoot() {
    xsetroot -solid '#5a6b7c'
    "$root/tools/windows/wine.sh" "$build/q5_demo_artefacts/RelWithDebInfo/Q5 Control Panel Demo.exe" >/dev/null 2>&1 &
    local pid=$! w=""
    for _ in $(seq 1 200); do
        for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
            xwininfo -id "$w" | grep -q '^ *Width: 580$' && break 2
        done
        w=""
        sleep 0.1
    done
    [ -n "$w" ] || { echo "no panel window" >&2; kill "$pid"; return 1; }
    # Plugged a second after start, then the veil's fade.
    sleep 4
    local x y
    x=$(xwininfo -id "$w" | sed -n 's/^ *Absolute upper-left X: *//p')
    y=$(xwininfo -id "$w" | sed -n 's/^ *Absolute upper-left Y: *//p')
    import -window root -crop "600x320+$((x - 10))+$((y - 10))" "$out"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    wineserver -k 2>/dev/null || true
}
export -f shoot
export root build out
"$root/tools/with-display.sh" bash -c shoot
echo "$out"
