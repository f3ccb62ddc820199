# Sourced by the program tests: a scratch folder that also stands in for the
# user's configuration, and the processes the test starts (add them to pids),
# all ended and removed when the test exits.
work=$(mktemp -d)
export XDG_CONFIG_HOME=$work/config
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
