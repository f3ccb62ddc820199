#!/usr/bin/env bash
# Where the panel's start-up time goes, beside the bare window's: both are
# started RUNS times in turns (default 5) on a private X server with a window
# manager and a tray host, while the kernel's uprobes (perf probe) stamp
# each one at the same milestones. Prints the median time from exec to each
# milestone and the step from the one before, in ms:
#   libraries linked   the C library's start (the dynamic linker is done)
#   main               the framework's main (static constructors are done)
#   initialise called  the application's initialise()
#   X display opened, screens found: the framework's own steps, then the
#   panel's (indented; the bare window has none)
#   asked to map       the last XMapWindow before the window was mapped
#   initialise returned
#   mapped             the window seen viewable (tools/launch-timed.py)
#   first paint        the first paint of a window
# Needs root (uprobes) and perf (linux-perf); measures, checks nothing.
#   tools/startup-trace.sh [build dir]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-build}")
type=${TYPE:-RelWithDebInfo}
runs=${RUNS:-5}

if [ -z "${Q5_TRACE_INNER:-}" ]; then
    command -v perf >/dev/null || { echo "startup-trace: needs perf (apt-get install linux-perf)" >&2; exit 1; }
    [ "$(id -u)" -eq 0 ] || { echo "startup-trace: needs root for uprobes" >&2; exit 1; }
    Q5_TRACE_INNER=1 exec "$here/with-display.sh" "$0" "$build"
fi

