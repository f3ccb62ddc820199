#!/usr/bin/env bash
# Resident memory of the panel with its settings menu open, in English and in
# Chinese (where the menu's text needs the embedded CJK face), RUNS runs each
# (default 5), the languages taking turns in one run; prints the median of
# VmRSS before the menu opens, while it is open, and after it has closed.
# Needs a display with a window manager (tools/with-display.sh).
#   tools/menu-memory.sh [build dir]
set -euo pipefail
build=${1:-build}
app="$build/q5_control_panel_artefacts/${TYPE:-RelWithDebInfo}/Q5 Control Panel"
runs=${RUNS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work
unset DBUS_SESSION_BUS_ADDRESS

rss() { sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$1/status"; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
window_of() {
    local w
    for w in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null || true); do
        [ "$(xwininfo -id "$w" | sed -n 's/^ *Width: *//p')" = "$2" ] && echo "$w" && return 0
    done
    return 1
}
wait_for() { for _ in $(seq 200); do "$@" >/dev/null && return 0; sleep 0.05; done; return 1; }
menu_open() { [ "$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | wc -l)" -ge 2 ]; }

for run in $(seq "$runs"); do
    for lang in en_US.UTF-8 zh_CN.UTF-8; do
        LANG=$lang LC_ALL= LC_MESSAGES= LANGUAGE= "$app" >/dev/null 2>&1 &
        pid=$!
        wait_for window_of "$pid" 580 || { echo "no window" >&2; exit 1; }
        main=$(window_of "$pid" 580)
        sleep 3
        before=$(rss "$pid")
        xdotool mousemove --window "$main" 422 62 click 1
        wait_for menu_open "$pid" || { echo "no menu ($lang)" >&2; exit 1; }
        sleep 1
        open=$(rss "$pid")
        xdotool key Escape
        sleep 1
        after=$(rss "$pid")
        kill "$pid"
        wait "$pid" 2>/dev/null || true
        echo "$lang $before $open $after" >>"$work/samples"
    done
done

echo "VmRSS in kB, median of $runs (before the menu / menu open / menu closed):"
for lang in en_US.UTF-8 zh_CN.UTF-8; do
    printf '%-12s' "$lang"
    for column in 2 3 4; do
        printf ' %8s' "$(awk -v l="$lang" -v c="$column" '$1 == l { print $c }' "$work/samples" | median)"
    done
    echo
done
