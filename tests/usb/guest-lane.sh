# Runs inside the guest as its first process's script (see run.sh): the
# emulated Q5 on USB, a private X server, and the scenarios.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=/dev/null
. "$Q5_RESULTS/lane.env"
. "$here/guest-setup.sh"

# A program the guest cannot see would otherwise end the lane with a bare 127.
for program in "$Q5_PANEL" "$Q5_DEVICE" "$Q5_USB_TESTS" "$Q5_GUEST_DIR/lib/modules"; do
    [ -e "$program" ] || { echo "guest: $program is not in the guest's file system" >&2; exit 1; }
done
for program in "$Q5_ASAN_PANEL" "${Q5_WINDOWS_PANEL:--}"; do
    [ "$program" = - ] || [ -e "$program" ] || { echo "guest: $program is not in the guest's file system" >&2; exit 1; }
done

echo "guest: up after $(cut -d' ' -f1 /proc/uptime) s"
guest_modules || exit 1
make_gadget || exit 1
start_display || exit 1
echo "guest: USB stack and display ready after $(cut -d' ' -f1 /proc/uptime) s"

# The device link's cases on the system's MIDI ports, the emulated Q5 in place
# of the virtual bus.
export Q5_DEVICE_SOCKET=/run/q5-device-tests.sock
"$Q5_DEVICE" "$gadget_card_id" "$Q5_DEVICE_SOCKET" &
device=$!
for _ in $(seq 300); do [ -S "$Q5_DEVICE_SOCKET" ] && break; sleep 0.1; done
"$Q5_USB_TESTS" --gtest_color=no
tests_status=$?
kill "$device"
wait "$device" 2>/dev/null
unplug

cd "$here"
/usr/bin/python3 scenarios.py "$Q5_PANEL" "$Q5_DEVICE" "$Q5_RESULTS" "${Q5_ASAN_PANEL:--}" "${Q5_SOAK_CYCLES:-12}" \
    "${Q5_WINDOWS_PANEL:--}"
lane_status=$?
[ "$tests_status" -eq 0 ] && [ "$lane_status" -eq 0 ]
