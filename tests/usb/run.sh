#!/usr/bin/env bash
# The USB lane: the shipped panel against an emulated Velmora Q5 on the USB
# stack of Debian's kernel, booted under qemu; with a Windows build, its
# panel under Wine too. Fails, never skips, when the guest cannot be made.
#
#   tests/usb/run.sh BUILD_DIR [ASAN_BUILD_DIR|- [WINDOWS_BUILD_DIR]]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(realpath "${1:?usage: run.sh BUILD_DIR [ASAN_BUILD_DIR|- [WINDOWS_BUILD_DIR]]}")
type=${TYPE:-RelWithDebInfo}

panel="$build/q5_control_panel_artefacts/$type/Q5 Control Panel"
device="$build/q5_usb_device_artefacts/$type/q5_usb_device"
usb_tests="$build/tests/q5_usb_tests_artefacts/$type/q5_usb_tests"
asan_panel=-
# What the guest must see of this machine, wherever it lies.
folders=("$root" "$build")
if [ -n "${2:-}" ] && [ "$2" != - ]; then
    asan_build=$(realpath "$2")
    folders+=("$asan_build")
    asan_panel="$asan_build/q5_control_panel_artefacts/$type/Q5 Control Panel"
    [ -x "$asan_panel" ] || { echo "usb lane: no sanitized panel at $asan_panel" >&2; exit 1; }
fi
windows_panel=-
if [ -n "${3:-}" ]; then
    windows_build=$(realpath "$3")
    folders+=("$windows_build")
    windows_panel="$windows_build/q5_control_panel_artefacts/$type/Q5 Control Panel.exe"
    [ -f "$windows_panel" ] || { echo "usb lane: no Windows panel at $windows_panel (build it first)" >&2; exit 1; }
    # The build's Wine prefix, made here rather than in the much slower guest;
    # the guest writes only to its own layer over it.
    export Q5_WINE_PREFIX_DIR="$windows_build/wineprefix"
    "$root/tools/windows/wine.sh" cmd /c exit
    WINEPREFIX=$Q5_WINE_PREFIX_DIR wineserver -w
fi
for program in "$panel" "$device" "$usb_tests"; do
    [ -x "$program" ] || { echo "usb lane: missing $program (build it first)" >&2; exit 1; }
done

guest="$build/usb-guest"
results="$build/usb-lane"
"$root/tools/usb-guest/prepare.sh" "$guest"

rm -rf "$results"
mkdir -p "$results"
{
    printf 'Q5_GUEST_DIR=%q\n' "$guest"
    printf 'Q5_PANEL=%q\n' "$panel"
    printf 'Q5_DEVICE=%q\n' "$device"
    printf 'Q5_USB_TESTS=%q\n' "$usb_tests"
    printf 'Q5_ASAN_PANEL=%q\n' "$asan_panel"
    printf 'Q5_WINDOWS_PANEL=%q\n' "$windows_panel"
    printf 'Q5_WINE_PREFIX_DIR=%q\nexport Q5_WINE_PREFIX_DIR\n' "${Q5_WINE_PREFIX_DIR:-}"
    printf 'Q5_SOAK_CYCLES=%q\n' "${Q5_SOAK_CYCLES:-12}"
    printf 'Q5_LANE_SEED=%q\n' "${Q5_LANE_SEED:-$(date +%s)}"
    printf 'export Q5_LANE_SEED\n'
    printf 'Q5_LANE_ONLY=%q\nexport Q5_LANE_ONLY\n' "${Q5_LANE_ONLY:-}"
    printf 'ASAN_OPTIONS=%q\nexport ASAN_OPTIONS\n' "detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=0"
    printf 'LSAN_OPTIONS=%q\nexport LSAN_OPTIONS\n' "suppressions=$root/tools/sanitizers/lsan.supp:print_suppressions=0"
} >"$results/lane.env"

# The firmware's banner and terminal resets, without the guest's words that
# follow them on the same line.
console_noise='s/\x1b(c|\[[0-9;?]*[A-Za-z])?//g; s/^SeaBIOS \(version [^)]*\)//; s/^Booting from ROM\.*//; /^[[:space:]]*$/d'
started=$(date +%s)
status=0
"$root/tools/usb-guest/boot.sh" "$guest" "$here/guest-lane.sh" "$results" "${Q5_LANE_LIMIT:-1500}" "${folders[@]}" \
    2> >(grep -v -e '^c\[' >&2) | sed -E "$console_noise" || status=$?
echo "usb lane: $(($(date +%s) - started)) s wall time, results in $results"
exit "$status"
