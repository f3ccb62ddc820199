#!/usr/bin/env bash
# Hand to glass, the panel against its floor in one run:
#   tools/latency/run.sh [--xvfb] [--events N] [--rounds R] [--only PHASES] [--gadget CARD_ID] [build dir]
# Both programs (build/q5_latency_artefacts/...) run in turns, R rounds
# (default 1), on an X server whose screen reports 60 Hz (Xorg with the dummy
# driver, tools/latency/xorg-dummy.conf), with openbox; --xvfb uses Xvfb
# instead, where the framework paces repaints at 100 Hz as it knows no rate.
# Prints p50 / p95 / p99 / max per figure and the activity figures, each
# with the panel's ratio to the floor. --only runs some of the phases:
# glass-quiet, glass-flood, flood-end, wire-drag, wire-click, wire-key,
# activity-drag, activity-device-100, activity-flood-1000. --gadget puts the
# device's end on that sound card's raw MIDI port and the programs on the
# system's MIDI ports: the USB lane's guest (tools/latency/usb.sh).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
xvfb=0 events=300 rounds=1 only="" gadget=""
while [ $# -gt 0 ]; do
    case $1 in
        --xvfb) xvfb=1; shift ;;
        --events) events=$2; shift 2 ;;
        --rounds) rounds=$2; shift 2 ;;
        --only) only=$2; shift 2 ;;
        --gadget) gadget=$2; shift 2 ;;
        *) break ;;
    esac
done
build=${1:-build}
type=${TYPE:-RelWithDebInfo}
meter="$build/q5_latency_artefacts/$type/q5_latency"
[ -x "$meter" ] || { echo "no $meter: cmake --build $build --target q5_latency" >&2; exit 1; }

work=$(mktemp -d)
export XDG_CONFIG_HOME=$work/config
server="" wm=""
cleanup() {
    [ -n "$wm" ] && kill "$wm" 2>/dev/null || true
    [ -n "$server" ] && kill "$server" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

measure() {
    local i
    for i in $(seq "$rounds"); do
        # The two take turns, so load from elsewhere hits both alike.
        for subject in floor panel; do
            "$meter" --subject "$subject" --events "$events" ${only:+--only "$only"} ${gadget:+--gadget "$gadget"} 2>>"$work/stderr" |
                tee -a "$work/out" >&2
        done
    done
}

if [ "$xvfb" = 1 ]; then
    export -f measure
    export meter events rounds work only gadget
    "$here/../with-display.sh" bash -c measure
else
    command -v Xorg >/dev/null && [ -e /usr/lib/xorg/modules/drivers/dummy_drv.so ] ||
        { echo "needs Xorg and its dummy driver: apt-get install xserver-xorg-core xserver-xorg-video-dummy" >&2; exit 1; }
    display=""
    for n in $(seq 170 220); do
        [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
        Xorg ":$n" -config "$here/xorg-dummy.conf" -configdir "$work/none" -noreset -nolisten tcp \
            -logfile "$work/xorg.log" >/dev/null 2>&1 &
        server=$!
        for _ in $(seq 100); do
            [ -e "/tmp/.X11-unix/X$n" ] && break
            kill -0 "$server" 2>/dev/null || break
            sleep 0.05
        done
        if [ -e "/tmp/.X11-unix/X$n" ] && kill -0 "$server" 2>/dev/null; then display=":$n"; break; fi
        server=""
    done
    [ -n "$display" ] || { echo "no Xorg server could be started" >&2; exit 1; }
    export DISPLAY=$display
    openbox --sm-disable >/dev/null 2>&1 &
    wm=$!
    # The framework reads the screen's refresh rate only once the window
    # manager has published its work area; a program started before that
    # (the guest's first one was) paces its repaints at 100 Hz instead.
    for _ in $(seq 600); do
        xprop -root _NET_WORKAREA 2>/dev/null | grep -q "=" && break
        sleep 0.05
    done
    measure
fi

# What the meter had to say (misses, a program that never came up).
cat "$work/stderr" >&2
python3 - "$work/out" <<'PY'
import statistics, sys
lat, act, refresh, rate = {}, {}, {}, {}
for line in open(sys.argv[1]):
    kind, subject, *rest = line.split()
    if kind == "latency":
        figure, misses, *values = rest
        e = lat.setdefault((figure, subject), [[], 0])
        e[0].extend(map(float, values)); e[1] += int(misses)
    elif kind == "activity":
        figure, fps, cpu, *threads = rest
        act.setdefault((figure, subject), []).append((float(fps), float(cpu), threads))
    elif kind == "refresh":
        refresh[subject] = rest[0]
    elif kind == "flood-rate":
        rate.setdefault(subject, []).append(rest[0])

def pct(v, p):
    v = sorted(v)
    return v[min(len(v) - 1, int(round(p / 100.0 * (len(v) - 1))))]

def stats(values):
    return [pct(values, 50), pct(values, 95), pct(values, 99), max(values)] if values else [float("nan")] * 4

print("Refresh rate the display reports (Hz; none: the framework repaints at 100 Hz): floor %s, panel %s; device flood rate (messages/s): floor %s, panel %s"
      % (refresh.get("floor"), refresh.get("panel"), "/".join(rate.get("floor", [])), "/".join(rate.get("panel", []))))
print()
print("| figure (ms) | floor p50 / p95 / p99 / max (n, misses) | panel p50 / p95 / p99 / max (n, misses) | p99 panel - floor | p99 ratio |")
print("|---|---|---|---|---|")
for figure in dict.fromkeys(f for f, _ in lat):
    cells = []
    s = {}
    for subject in ("floor", "panel"):
        values, misses = lat.get((figure, subject), [[], 0])
        s[subject] = stats(values)
        cells.append("%s (%d, %d)" % (" / ".join("%.1f" % x for x in s[subject]), len(values), misses))
    d = s["panel"][2] - s["floor"][2]
    r = s["panel"][2] / s["floor"][2] if s["floor"][2] else float("nan")
    print("| %s | %s | %s | %+.1f | %.2f |" % (figure, cells[0], cells[1], d, r))
print()
# Floor and panel run next to each other in each round, so a round's own
# ratio leaves out most of what the machine does between rounds.
print("| activity, 10 s | floor frames/s, CPU % | panel frames/s, CPU % | CPU ratio | CPU ratio per round (median) | panel's threads (CPU %) |")
print("|---|---|---|---|---|---|")
for figure in dict.fromkeys(f for f, _ in act):
    row = {}
    for subject in ("floor", "panel"):
        runs = act.get((figure, subject), [])
        row[subject] = (statistics.median(r[0] for r in runs), statistics.median(r[1] for r in runs), runs[-1][2]) if runs else (float("nan"),) * 2 + ([],)
    r = row["panel"][1] / row["floor"][1] if row["floor"][1] else float("nan")
    rounds = [p[1] / f[1] for f, p in zip(act.get((figure, "floor"), []), act.get((figure, "panel"), [])) if f[1]]
    per_round = ", ".join("%.2f" % x for x in rounds) + (" (%.2f)" % statistics.median(rounds) if rounds else "")
    print("| %s | %.1f, %.1f | %.1f, %.1f | %.2f | %s | %s |" % (figure, row["floor"][0], row["floor"][1], row["panel"][0], row["panel"][1], r, per_round, " ".join(row["panel"][2])))
PY
