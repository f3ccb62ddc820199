# Sourced by the program tests that need an XEmbed tray host: trayer at the
# screen's top right. Expects x11-checks.bash, $work and $pids.

# Now and then, just after the window manager has started, trayer's panel is
# never mapped; a second start has always done. Sets trayer_pid and
# trayer_window.
trayer_pid=""
trayer_window=""
start_trayer() {
    local attempt
    find_trayer() { trayer_window=$(xdotool search --onlyvisible --class trayer 2>/dev/null | head -1); [ -n "$trayer_window" ]; }
    for attempt in 1 2 3; do
        trayer --edge top --align right --widthtype request --height 24 >"$work/trayer.log" 2>&1 &
        trayer_pid=$!
        pids+=("$trayer_pid")
        within 5000 find_trayer && break
        kill "$trayer_pid" 2>/dev/null || true
    done
    [ -n "$trayer_window" ] || fail "trayer did not start"
    # It owns the tray selection once its panel is mapped.
    sleep 0.3
}
