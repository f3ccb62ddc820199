#!/usr/bin/env bash
# The AT-SPI bridge runs only while someone listens: the demo (the real panel
# on a virtual Q5) started on a session bus of its own before any
# accessibility bus, then at-spi2-core's launcher and registry with
# assistive technology off, turned on by the desktop's setting, off and on
# through org.a11y.Status, with clients registering for some kinds of
# events, and the launcher replaced. What it checks is in
# tests/program/atspi/listening_client.py.
#   atspi_listening.sh <app binary> <build dir>
set -euo pipefail
build=$2
here=$(dirname "$0")

source "$here/lib/scratch.bash"
source "$here/lib/demo.bash"
demo=$(built_demo "$build")

fail() { echo "FAIL: $*" >&2; exit 1; }
source "$here/lib/session-bus.bash"
start_session_bus

/usr/bin/python3 "$here/atspi/listening_client.py" "$demo" "$work"
