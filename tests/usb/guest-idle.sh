# Runs inside the guest instead of the lane (see measure-idle.sh): the
# emulated Q5 on USB, a private X server, and the idle measurement.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=/dev/null
. "$Q5_RESULTS/lane.env"
. "$here/guest-setup.sh"
guest_modules || exit 1
make_gadget || exit 1
start_display || exit 1
cd "$here"
/usr/bin/python3 idle.py 2>&1 "$Q5_PANEL" "$Q5_DEVICE" "$Q5_RESULTS" "${Q5_IDLE_RUNS:-5}" "${Q5_IDLE_SECONDS:-10}"
