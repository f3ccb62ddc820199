#!/usr/bin/env bash
# Measures the built programs as whole processes under a private X server
# with a window manager, five runs each: time from exec to the mapped window,
# resident memory after 3 s idle, CPU and context switches (all threads) over
# 10 s idle, executable size. The bare JUCE window is the floor; the panel's
# figures are also given as ratios. The panel is measured twice: without a
# session bus, and on a private session bus with a watcher, where it
# registers its tray item.
#   tools/measure.sh [build dir]
set -euo pipefail
build=${1:-build}
type=${TYPE:-RelWithDebInfo}
runs=${RUNS:-5}
if [ -z "${Q5_MEASURE_INNER:-}" ]; then
    Q5_MEASURE_INNER=1 exec "$(dirname "$0")/with-display.sh" "$0" "$@"
fi

bare="$build/q5_bare_window_artefacts/$type/Bare Window"
panel="$build/q5_control_panel_artefacts/$type/Q5 Control Panel"
demo="$build/q5_demo_artefacts/$type/Q5 Control Panel Demo"
tick=$(getconf CLK_TCK)

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# Every thread's context switches, voluntary and not: each one is a wake-up.
switches() { cat /proc/"$1"/task/*/status | awk '/ctxt_switches/ {n += $2} END {print n}'; }

# Without a session bus unless a row asks for one.
unset DBUS_SESSION_BUS_ADDRESS
export XDG_RUNTIME_DIR=$(mktemp -d)
bus_address="" bus_pid="" watcher_pid=""
cleanup_bus() {
    [ -n "$watcher_pid" ] && kill "$watcher_pid" 2>/dev/null || true
    [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null || true
    rm -rf "$XDG_RUNTIME_DIR"
}
trap cleanup_bus EXIT
if command -v status-notifier-watcher >/dev/null; then
    out=$(dbus-daemon --session --fork --print-address=1 --print-pid=1)
    bus_address=$(sed -n 1p <<<"$out")
    bus_pid=$(sed -n 2p <<<"$out")
    DBUS_SESSION_BUS_ADDRESS=$bus_address status-notifier-watcher >/dev/null 2>&1 &
    watcher_pid=$!
    sleep 1
fi

# One run: prints "map_ms rss_kb cpu_percent context_switches".
measure() {
    local title=$1; shift
    local pid map_ms t0 t1 s0 s1
    read -r pid map_ms < <(/usr/bin/python3 "$(dirname "$0")/launch-timed.py" "$title" "$@")
    sleep 3
    local rss
    rss=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")
    t0=$(cpu_ticks "$pid")
    s0=$(switches "$pid")
    sleep 10
    t1=$(cpu_ticks "$pid")
    s1=$(switches "$pid")
    kill "$pid"
    while [ -e "/proc/$pid" ]; do sleep 0.1; done
    echo "$map_ms $rss $(awk -v d=$((t1 - t0)) -v hz="$tick" 'BEGIN {printf "%.2f", 100 * d / hz / 10}') $((s1 - s0))"
}

declare -A results
rows=(bare panel demo)
[ -n "$bus_address" ] && rows+=(tray_item)
for what in "${rows[@]}"; do
    case $what in
        bare) title="Bare Window"; cmd=("$bare") ;;
        panel) title="Q5 Control Panel"; cmd=("$panel") ;;
        demo) title="Q5 Control Panel"; cmd=("$demo") ;;
        tray_item) title="Q5 Control Panel"; cmd=(env DBUS_SESSION_BUS_ADDRESS="$bus_address" "$panel") ;;
    esac
    for _ in $(seq "$runs"); do
        results[$what]+="$(measure "$title" "${cmd[@]}")"$'\n'
    done
done

python3 - "$(dirname "$0")/../img_Source" "$bare" "$panel" <<PY
import glob, os, statistics, struct, subprocess, sys, tempfile
data = {}
for name, text in (("bare", """${results[bare]}"""), ("panel", """${results[panel]}"""), ("demo", """${results[demo]}"""),
                   ("tray_item", """${results[tray_item]:-}""")):
    rows = [list(map(float, l.split())) for l in text.strip().splitlines()]
    if rows:
        data[name] = list(zip(*rows))
def fmt(v): return "%g / %g / %g" % (min(v), statistics.median(v), max(v))
print("| program | window mapped (ms) | resident after 3 s (MB) | idle CPU over 10 s (%) | context switches over 10 s |")
print("|---|---|---|---|---|")
labels = {"bare": "bare JUCE window", "panel": "panel, disconnected", "demo": "panel, connected (demo)",
          "tray_item": "panel, disconnected, tray item on a session bus"}
for name in ("bare", "panel", "demo", "tray_item"):
    if name not in data:
        continue
    t, r, c, s = data[name]
    print("| %s | %s | %s | %s | %s |" % (labels[name], fmt(t), fmt([x / 1024 for x in r]), fmt(c), fmt(s)))
    if name != "bare":
        bt, br, bc, bs = data["bare"]
        print("| ratio to bare (median) | %.2f | %.2f | %+.2f points | |" % (statistics.median(t) / statistics.median(bt),
              statistics.median(r) / statistics.median(br), statistics.median(c) - statistics.median(bc)))
if "tray_item" in data:
    pt, pr, pc, ps = data["panel"]
    it, ir, ic, is_ = data["tray_item"]
    print("tray item on the bus, median against the panel without a bus: %+.0f ms to the window, %+.2f MB resident, "
          "%+.2f points of CPU, %+.0f context switches in 10 s" % (statistics.median(it) - statistics.median(pt),
          (statistics.median(ir) - statistics.median(pr)) / 1024, statistics.median(ic) - statistics.median(pc),
          statistics.median(is_) - statistics.median(ps)))
print()
print("min / median / max of %d runs" % len(data["bare"][0]))
for path in sys.argv[2:]:
    with tempfile.NamedTemporaryFile() as stripped:
        subprocess.run(["strip", "-o", stripped.name, path], check=True)
        print("%s: %.1f MB executable, %.1f MB stripped" % (os.path.basename(path), os.path.getsize(path) / 1e6,
              os.path.getsize(stripped.name) / 1e6))
# Every embedded PNG is decoded once into 32-bit pixels and kept for the
# program's life.
decoded = 0
for png in glob.glob(os.path.join(sys.argv[1], "*.png")):
    with open(png, "rb") as f:
        width, height = struct.unpack(">II", f.read(24)[16:24])
    decoded += width * height * 4
print("decoded artwork: %.1f MB of the panel's resident memory" % (decoded / 2**20))
PY
