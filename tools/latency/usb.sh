#!/usr/bin/env bash
# Hand to glass on the USB lane: tools/latency/run.sh inside the lane's guest
# (Debian's kernel under qemu), the device's end on the emulated Velmora Q5's
# own raw MIDI port, the panel and the floor on the system's MIDI ports, so
# every message crosses the sequencer, the USB MIDI driver and the USB stack.
# The guest is emulated and slow: its absolute times are inflated, its ratios
# are what count.
#
#   tools/latency/usb.sh [run.sh's options] BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
options=()
while [ $# -gt 1 ]; do
    options+=("$1")
    shift
done
build=$(realpath "${1:?usage: usb.sh [OPTIONS] BUILD_DIR}")
type=${TYPE:-RelWithDebInfo}
[ -x "$build/q5_latency_artefacts/$type/q5_latency" ] ||
    { echo "no q5_latency in $build: cmake --build $build --target q5_latency" >&2; exit 1; }

guest="$build/usb-guest"
results="$build/usb-latency"
"$root/tools/usb-guest/prepare.sh" "$guest"
rm -rf "$results"
mkdir -p "$results"
{
    printf 'Q5_GUEST_DIR=%q\n' "$guest"
    printf 'Q5_BUILD=%q\n' "$build"
    printf 'TYPE=%q\nexport TYPE\n' "$type"
    printf 'options=('
    [ ${#options[@]} -gt 0 ] && printf '%q ' "${options[@]}"
    printf ')\n'
} >"$results/latency.env"

started=$(date +%s)
status=0
"$root/tools/usb-guest/boot.sh" "$guest" "$here/guest-usb.sh" "$results" "${Q5_LATENCY_LIMIT:-7200}" \
    "$root" "$build" || status=$?
echo "usb latency: $(($(date +%s) - started)) s wall time, results in $results" >&2
cat "$results/tables.md" 2>/dev/null || true
exit "$status"
