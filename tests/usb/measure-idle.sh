#!/usr/bin/env bash
# The shipped panel's idle cost while connected to the emulated Q5 on the USB
# stack of Debian's kernel (the USB lane's guest), printed, not checked.
#   tests/usb/measure-idle.sh BUILD_DIR [RUNS [SECONDS]]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(realpath "${1:?usage: measure-idle.sh BUILD_DIR [RUNS [SECONDS]]}")
type=${TYPE:-RelWithDebInfo}
panel="$build/q5_control_panel_artefacts/$type/Q5 Control Panel"
device="$build/q5_usb_device_artefacts/$type/q5_usb_device"
guest="$build/usb-guest"
results="$build/usb-idle"
"$root/tools/usb-guest/prepare.sh" "$guest"
rm -rf "$results"
mkdir -p "$results"
{
    printf 'Q5_GUEST_DIR=%q\nQ5_PANEL=%q\nQ5_DEVICE=%q\n' "$guest" "$panel" "$device"
    printf 'Q5_IDLE_RUNS=%q\nQ5_IDLE_SECONDS=%q\n' "${2:-5}" "${3:-10}"
} >"$results/lane.env"
"$root/tools/usb-guest/boot.sh" "$guest" "$here/guest-idle.sh" "$results" 900 "$root" "$build" 2>/dev/null |
    tr -d "\r" | grep "idle:"
