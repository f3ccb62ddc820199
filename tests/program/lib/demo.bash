# Sourced by the program tests that drive the demo.

# The demo (the real panel on a virtual Q5) in the build folder $1.
built_demo() {
    local candidate
    for candidate in "$1"/q5_demo_artefacts/*/"Q5 Control Panel Demo"; do
        [ -x "$candidate" ] && { echo "$candidate"; return 0; }
    done
    echo "FAIL: the demo is not built" >&2
    return 1
}
