#!/usr/bin/env bash
# The panel as a screen reader meets it over AT-SPI 2: at-spi2-core's
# accessibility bus and registry on a private session bus, the demo (the
# real panel on a virtual Q5) in this display, and pyatspi as the client.
# What it checks is in tests/program/atspi/panel_client.py.
#   atspi_panel.sh <app binary> <build dir>
set -euo pipefail
build=$2
here=$(dirname "$0")


source "$(dirname "$0")/lib/scratch.bash"
source "$(dirname "$0")/lib/demo.bash"
demo=$(built_demo "$build")

fail() { echo "FAIL: $*" >&2; exit 1; }
source "$here/lib/sni.bash"
unset AT_SPI_BUS_ADDRESS
start_session_bus

# Asking for the accessibility bus starts at-spi2-core's launcher through
# the session bus, as on a desktop where accessibility is on; the registry
# is started on that bus the same way.
a11y=$(bus_call --dest org.a11y.Bus --object-path /org/a11y/bus --method org.a11y.Bus.GetAddress) ||
    fail "no accessibility bus: $a11y"
launcher=$(bus_call --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.GetConnectionUnixProcessID org.a11y.Bus | grep -o '[0-9]\+' | tail -1)
pids+=("$launcher")

/usr/bin/python3 "$here/atspi/panel_client.py" "$demo" "$work"
