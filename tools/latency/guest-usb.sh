# shellcheck shell=bash
# Runs inside the USB lane's guest as its first process's script (usb.sh):
# the emulated Q5 plugged in, then the meter in turns on a private X server.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=/dev/null
. "$Q5_RESULTS/latency.env"
# shellcheck source=../../tests/usb/guest-setup.sh
. "$here/../../tests/usb/guest-setup.sh"

guest_modules || exit 1
make_gadget || exit 1
plug
# The host's side of the link: the card the USB MIDI driver makes for it.
for _ in $(seq 300); do
    grep -q "Velmora Q5" /proc/asound/cards 2>/dev/null && break
    sleep 0.1
done
grep -q "Velmora Q5" /proc/asound/cards || { echo "guest: the USB MIDI card did not appear" >&2; exit 1; }
echo "guest: the Q5 is on USB after $(cut -d' ' -f1 /proc/uptime) s"

# shellcheck disable=SC2154 # options: latency.env
"$here/run.sh" "${options[@]}" --gadget "$gadget_card_id" "$Q5_BUILD" >"$Q5_RESULTS/tables.md" 2>"$Q5_RESULTS/progress.log"
status=$?
unplug
exit "$status"
