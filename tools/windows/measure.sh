#!/usr/bin/env bash
# The Windows panel against a bare JUCE window built the same way, both under
# Wine on a private X server: time from exec to the mapped window, resident
# memory once settled, and idle CPU and wake-ups, medians of RUNS runs taken
# in turns. One Wine server runs throughout (started and warmed up first),
# as it does on a desktop where Wine is in use. Also the sizes of the
# program and of the installer.
#   tools/windows/measure.sh [BUILD [RUNS [IDLE_SECONDS]]]
set -euo pipefail
build=$(realpath "${1:-build-windows}")
runs=${2:-5}
idle=${3:-10}
here=$(dirname "$(realpath "$0")")
type=RelWithDebInfo
export WINEPREFIX=$build/wineprefix

measure() {
    "$here/wine.sh" cmd /c exit
    wineserver -p >/dev/null 2>&1 </dev/null
    local kind title exe pid map_ms rss cost
    for i in $(seq 1 "$runs"); do
        for kind in panel bare; do
            if [ $kind = panel ]; then
                title="Q5 Control Panel" exe="$build/q5_control_panel_artefacts/$type/Q5 Control Panel.exe"
            else
                title="Bare Window" exe="$build/q5_bare_window_artefacts/$type/Bare Window.exe"
            fi
            read -r pid map_ms < <(/usr/bin/python3 "$here/../launch-timed.py" "$title" "$here/wine.sh" "$exe")
            sleep 3
            rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status")
            cost=$(/usr/bin/python3 "$here/../idle-cost.py" "$pid" "$idle")
            echo "$kind $map_ms $rss $cost"
            kill "$pid"
            wait "$pid" 2>/dev/null || true
            sleep 1
        done
    done
    wineserver -k 2>/dev/null || true
}
export -f measure
export here build runs idle type

results=$("$here/../with-display.sh" bash -c measure)
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
echo "Under Wine, medians of $runs runs (exec to mapped window; resident memory 3 s later; idle over ${idle} s):"
printf '%-8s %12s %10s %10s %14s\n' "" "map (ms)" "RSS (MB)" "CPU (%)" "wake-ups/s"
for kind in panel bare; do
    lines=$(echo "$results" | grep "^$kind ")
    printf '%-8s %12s %10.1f %10s %14s\n' "$kind" \
        "$(echo "$lines" | cut -d' ' -f2 | median)" \
        "$(echo "$lines" | cut -d' ' -f3 | median | awk '{ print $1 / 1024 }')" \
        "$(echo "$lines" | cut -d' ' -f4 | median)" \
        "$(echo "$lines" | cut -d' ' -f5 | median)"
done
echo "$results" | sed 's/^/  run: /'
exe="$build/q5_control_panel_artefacts/$type/Q5 Control Panel.exe"
echo "Q5 Control Panel.exe: $(stat -c %s "$exe") bytes as built, $(stat -c %s "$build/installer/Q5 Control Panel.exe" 2>/dev/null || echo '?') stripped (as installed)"
ls "$build"/Q5\ Control\ Panel\ Setup\ *.exe 2>/dev/null | while read -r f; do echo "$(basename "$f"): $(stat -c %s "$f") bytes"; done
