#!/usr/bin/env bash
# Where the panel's resident memory above the bare window's goes: starts the
# bare window (this build's framework) and the panel (no interface) on a
# private X server, waits until 3 s after each is mapped, as tools/measure.sh
# does, and prints the two processes' smaps summed by mapping.
#   tools/latency/memory.sh [build dir]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
type=${TYPE:-RelWithDebInfo}
if [ -z "${Q5_MEMORY_INNER:-}" ]; then
    Q5_MEMORY_INNER=1 exec "$here/../with-display.sh" "$0" "$build"
fi
work=$(mktemp -d)
export XDG_CONFIG_HOME=$work/config
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
read -r bare _ < <(/usr/bin/python3 "$here/../launch-timed.py" "Bare Window" \
    "$build/q5_bare_window_artefacts/$type/Bare Window")
pids+=("$bare")
read -r panel _ < <(/usr/bin/python3 "$here/../launch-timed.py" "Q5 Control Panel" \
    "$build/q5_control_panel_artefacts/$type/Q5 Control Panel")
pids+=("$panel")
sleep 3
/usr/bin/python3 "$here/resident.py" "$panel" panel "$bare" "bare window"
