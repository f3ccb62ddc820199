#!/usr/bin/env bash
# Measures the built programs as whole processes on a private X server with a
# window manager and a tray host, RUNS runs each (default 5), and prints
# min / median / max of:
#   - the time from exec to the mapped window (read from X events),
#   - resident memory 3 s after the window is mapped,
#   - CPU (every thread's, as % of one core) and wake-ups per second (every
#     thread's voluntary context switches) over 10 s idle: shown; hidden by
#     the panel's close button; minimised by its minimise button. Idle starts
#     SETTLE_SECONDS (default 8) after the window was mapped or changed: for
#     the first few seconds the window manager, the tray host and the
#     framework's last repaint work still wake a program.
# A bare JUCE window of the same size is measured in the same run as the
# floor, twice: "stock" on the framework as Debian ships it (built here on
# first use from tools/bare_window/), "bare" on this build's patched copy.
# "panel" runs with no interface (watching for one), "demo" is the same panel
# connected to its virtual Q5.
#   tools/measure.sh [--fonts] [--only LIST] [--also 'TITLE|COMMAND ARGS'] [build dir]
#     --fonts  first installs Debian's large font collection (fonts-noto-core,
#              fonts-noto-extra) and says so in the output
#     --only   comma-separated subset of stock,bare,panel,demo
#     --also   another installed program, measured shown and idle beside the
#              others, found by its window title (may be given more than once)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

fonts=0 only="stock,bare,panel,demo" also=()
while [ $# -gt 0 ]; do
    case $1 in
        --fonts) fonts=1; shift ;;
        --only) only=$2; shift 2 ;;
        --also) also+=("$2"); shift 2 ;;
        *) break ;;
    esac
done
build=${1:-build}
type=${TYPE:-RelWithDebInfo}
runs=${RUNS:-5}
idle=${IDLE_SECONDS:-10}
settle=${SETTLE_SECONDS:-8}

