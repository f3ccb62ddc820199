#!/usr/bin/env bash
# The veil's fade reaches the screen under Wine: the demo's virtual Q5 is
# unplugged and plugged again with its own buttons, and what the screen shows
# of the panel changes step by step while the veil fades in and out, then
# settles. (Wine never reports the display's vertical blank, at which the
# framework sends repaints out on Windows.)
#   veil_fades_under_wine.sh <Q5 Control Panel.exe> <build dir>
set -euo pipefail
app=$1
BUILD=$2
demo=$(dirname "$(dirname "$app")")/../q5_demo_artefacts/$(basename "$(dirname "$app")")/"Q5 Control Panel Demo.exe"
[ -f "$demo" ] || { echo "FAIL: no demo at $demo (build q5_demo)" >&2; exit 1; }

here=$(dirname "$0")
source "$here/lib/wine.bash"

start_panel_program "$demo"
controls=""
find_controls() { controls=$(xdotool search --onlyvisible --name '^Virtual Q5$' 2>/dev/null | head -1); [ -n "$controls" ]; }
within 10000 find_controls || fail "no window of the virtual Q5"

# The changes of what the screen shows of the panel's middle, over seconds:
# one line per change, "ms digest".
watch() { /usr/bin/python3 "$here/lib/frames.py" "$main" "$1" 100 60 380 180; }
# Whether the last change came at least 600 ms before the end.
settled_within() { local last; last=$(tail -1 "$1" | cut -d' ' -f1); [ "$last" -le $(( $2 - 600 )) ]; }
press() {
    xdotool mousemove $(($(attr "$controls" "Absolute upper-left X") + 37)) $(($(attr "$controls" "Absolute upper-left Y") + 40))
    sleep 0.15
    xdotool click 1
}

# Connected and still: the demo plugs its Q5 a second after start.
settle() {
    watch 1.2 >"$work/still"
    [ "$(wc -l <"$work/still")" -eq 1 ]
}
within 15000 settle || fail "the panel did not settle after start"
before=$(cut -d' ' -f2 "$work/still")

for step in unplug plug; do
    press
    watch 2.5 >"$work/$step"
    changes=$(($(wc -l <"$work/$step") - 1))
    # Ten steps of the fade, each 40 ms; some may share a frame.
    [ "$changes" -ge 4 ] || fail "after $step the screen changed $changes times: $(tr '\n' ' ' <"$work/$step")"
    settled_within "$work/$step" 2500 || fail "after $step the screen did not settle: $(tr '\n' ' ' <"$work/$step")"
done
after=$(tail -1 "$work/plug" | cut -d' ' -f2)
[ "$after" = "$before" ] || fail "plugged again, the panel does not look as it did before the unplug"
check_no_faults
