# Runs inside the guest as its first process's script (see run.sh): the
# emulated Q5 on USB, a private X server, and the scenarios.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=/dev/null
. "$Q5_RESULTS/lane.env"
. "$here/guest-setup.sh"

echo "guest: up after $(cut -d' ' -f1 /proc/uptime) s"
guest_modules || exit 1
make_gadget || exit 1
start_display || exit 1
echo "guest: USB stack and display ready after $(cut -d' ' -f1 /proc/uptime) s"

cd "$here"
/usr/bin/python3 scenarios.py "$Q5_PANEL" "$Q5_DEVICE" "$Q5_RESULTS" "${Q5_ASAN_PANEL:--}" "${Q5_SOAK_CYCLES:-12}"
