# The start of every lane's session script, sourced from the session's
# folder ($dir, which is also the session's home and runtime folder): the
# panel's log, the processes to end when the script exits (add them to pids;
# a lane defines end_session to add more first), and the checks of the X11
# program tests (fail, within, window states).
cd "$dir"
export HOME=$dir XDG_RUNTIME_DIR=$dir
work=$dir
: >"$work/app.log"
pids=()
end_session() { :; }
cleanup() {
    local p
    end_session
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    # Those that are not the script's children too.
    gone() { for p in "${pids[@]}"; do ! kill -0 "$p" 2>/dev/null || return 1; done; }
    within 3000 gone || true
}
trap cleanup EXIT
source "$dir/program/lib/x11-checks.bash"

# An X server of the session's own on a free display, its screen WIDTH x
# HEIGHT: $DISPLAY.
start_xvfb() {
    Xvfb -displayfd 3 -screen 0 "$1x$2x24" -nolisten tcp -noreset 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
    pids+=("$!")
    has_display() { [ -s "$dir/display" ]; }
    within 10000 has_display || fail "Xvfb did not start: $(cat "$dir/xvfb.log")"
    DISPLAY=:$(cat "$dir/display")
    export DISPLAY
}

# The panel, started as from a launcher: $pid, and its window $main once
# mapped.
start_panel() {
    "$dir/panel" >>"$work/app.log" 2>&1 &
    pid=$!
    pids+=("$pid")
    main=""
    within 10000 find_main || fail "no panel window"
}
find_main() { main=$(panel_window) && viewable "$main"; }

# The lane's floating_whole (which sets $verdict and leaves the screen it
# judged as screen.png) holds within a few seconds of painting, or the lane
# fails with what it saw, keeping that picture.
verdict=""
check_floating_whole() {
    within 5000 floating_whole || {
        cp "$dir/screen.png" "$dir/failed-screen.png" 2>/dev/null || true
        fail "$verdict ($1)"
    }
}

# The program as an install leaves it for the session's user, under the data
# folder $1: its desktop entry, naming the session's panel, and its icons in
# the hicolor theme.
install_entry() {
    local data=$1 icon size
    mkdir -p "$data/applications"
    sed "s|@Q5_DESKTOP_EXEC@|$dir/panel|" "$dir/identity/com.velmora.q5controlpanel.desktop.in" \
        >"$data/applications/com.velmora.q5controlpanel.desktop"
    for icon in "$dir"/identity/icons/*x*.png; do
        size=$(basename "$icon" .png)
        mkdir -p "$data/icons/hicolor/$size/apps"
        cp "$icon" "$data/icons/hicolor/$size/apps/com.velmora.q5controlpanel.png"
    done
    mkdir -p "$data/icons/hicolor/scalable/apps"
    cp "$dir/identity/icons/scalable.svg" "$data/icons/hicolor/scalable/apps/com.velmora.q5controlpanel.svg"
}

# The sizes of the icons on window $1's _NET_WM_ICON, e.g. "16 32 48 64";
# nothing without one.
window_icon_sizes() {
    xprop -len 1000000 -id "$1" -notype -f _NET_WM_ICON 32c _NET_WM_ICON 2>/dev/null | python3 -c '
import sys
text = sys.stdin.read()
if "=" in text:
    values = [int(v) for v in text.split("=", 1)[1].replace(",", " ").split()]
    i, sizes = 0, []
    while i + 2 <= len(values) and values[i] * values[i + 1] > 0:
        sizes.append(str(values[i]))
        i += 2 + values[i] * values[i + 1]
    print(" ".join(sizes))'
}
