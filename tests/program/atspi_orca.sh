#!/usr/bin/env bash
# Orca, the screen reader, on the panel: started headless against
# at-spi2-core's accessibility bus on a private session bus, with its debug
# log, while the keyboard tabs through the demo's panel (the real panel on a
# virtual Q5). The log's speech lines are what a user would hear.
#   atspi_orca.sh <app binary> <build dir>
set -euo pipefail
build=$2
here=$(dirname "$0")

source "$here/lib/demo.bash"
demo=$(built_demo "$build")

work=$(mktemp -d)
export XDG_CONFIG_HOME=$work/config HOME=$work
pids=()
cleanup() {
    exec 3>&- 2>/dev/null || true
    # Orca runs under script(1): it goes first, by its own process id.
    local orca_pid=""
    [ -n "${script_pid:-}" ] && orca_pid=$(pgrep -P "$script_pid" || true)
    pids=($orca_pid "${pids[@]}")
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    # Orca takes its time over a polite end; it gets a second.
    sleep 1
    for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    # The next Orca refuses to start while this one is still listed.
    for _ in $(seq 50); do
        [ -z "$orca_pid" ] || [ ! -e "/proc/$orca_pid" ] && break
        sleep 0.1
    done
    rm -rf "$work"
}
trap cleanup EXIT

source "$here/lib/x11-checks.bash"
source "$here/lib/session-bus.bash"
start_session_bus
start_accessibility_bus

mkfifo "$work/commands"
"$demo" --commands <"$work/commands" >"$work/demo.out" 2>"$work/demo.log" &
pid=$!
pids+=("$pid")
exec 3>"$work/commands"
touch "$work/app.log"

log=$work/orca.log
# Orca starts only where no other Orca of this user runs.
others_gone() { ! pgrep -u "$(id -u)" -x orca >/dev/null; }
within 10000 others_gone || fail "another Orca runs for this user: $(pgrep -u "$(id -u)" -a -x orca)"
mkdir -p "$work/orca"
# Orca's debug file is block-buffered unless it is a terminal: it writes to
# the terminal that script(1) gives it, and script copies that as it comes.
script -qfec "orca -u '$work/orca' --debug-file /dev/tty" /dev/null >"$log" 2>&1 </dev/null &
script_pid=$!
pids+=("$script_pid")

# What Orca says, in order: each expected line after the previous one.
said_from=0
says() {
    local line
    line=$(grep -n "SPEECH OUTPUT: '$1'" "$log" 2>/dev/null | cut -d: -f1 | awk -v from="$said_from" '$1 > from' | head -1)
    [ -n "$line" ] && said_from=$line
}
heard() {
    within 8000 says "$1" || fail "Orca did not say \"$1\"; it said: $(grep -o "SPEECH OUTPUT: '[^']*'" "$log" | tail -5 | tr '\n' '|')"
}
heard "Screen reader on."

main=""
find_main() { main=$(panel_window) && viewable "$main"; }
within 10000 find_main || fail "no panel window"
# Connected (the demo plugs the virtual Q5 after a second) before tabbing.
sleep 1.5
# Activated once, the window hands the keyboard to the panel.
xdotool windowactivate --sync "$main"
within 4000 says "Q5 Control Panel panel." ||
    fail "activated, the panel did not get the focus ($(seen "$main"))"

# The keyboard's walk through the controls, and the words for each.
while IFS='|' read -r key words; do
    xdotool key --window "$main" "$key"
    heard "$words"
done <<'TABLE'
Tab|Input gain slider 12.0.
Tab|12 label.
Tab|Instrument input toggle button pressed.
Tab|Line input toggle button not pressed.
Tab|Headphones muted toggle button not pressed.
Tab|Settings push button.
Tab|Minimise push button.
Tab|Hide push button.
Tab|Input gain slider 12.0.
Up|12.1
TABLE

# The device's own knob turned while the knob has the focus: the new value.
echo "level 15" >&3
heard "15.0"

# Unplugged, the veil takes the knob away and the focus goes to the panel,
# which says the Q5 is gone; plugged again, that it is back.
echo unplug >&3
heard "Q5 Control Panel panel."
heard "The Q5 is not connected; the controls come back once it is."
echo plug >&3
heard "The Q5 is connected."

# Ended as a user would end it, so that leaks are reported at the exit.
echo quit >&3
within 15000 ended || fail "the demo did not quit"
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "the demo ended with $status: $(cat "$work/demo.log")"
check_no_faults "$work/demo.log"
echo "Orca on the panel: ok"
