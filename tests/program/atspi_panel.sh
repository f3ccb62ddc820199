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
source "$here/lib/session-bus.bash"
start_session_bus
start_accessibility_bus
enable_accessibility

/usr/bin/python3 "$here/atspi/panel_client.py" "$demo" "$work"
