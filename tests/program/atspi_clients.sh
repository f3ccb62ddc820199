#!/usr/bin/env bash
# The bridge without an accessibility bus (the panel asks once, starts
# nothing and runs as before), then with one: careless and vanishing
# clients talking to it directly, and the gain editor through EditableText.
# What the clients do is in tests/program/atspi/careless_clients.py.
#   atspi_clients.sh <app binary> <build dir>
set -euo pipefail
app=$1
build=$2
here=$(dirname "$0")

source "$(dirname "$0")/lib/scratch.bash"
source "$(dirname "$0")/lib/demo.bash"
demo=$(built_demo "$build")

fail() { echo "FAIL: $*" >&2; exit 1; }
source "$here/lib/session-bus.bash"
start_session_bus

# --- no accessibility bus: the panel must not start one
"$app" >"$work/app.log" 2>&1 &
pid=$!
pids+=("$pid")
sleep 2
kill -0 "$pid" 2>/dev/null || fail "the panel ended without an accessibility bus: $(cat "$work/app.log")"
if has_owner org.a11y.Bus; then fail "the panel started the accessibility bus"; fi
kill "$pid"
wait "$pid" 2>/dev/null || true
if grep -q "JUCE Assertion failure\|Leaked objects\|ERROR: AddressSanitizer\|runtime error:" "$work/app.log"; then
    fail "the framework reported a fault: $(cat "$work/app.log")"
fi

# --- with one
start_accessibility_bus
enable_accessibility

/usr/bin/python3 "$here/atspi/careless_clients.py" "$demo" "$work" "$a11y_address"