if [ -z "${Q5_MEASURE_INNER:-}" ]; then
    if [ "$fonts" = 1 ]; then
        missing=()
        for p in fonts-noto-core fonts-noto-extra; do
            dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
        done
        if [ ${#missing[@]} -gt 0 ]; then
            echo "Installing ${missing[*]}" >&2
            sudo=()
            [ "$(id -u)" -eq 0 ] || sudo=(sudo)
            DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
        fi
    fi
    stock_build="$build/bare-window-stock"
    if [[ ,$only, == *,stock,* ]] && [ ! -x "$stock_build/q5_bare_window_stock_artefacts/$type/Bare Window" ]; then
        echo "Building the bare window on Debian's framework in $stock_build/" >&2
        cmake -S "$here/bare_window" -B "$stock_build" -DCMAKE_BUILD_TYPE="$type" >/dev/null
        cmake --build "$stock_build" -j"$(nproc)" >/dev/null
    fi
    args=()
    [ "$fonts" = 1 ] && args+=(--fonts)
    args+=(--only "$only")
    for a in "${also[@]}"; do args+=(--also "$a"); done
    Q5_MEASURE_INNER=1 exec "$here/with-display.sh" "$0" "${args[@]}" "$build"
fi

stock="$build/bare-window-stock/q5_bare_window_stock_artefacts/$type/Bare Window"
bare="$build/q5_bare_window_artefacts/$type/Bare Window"
panel="$build/q5_control_panel_artefacts/$type/Q5 Control Panel"
demo="$build/q5_demo_artefacts/$type/Q5 Control Panel Demo"
work=$(mktemp -d)
export XDG_CONFIG_HOME=$work/config
tray=""
cleanup() {
    [ -n "$tray" ] && kill "$tray" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

attr() { xwininfo -id "$1" | sed -n "s/^ *$2: *//p"; }
within() { # milliseconds, check...
    local end=$(($(date +%s%3N) + $1))
    shift
    while ! "$@"; do
        [ "$(date +%s%3N)" -lt $end ] || return 1
        sleep 0.05
    done
}
unmapped() { [ "$(attr "$1" "Map State")" = IsUnMapped ]; }
iconic() { xprop -id "$1" WM_STATE 2>/dev/null | grep -q "window state: Iconic"; }
# The panel's own window: the program's 580 px wide mapped one.
panel_window() {
    local w
    for w in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null || true); do
        [ "$(attr "$w" Width)" = 580 ] && echo "$w" && return
    done
}
click_panel() { # window x y
    xdotool mousemove --window "$1" "$2" "$3"
    sleep 0.1
    xdotool click 1
    # The pointer leaves, so no hover is left to repaint.
    xdotool mousemove 1270 790
}

# A tray host, so that the close button hides the panel as on a desktop.
find_tray() { xdotool search --onlyvisible --class trayer >/dev/null 2>&1; }
for attempt in 1 2 3; do
    trayer --edge top --align right --widthtype request --height 24 >/dev/null 2>&1 &
    tray=$!
    within 5000 find_tray && break
    kill "$tray" 2>/dev/null || true
    tray=""
done
[ -n "$tray" ] || { echo "trayer did not start" >&2; exit 1; }
sleep 0.3

stop() {
    kill "$1" 2>/dev/null || true
    while [ -e "/proc/$1" ]; do sleep 0.1; done
}

# One run of a program: "map_ms rss_kb cpu wake [hidden_cpu hidden_wake]".
# With "panel" as the mode, the panel is then hidden with its close button and
# measured again after its last repaint has settled.
run_shown() { # mode title command...
    local mode=$1 title=$2 pid map_ms rss shown hidden w
    shift 2
    read -r pid map_ms < <(/usr/bin/python3 "$here/launch-timed.py" "$title" "$@")
    sleep 3
    rss=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")
    sleep $((settle > 3 ? settle - 3 : 0))
    shown=$(/usr/bin/python3 "$here/idle-cost.py" "$pid" "$idle")
    if [ "$mode" = panel ]; then
        w=$(panel_window "$pid")
        click_panel "$w" 466 62
        within 3000 unmapped "$w" || { echo "close did not hide the panel" >&2; exit 1; }
        sleep "$settle"
        hidden=$(/usr/bin/python3 "$here/idle-cost.py" "$pid" "$idle")
        echo "$map_ms $rss $shown $hidden"
    else
        echo "$map_ms $rss $shown"
    fi
    stop "$pid"
}

# One run minimised: "cpu wake".
run_minimised() { # title command...
    local title=$1 pid map_ms w result
    shift
    read -r pid map_ms < <(/usr/bin/python3 "$here/launch-timed.py" "$title" "$@")
    sleep 1
    w=$(panel_window "$pid")
    click_panel "$w" 444 67
    within 3000 iconic "$w" || { echo "the minimise button did not minimise the panel" >&2; exit 1; }
    sleep "$settle"
    result=$(/usr/bin/python3 "$here/idle-cost.py" "$pid" "$idle")
    stop "$pid"
    echo "$result"
}

results=$work/results
: >"$results"
record() { # name line
    echo "$1 $2" >>"$results"
}

echo "measuring $runs runs each, ${idle} s idle per figure; fonts installed: $(fc-list 2>/dev/null | wc -l)" >&2
for i in $(seq "$runs"); do
    # The programs take turns, so a burst of load elsewhere hits all alike.
    if [[ ,$only, == *,stock,* ]]; then record stock "$(run_shown plain "Bare Window" "$stock")"; fi
    if [[ ,$only, == *,bare,* ]]; then record bare "$(run_shown plain "Bare Window" "$bare")"; fi
    if [[ ,$only, == *,panel,* ]]; then
        record panel "$(run_shown panel "Q5 Control Panel" "$panel")"
        record panel-min "$(run_minimised "Q5 Control Panel" "$panel")"
    fi
    if [[ ,$only, == *,demo,* ]]; then
        record demo "$(run_shown panel "Q5 Control Panel" "$demo")"
        record demo-min "$(run_minimised "Q5 Control Panel" "$demo")"
    fi
    n=0
    for a in "${also[@]}"; do
        n=$((n + 1))
        # shellcheck disable=SC2086
        record "also$n" "$(run_shown plain "${a%%|*}" ${a#*|})"
    done
    echo "run $i of $runs done" >&2
done

python3 - "$results" "$fonts" "$idle" "$settle" "${also[@]}" <<'PY'
import statistics, sys
rows = {}
for line in open(sys.argv[1]):
    name, *values = line.split()
    rows.setdefault(name, []).append(list(map(float, values)))
fonts, idle, settle, also = sys.argv[2] == "1", sys.argv[3], sys.argv[4], sys.argv[5:]

def col(name, i): return [r[i] for r in rows[name]]
def fmt(v, scale=1.0, digits=3): return " / ".join("%.*g" % (digits, x * scale) for x in (min(v), statistics.median(v), max(v)))
def med(name, i): return statistics.median(col(name, i))

labels = {"stock": "bare JUCE window, Debian's framework", "bare": "bare JUCE window, patched framework",
          "panel": "panel, no interface", "demo": "panel, connected (demo's virtual Q5)"}
# Ratios are to the bare window on the stock framework when it was measured.
floor = "stock" if "stock" in rows else "bare"
for n, a in enumerate(also, 1):
    labels["also%d" % n] = a.split("|")[0]

print("Start-up%s (min / median / max of %d runs):" % (", large font collection installed" if fonts else "", len(next(iter(rows.values())))))
print()
print("| program (median ratios to %s) | window mapped (ms) | resident after 3 s (MB) |" % labels.get(floor, floor))
print("|---|---|---|")
for name in [k for k in labels if k in rows]:
    ratio = ""
    if name != floor and floor in rows:
        ratio = " (%.2fx, %.2fx)" % (med(name, 0) / med(floor, 0), med(name, 1) / med(floor, 1))
    print("| %s%s | %s | %s |" % (labels[name], ratio, fmt(col(name, 0), digits=3), fmt(col(name, 1), 1 / 1024)))
print()
print("Idle over %s s, from %s s after the window was mapped or changed: CPU (%% of one core, all threads) "
      "and wake-ups per second (all threads):" % (idle, settle))
print()
print("| program | state | CPU (%) | wake-ups/s |")
print("|---|---|---|---|")
for name in [k for k in labels if k in rows]:
    print("| %s | shown | %s | %s |" % (labels[name], fmt(col(name, 2), digits=2), fmt(col(name, 3))))
    if len(rows[name][0]) > 4:
        print("| %s | hidden (close button) | %s | %s |" % (labels[name], fmt(col(name, 4), digits=2), fmt(col(name, 5))))
    if name + "-min" in rows:
        print("| %s | minimised | %s | %s |" % (labels[name], fmt(col(name + "-min", 0), digits=2), fmt(col(name + "-min", 1))))
PY
for path in "$stock" "$bare" "$panel"; do
    [ -e "$path" ] || continue
    strip -o "$work/stripped" "$path"
    echo "$(basename "$path"): $(stat -c %s "$work/stripped" | awk '{printf "%.1f", $1 / 1e6}') MB stripped"
done