work=$(mktemp -d)
export XDG_CONFIG_HOME=$work/config
tray="" recorder=""
cleanup() {
    [ -n "$tray" ] && kill "$tray" 2>/dev/null || true
    [ -n "$recorder" ] && kill "$recorder" 2>/dev/null || true
    perf probe -q -d 'q5trace:*' 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

mountpoint -q /sys/kernel/tracing || mount -t tracefs nodev /sys/kernel/tracing

# Copies without spaces in their paths, which perf probe cannot take.
cp "$build/q5_control_panel_artefacts/$type/Q5 Control Panel" "$work/panel"
cp "$build/q5_bare_window_artefacts/$type/Bare Window" "$work/bare"
libc=$(ldd "$work/panel" | awk '/libc\.so/ { print $3 }')

probe() { # event binary symbol
    perf probe -q -x "$2" -a "q5trace:$1=$3" || { echo "startup-trace: no probe for $3 in $2" >&2; exit 1; }
}
# A function's address, by its name as nm -C prints it: perf probe takes
# neither C++ names nor, for returns, mangled ones.
address() { # binary name
    nm -C "$1" | awk -v name="$2" '!found && ($2 == "T" || $2 == "t") && substr($0, 20) == name { print "0x" $1; found = 1 }'
}
probe_function() { # event binary name [%return]
    local at
    at=$(address "$2" "$3")
    [ -n "$at" ] || { echo "startup-trace: no $3 in $2" >&2; exit 1; }
    probe "$1" "$2" "$at${4:-}"
}
perf probe -q -d 'q5trace:*' 2>/dev/null || true
probe libc "$libc" __libc_start_main
probe xmap "$(ldconfig -p | awk '/libX11\.so\.6 .*x86-64/ && !found { print $NF; found = 1 }')" XMapWindow
for program in panel bare; do
    binary=$work/$program
    application=NewProjectApplication
    [ $program = bare ] && application="(anonymous namespace)::BareWindowApplication"
    probe_function "${program}_main" "$binary" "juce::JUCEApplicationBase::main()"
    probe_function "${program}_init" "$binary" "$application::initialise(juce::String const&)"
    probe_function "${program}_initret" "$binary" "$application::initialise(juce::String const&)" %return
    probe_function "${program}_display" "$binary" "juce::XWindowSystem::initialiseXDisplay()" %return
    probe_function "${program}_screens" "$binary" "juce::Displays::findDisplays(float)" %return
    probe_function "${program}_paint" "$binary" "juce::ComponentPeer::handlePaint(juce::LowLevelGraphicsContext&)"
done
# The panel's own steps inside initialise(), in the order they end.
probe_function panel_preload "$work/panel" "PanelArtwork::preload()" %return
probe_function panel_component "$work/panel" "MainComponent::MainComponent(MidiPortLayer&)" %return
probe_function panel_tray "$work/panel" "Tray::Tray(juce::Component&)" %return
probe_function panel_window "$work/panel" "NewProjectApplication::MainWindow::MainWindow(juce::String const&)" %return
probe_function panel_bridge "$work/panel" "q5::dbus::AtspiBridge::AtspiBridge(juce::String)" %return

perf record -q -a -k CLOCK_MONOTONIC -e sched:sched_process_exec -e 'q5trace:*' -o "$work/perf.data" \
    -- sleep 100000 >/dev/null 2>&1 &
recorder=$!
sleep 2

for _ in 1 2 3; do
    trayer --edge top --align right --widthtype request --height 24 >/dev/null 2>&1 &
    tray=$!
    for _ in $(seq 100); do xdotool search --onlyvisible --class trayer >/dev/null 2>&1 && break 2; sleep 0.05; done
    kill "$tray" 2>/dev/null || true
    tray=""
done
[ -n "$tray" ] || { echo "startup-trace: trayer did not start" >&2; exit 1; }
sleep 0.3

: >"$work/mapped"
for i in $(seq 0 "$runs"); do
    for program in panel bare; do
        title="Q5 Control Panel"
        [ $program = bare ] && title="Bare Window"
        read -r pid _ seen < <(/usr/bin/python3 "$here/launch-timed.py" --clock "$title" "$work/$program")
        # The first round only warms the caches.
        [ "$i" -gt 0 ] && echo "$program $pid $seen" >>"$work/mapped"
        sleep 1
        kill "$pid"
        while [ -e "/proc/$pid" ]; do sleep 0.05; done
    done
done

kill -INT "$recorder"
wait "$recorder" 2>/dev/null || true
recorder=""
perf script -i "$work/perf.data" -F pid,time,event 2>/dev/null >"$work/events"

/usr/bin/python3 - "$work/events" "$work/mapped" "$runs" <<'PY'
import collections, statistics, sys

events_file, mapped_file, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
mapped = {}
for line in open(mapped_file):
    program, pid, seen = line.split()
    mapped[int(pid)] = (program, float(seen))

# pid -> milestone -> first time
stamps = collections.defaultdict(dict)
maps = collections.defaultdict(list)
for line in open(events_file):
    fields = line.split()
    if len(fields) < 3:
        continue
    pid, time, event = int(fields[0]), float(fields[1].rstrip(":")), fields[2].rstrip(":")
    name = event.split(":", 1)[1].replace("__return", "")
    if name == "sched_process_exec":
        name = "exec"
    elif "_" in name and name.split("_", 1)[0] in ("panel", "bare"):
        name = name.split("_", 1)[1]
    if name == "xmap":
        maps[pid].append(time)
    else:
        stamps[pid].setdefault(name, time)

order = [("libc", "libraries linked"), ("main", "main"), ("init", "initialise called"),
         ("display", "X display opened"), ("screens", "screens found"),
         ("preload", "  pictures under way"),
         ("component", "  controls built"), ("tray", "  tray built"), ("xmap", "asked to map"),
         ("window", "  window built"), ("bridge", "  bridge built"), ("initret", "initialise returned"),
         ("mapped", "mapped"), ("paint", "first paint")]
rows = {"panel": collections.defaultdict(list), "bare": collections.defaultdict(list)}
for pid, (program, seen) in mapped.items():
    s = stamps.get(pid, {})
    s["mapped"] = seen
    # The panel maps its tray icon first; the window is the last one asked.
    asked = [t for t in maps[pid] if t <= seen]
    if asked:
        s["xmap"] = asked[-1]
    if "exec" not in s:
        sys.exit("startup-trace: no exec seen for run %d of %s" % (pid, program))
    # A step a program never takes (the bare window has none of the panel's
    # own) is left out; the next step counts from the one before it.
    previous = s["exec"]
    for key, _ in order:
        if key in s:
            rows[program][key + "@"].append((s[key] - s["exec"]) * 1000)
            rows[program][key + "+"].append((s[key] - previous) * 1000)
            previous = s[key]


def cell(program, key):
    at, step = rows[program][key + "@"], rows[program][key + "+"]
    if len(at) < runs:
        return "%18s" % ("-" if not at else "in %d of %d runs" % (len(at), runs))
    return "%8.1f (%6.1f)" % (statistics.median(at), statistics.median(step))


print("medians of %d runs, ms: from exec (step from the line before)" % runs)
print("%-22s %18s %18s %14s" % ("milestone", "panel", "bare window", "panel - bare"))
for key, label in order:
    both = all(len(rows[p][key + "@"]) == runs for p in rows)
    difference = statistics.median(rows["panel"][key + "@"]) - statistics.median(rows["bare"][key + "@"]) if both else None
    print("%-22s %s %s %14s" % (label, cell("panel", key), cell("bare", key),
                                 "%+.1f" % difference if difference is not None else ""))
PY
